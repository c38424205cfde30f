// The form an inspector opens: a sale certified on the real screens, ended by the store, is
// filed as the completed Form 4473 and read back from the PDF with pdftotext, every answer the
// buyer gave among it. A recertification files the next version and leaves the first as it was.
#include "ffl/form_pdf.h"
#include "runtime/functions.h"
#include "scrutor/form_files.h"
#include "tests/certify/certify_fixture.h"
#include "tests/support/cups_queue.h"

#include <QProcess>
#include <QRegularExpression>

using namespace certify_support;

namespace {

class FiledForm : public CertifyFixture {
protected:
    QString filed(qint64 number, int version) {
        const store::Record f = form_numbered(number);
        return folder->path() + u'/' +
               scrutor::tavix_form_filename(folder->path(), number, version, f.date(u"date"),
                                            false);
    }
    // The PDF's text in drawing order, blanks collapsed: a ticked box reads "X" before its label.
    static QString text_of(const QString& pdf) {
        return testing_support::pdf_text(pdf, true).simplified();
    }
    static QString tx(const char* key) {
        return ffl::shipped_form_texts(nullptr)->text(QString::fromLatin1(key));
    }
    // The text from the start of block `from` to the start of block `to`.
    static QString between(const QString& text, const char* from, const char* to) {
        const QString a = tx(from).left(24), b = tx(to).left(24);
        const qsizetype i = text.indexOf(a);
        const qsizetype j = i < 0 ? -1 : text.indexOf(b, i + a.size());
        EXPECT_GE(i, 0) << from;
        EXPECT_GT(j, i) << to;
        return i >= 0 && j > i ? text.mid(i, j - i) : QString();
    }
    static qsizetype pages(const QString& pdf) {
        return testing_support::pdf_text(pdf).count(u'\f');
    }
};

TEST_P(FiledForm, ACertifiedSaleIsFiledWithEveryAnswerItsDateSerialsAndSignature) {
    const QString n = signed_sale();
    ASSERT_FALSE(HasFatalFailure());
    const qint64 number = n.toLongLong();
    store_ends_the_event();
    const QString pdf = filed(number, 0);
    ASSERT_TRUE(QFileInfo(pdf).isFile()) << pdf.toStdString();
    const QString text = text_of(pdf);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext (poppler-utils) read nothing";
    const store::Record f = form_numbered(number);

    // The form's number and version on every page, the certification date, the serials.
    const qsizetype count = pages(pdf);
    ASSERT_GE(count, 2);
    for (qsizetype p = 1; p <= count; ++p) {
        EXPECT_TRUE(text.contains(s("Page %1 of %2").arg(p).arg(count))) << p;
    }
    EXPECT_EQ(text.count(s("Tavix # ") + n + s(" Version 0")), count);
    ASSERT_TRUE(f.date(u"eb_date").isValid());
    EXPECT_TRUE(text.contains(tx("q22_date") + u' ' + runtime::format_date(f.date(u"eb_date"))));
    for (const char* serial : {"SN100", "SN200"}) {
        EXPECT_TRUE(text.contains(s(serial))) << serial;
    }

    // Every text the buyer typed, as the record holds it.
    int typed = 0;
    for (const char* field : {"e9_last", "e9_frst", "e9_mid", "e10_add1", "e10_zip1", "e10_cit1",
                              "e10_sta1", "e10_cou1", "e11_stat", "e11_city"}) {
        const QString v = f.text(s(field)).trimmed();
        EXPECT_FALSE(v.isEmpty()) << field;
        EXPECT_TRUE(text.contains(v)) << field << ": " << v.toStdString();
        typed += v.isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(typed, 10);
    const QString height = between(text, "q12", "q13");
    EXPECT_TRUE(
        height.contains(s("%1 Ft. %2 In.").arg(f.integer(u"e12_feet")).arg(f.integer(u"e12_inch"))))
        << height.toStdString();
    if (f.integer(u"e13_wght") > 0) {
        EXPECT_TRUE(between(text, "q13", "q14").contains(QString::number(f.integer(u"e13_wght"))));
    }
    EXPECT_TRUE(text.contains(runtime::format_date(f.date(u"e15_dob"))));

    // Every box as ticked, and its neighbours not.
    struct Box {
        const char* from;
        const char* to;
        const char* ticked; // the label read after the X
        const char* other;
    };
    const std::vector<Box> boxes = {
        {"q10_city_limits", "q11", "answer_yes", "answer_no"},
        {"q11", "q12", "q11_usa", "q11_foreign"},
        {"q14", "q15", "q14_male", "q14_female"},
        {"q18a", "q18b", "q18a_nhl", "q18a_hl"},
        {"q18b", "q19", "q18b_whit", "q18b_asia"},
        {"q19", "q20", "q19_usa", "q19_other"},
        {"q21a", "q21b", "answer_yes", "answer_no"},
        {"helped", "q22_signature", "answer_no", "answer_yes"},
    };
    for (const Box& b : boxes) {
        const QString part = between(text, b.from, b.to);
        EXPECT_TRUE(part.contains(s("X ") + tx(b.ticked))) << b.from << ": " << part.toStdString();
        EXPECT_FALSE(part.contains(s("X ") + tx(b.other))) << b.from;
    }
    // 21.b to 21.n answered No (21.m.1 by the citizenship answer), 21.m.2 left open.
    const std::vector<std::pair<const char*, const char*>> questions = {
        {"q21b", "q21c"},         {"q21c", "q21d"}, {"q21d", "q21e"},  {"q21e", "q21f"},
        {"q21f", "q21g"},         {"q21g", "q21h"}, {"q21h", "q21i"},  {"q21i", "q21j"},
        {"q21j", "q21k"},         {"q21k", "q21l"}, {"q21l", "q21m1"}, {"q21m1", "q21m2"},
        {"q21n", "certification"}};
    for (const auto& [q, next] : questions) {
        const QString part = between(text, q, next);
        EXPECT_TRUE(part.contains(s("X No"))) << q;
        EXPECT_FALSE(part.contains(s("X Yes"))) << q;
    }
    EXPECT_FALSE(between(text, "q21m2", "q21n").contains(s("X ")));

    // The buyer's signature is on the page as a picture, so there is no "no image" note there.
    EXPECT_FALSE(between(text, "q22_signature", "section_c_heading")
                     .contains(s("No signature image on file")));
    QProcess images;
    images.start(s("pdfimages"), {s("-list"), pdf});
    ASSERT_TRUE(images.waitForFinished(30000));
    EXPECT_GE(QString::fromUtf8(images.readAllStandardOutput()).count(s(" image ")), 1);

    // One pistol and one rifle: no Form 3310.4.
    EXPECT_FALSE(QFile::exists(
        folder->path() + u'/' +
        scrutor::tavix_form_filename(folder->path(), number, 0, f.date(u"date"), true)));
    // With SCREENSHOT_DIR set, the pages as an inspector sees them.
    const QString shots = qEnvironmentVariable("SCREENSHOT_DIR");
    if (!shots.isEmpty() && GetParam() == store::Engine::sqlite) {
        QDir().mkpath(shots);
        EXPECT_EQ(QProcess::execute(s("pdftoppm"), {s("-r"), s("100"), s("-png"), pdf,
                                                    shots + s("/form4473_filed")}),
                  0);
        // Under the names the README shows them by ("-1.png" is pdftoppm's).
        for (const QString& page : QDir(shots).entryList({s("form4473_filed-*.png")})) {
            const QString named = s("form4473_filed_page") + page.mid(15);
            QFile::remove(shots + u'/' + named);
            EXPECT_TRUE(QFile::rename(shots + u'/' + page, shots + u'/' + named))
                << named.toStdString();
        }
    }
    // The version is on record for the examiner's version list.
    EXPECT_EQ(db->select(store::table(u"tavix_edits"), s("tavix_num = ?"), {number}).size(), 1u);
}

TEST_P(FiledForm, ARecertificationFilesTheNextVersionAndKeepsTheFirst) {
    const QString n = signed_sale();
    ASSERT_FALSE(HasFatalFailure());
    const qint64 number = n.toLongLong();
    store_ends_the_event();
    const QString first = filed(number, 0);
    QFile one(first);
    ASSERT_TRUE(one.open(QIODevice::ReadOnly));
    const QByteArray before = one.readAll();
    one.close();

    today = today.addDays(3);
    store_reopens({s("recertify"), s("--form"), n});
    click(s("cmd_d_today"));
    answers.push_back(true);
    signers.push_back(signs());
    click(s("chk_d_cert"));
    ASSERT_EQ(state.form_state, s("NICSFFL"));
    store_ends_the_event();

    EXPECT_EQ(form_numbered(number).integer(u"tavix_sub"), 1);
    ASSERT_TRUE(one.open(QIODevice::ReadOnly));
    EXPECT_EQ(one.readAll(), before) << "the first version was rewritten";
    const QString second = filed(number, 1);
    ASSERT_TRUE(QFileInfo(second).isFile());
    const QString text = text_of(second);
    EXPECT_TRUE(text.contains(s("Version 1")));
    EXPECT_TRUE(text.contains(tx("q31") + u' ' + runtime::format_date(today)));
    EXPECT_FALSE(
        between(text, "q30", "section_e_heading").contains(s("No signature image on file")));
    EXPECT_EQ(db->select(store::table(u"tavix_edits"), s("tavix_num = ?"), {number}).size(), 2u);
}

TEST_P(FiledForm, ACertificationRenewedInAnEditFilesTheNextVersion) {
    const QString n = signed_sale();
    ASSERT_FALSE(HasFatalFailure());
    const qint64 number = n.toLongLong();
    store_ends_the_event();
    store_reopens({s("edit"), s("--form"), n, s("--allow"), s("bct")});
    ASSERT_EQ(state.form_state, s("EDITCUST"));
    to_certify_page();
    ASSERT_FALSE(HasFatalFailure());
    answers.push_back(true);
    click(s("chk_b_cert")); // withdrawn
    today = today.addDays(1);
    certify(); // renewed on another day
    ASSERT_TRUE(form_numbered(number).logical(u"eb_cert"));
    store_ends_the_event();

    EXPECT_EQ(form_numbered(number).integer(u"tavix_sub"), 1);
    EXPECT_TRUE(QFileInfo(filed(number, 0)).isFile());
    const QString text = text_of(filed(number, 1));
    EXPECT_TRUE(text.contains(s("Tavix # ") + n + s(" Version 1")));
    EXPECT_TRUE(text.contains(tx("q22_date") + u' ' + runtime::format_date(today)));
}

INSTANTIATE_TEST_SUITE_P(Engines, FiledForm, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace

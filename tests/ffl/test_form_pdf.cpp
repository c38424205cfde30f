// The completed form the console files: a Letter-size PDF with its fonts embedded, whose words read
// back as written (no ligatures), with the store's own section, the witnesses only when someone
// helped, "Page N of M" and the form's number on every page however many firearms it lists, and
// a Form 3310.4 for two or more handguns. A form that cannot be filed keeps its event.
#include "coordination/registry.h"
#include "ffl/form_pdf.h"
#include "scrutor/form_files.h"
#include "tests/ffl/console.h"
#include "tests/support/cups_queue.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using testing_support::DataFolder;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

QString tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

class FormPdf : public ::testing::TestWithParam<store::Engine> {
protected:
    FormPdf() : folder(GetParam()) {}

    void SetUp() override {
        store::Record f(store::table(u"tavix_forms"));
        f.set(u"event", 7);
        f.set(u"tavix_num", 57);
        f.set(u"type", s("S"));
        f.set(u"date", QDate(2025, 3, 4));
        f.set(u"user", s("MIKE"));
        f.set(u"e6_qty", s("THREE"));
        f.set(u"e9_last", s("Griffith"));
        f.set(u"e9_frst", s("Officer"));
        f.set(u"e9_mid", s("NMN"));
        f.set(u"e10_add1", s("12 Waffle Ln"));
        f.set(u"eb_cert", true);
        f.set(u"eb_date", QDate(2025, 3, 4));
        f.set(u"eb_rw_n", true);
        f.set(u"e26a_type", s("DRIVER'S LICENSE"));
        f.set(u"e27b_num", s("NICS-4417"));
        f.set(u"e27c_pro", true);
        ASSERT_TRUE(folder.db().insert(f));
        add_gun(1, "GLOCK", "19", "GL100", "Pistol");
        add_gun(2, "RUGER", "10/22", "RU200", "Rifle");
        for (const auto& [name, value] : {std::pair{"c_company", "Ruffled Fields Firearms Office"},
                                          {"c_radd", "1 Main St"},
                                          {"c_rcity", "Tulsa"},
                                          {"c_rstate", "OK"}}) {
            const auto r = ffl({s("settings"), s("set"), s("company"), s(name), s(value)});
            ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        }
    }

    void add_gun(int line, const char* maker, const char* model, const char* serial,
                 const char* type) {
        store::Record g(store::table(u"tavix_guns"));
        g.set(u"event", 7);
        g.set(u"tavix_num", 57);
        g.set(u"gunline", line);
        g.set(u"gunman", s(maker));
        g.set(u"gunmod", s(model));
        g.set(u"serial", s(serial));
        g.set(u"guntype", s(type));
        g.set(u"guncal", s("9MM"));
        ASSERT_TRUE(folder.db().insert(g));
    }

    ffl_testing::Result ffl(QStringList args) {
        return ffl_testing::run(args << s("--data") << folder.path());
    }
    // Renders form 57 to a file of the test's folder and returns its path.
    QString rendered(const QStringList& more = {}) {
        const QString out = folder.file(s("out.pdf"));
        QFile::remove(out);
        const auto r = ffl(QStringList{s("form"), s("pdf"), s("57"), s("--out"), out} + more);
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        return out;
    }
    QString text(const QString& pdf) { return testing_support::pdf_text(pdf, true).simplified(); }

    DataFolder folder;
};

TEST_P(FormPdf, ALetterPageWithEmbeddedFontsWhoseWordsReadBackAsWritten) {
    const QString pdf = rendered();
    const QString info = tool(s("pdfinfo"), {pdf});
    ASSERT_FALSE(info.isEmpty()) << "pdfinfo (poppler-utils) is missing";
    EXPECT_TRUE(info.contains(s("612 x 792 pts (letter)"))) << info.toStdString();
    // Every font of the file is embedded: pdffonts' "emb" column.
    const QStringList fonts = tool(s("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& line : fonts) {
        const QStringList cols = line.split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(cols.size(), 5);
        EXPECT_EQ(cols.at(cols.size() - 5), s("yes")) << line.toStdString();
    }
    // "fi", "ff", "ffi" and "ffl" would come back as single ligature characters.
    const QString t = text(pdf);
    for (const char* word : {"Firearms Transaction Record", "Ruffled Fields Firearms Office",
                             "Griffith", "Officer", "12 Waffle Ln", "Rifle", "certify",
                             "Identification", "drug trafficking", "different", "Definitions"}) {
        EXPECT_TRUE(t.contains(s(word))) << word;
    }
    // The store's own section, and the answers the store wrote.
    EXPECT_TRUE(t.contains(s("1 Main St Tulsa, OK")));
    EXPECT_TRUE(t.contains(s("MIKE")));
    EXPECT_TRUE(t.contains(s("NICS-4417")));
    EXPECT_TRUE(t.contains(s("X Proceed")));
    EXPECT_TRUE(t.contains(s("THREE")));
    // No one helped: no witness boxes.
    EXPECT_FALSE(t.contains(s("Witness 1 Signature")));
}

TEST_P(FormPdf, WitnessesShowOnlyWhenSomeoneHelped) {
    ASSERT_TRUE(folder.db().update(store::table(u"tavix_forms"),
                                   {{s("eb_rw_y"), true}, {s("eb_rw_n"), false}},
                                   s("tavix_num = ?"), {57}));
    const QString t = text(rendered());
    EXPECT_TRUE(t.contains(s("Witness 1 Signature")));
    EXPECT_TRUE(t.contains(s("Witness 2 Signature")));
}

TEST_P(FormPdf, EveryPageNamesTheFormItsVersionAndItsPlace) {
    for (int line = 3; line <= 60; ++line) {
        add_gun(line, "HENRY", "H001", qPrintable(s("HN%1").arg(line)), "Rifle");
    }
    const QString pdf = rendered({s("--version"), s("3")});
    const QStringList pages = testing_support::pdf_text(pdf).split(u'\f', Qt::SkipEmptyParts);
    const qsizetype count = pages.size();
    ASSERT_GE(count, 3);
    for (qsizetype i = 0; i < count; ++i) {
        const QString page = pages[i].simplified();
        EXPECT_TRUE(page.contains(s("Page %1 of %2").arg(i + 1).arg(count))) << i;
        EXPECT_TRUE(page.contains(s("Tavix # 57 Version 3"))) << i;
    }
    const QString t = text(pdf);
    for (const char* serial : {"GL100", "RU200", "HN3", "HN60"}) {
        EXPECT_TRUE(t.contains(s(serial))) << serial;
    }
}

TEST_P(FormPdf, TwoHandgunsFileAForm3310BesideTheForm) {
    // One handgun: no 3310, and asking for one is refused.
    auto r = ffl({s("form"), s("pdf"), s("57"), s("--3310")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(s("fewer than two handguns"))) << r.err.toStdString();
    add_gun(3, "SMITH & WESSON", "686", "SW300", "REVL");

    QStringList filed;
    QString error;
    ASSERT_TRUE(ffl::file_form_pdfs(folder.db(), folder.path(), 57, 0, &filed, &error))
        << error.toStdString();
    EXPECT_EQ(filed,
              (QStringList{s("tavix/2025/tavix-57.pdf"), s("tavix/2025/tavix-57-3310.pdf")}));
    const QString form = text(folder.file(filed[0]));
    const QString report = text(folder.file(filed[1]));
    EXPECT_TRUE(report.contains(s("Report of Multiple Sale or Other Disposition of Pistols")));
    // The 3310 lists the handguns only, with the buyer and the store.
    EXPECT_TRUE(report.contains(s("GL100")));
    EXPECT_TRUE(report.contains(s("SW300")));
    EXPECT_FALSE(report.contains(s("RU200")));
    EXPECT_TRUE(report.contains(s("Griffith")));
    EXPECT_TRUE(report.contains(s("Ruffled Fields Firearms Office")));
    EXPECT_TRUE(report.contains(s("Page 1 of 1")));
    EXPECT_TRUE(form.contains(s("RU200")));

    // Without --out the command files it where the examiner station opens it.
    QFile::remove(folder.file(filed[1]));
    r = ffl({s("form"), s("pdf"), s("57"), s("--3310")});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(folder.file(filed[1])));
}

TEST_P(FormPdf, BadRequestsWriteNothing) {
    const QString missing_dir = folder.file(s("no/such/folder/out.pdf"));
    const std::vector<std::pair<QStringList, const char*>> cases = {
        {{s("form"), s("pdf"), s("99")}, "no form 99"},
        {{s("form"), s("pdf"), s("x57")}, "not a form number"},
        {{s("form"), s("pdf"), s("57"), s("--version"), s("-1")}, "--version"},
        {{s("form"), s("print"), s("57")}, "usage"},
        {{s("form"), s("pdf"), s("57"), s("--out"), missing_dir}, "no/such/folder"},
    };
    for (const auto& [args, why] : cases) {
        const auto r = ffl(args);
        EXPECT_EQ(r.rc, 1) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(s(why))) << r.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(folder.file(s("tavix/2025/tavix-57.pdf"))));
    EXPECT_TRUE(QDir(folder.file(s("tavix/2025"))).isEmpty());
}

// The store ends a certified event whose form cannot be filed (its year folder is a file): the
// command fails, says why, and the station keeps the event so it can be ended again.
TEST_P(FormPdf, AFormThatCannotBeFiledKeepsItsEvent) {
    coordination::Registry registry(folder.db());
    ASSERT_TRUE(registry.register_station(s("COUNTER1"), coordination::status_ready));
    store::Record control(store::table(u"tavix_control"));
    control.set(u"event", 7);
    control.set(u"status", coordination::control_ffl2);
    control.set(u"tavix_num", 57);
    ASSERT_TRUE(folder.db().insert(control));
    ASSERT_TRUE(registry.set_event(s("COUNTER1"), 7));
    QDir(folder.path()).rmdir(s("tavix/2025"));
    folder.write_file(s("tavix/2025"), "not a folder");

    auto r = ffl({s("event"), s("end"), s("--station"), s("COUNTER1")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(s("the form was not filed"))) << r.err.toStdString();
    EXPECT_EQ(registry.poll(s("COUNTER1")).event, 7);
    EXPECT_EQ(folder.db().count(store::table(u"tavix_edits")), 0);

    QFile::remove(folder.file(s("tavix/2025")));
    r = ffl({s("event"), s("end"), s("--station"), s("COUNTER1")});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(s("event 7 filed: tavix/2025/tavix-57.pdf"))) << r.out.toStdString();
    EXPECT_TRUE(QFileInfo(folder.file(s("tavix/2025/tavix-57.pdf"))).isFile());
    EXPECT_EQ(registry.poll(s("COUNTER1")).event, 0);
    EXPECT_EQ(folder.db().count(store::table(u"tavix_edits")), 1);
}

// A console stopped after the files were written but before the version was recorded: ending
// the event again files the same version over the same paths and records it once.
TEST_P(FormPdf, EndingAgainAfterAStopFilesTheSameVersionOnce) {
    coordination::Registry registry(folder.db());
    ASSERT_TRUE(registry.register_station(s("COUNTER1"), coordination::status_ready));
    store::Record control(store::table(u"tavix_control"));
    control.set(u"event", 7);
    control.set(u"status", coordination::control_nicsffl);
    control.set(u"tavix_num", 57);
    ASSERT_TRUE(folder.db().insert(control));
    ASSERT_TRUE(registry.set_event(s("COUNTER1"), 7));
    // What the stopped run left: version 1's file, and the record still at version 0.
    QStringList filed;
    QString error;
    ASSERT_TRUE(ffl::file_form_pdfs(folder.db(), folder.path(), 57, 1, &filed, &error));
    folder.write_file(filed.front(), "half of an older run");

    const auto r = ffl({s("event"), s("end"), s("--station"), s("COUNTER1")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(s("event 7 filed: tavix/2025/tavix-57(1).pdf")))
        << r.out.toStdString();
    EXPECT_TRUE(text(folder.file(filed.front())).contains(s("Tavix # 57 Version 1")));
    EXPECT_FALSE(QFileInfo::exists(folder.file(s("tavix/2025/tavix-57(2).pdf"))));
    const auto versions = folder.db().select(store::table(u"tavix_edits"), {}, {});
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions.front().integer(u"tavix_sub"), 1);
    EXPECT_EQ(
        folder.db().find(store::table(u"tavix_forms"), u"tavix_num", 57)->integer(u"tavix_sub"), 1);
}

// A seeded store files the rendered forms of its newest numbered forms, as many as asked.
TEST_P(FormPdf, ASeedFilesTheNewestFormsRendered) {
    auto r = ffl({s("seed"), s("--forms"), s("60"), s("--pdfs"), s("4")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(s("filed 4 rendered forms"))) << r.out.toStdString();
    const auto newest = folder.db().select(
        store::table(u"tavix_forms"), s("tavix_num > 0 AND estatus > 0"), {}, s("tavix_num DESC"));
    ASSERT_GE(newest.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const store::Record& f = newest[i];
        const QString path = folder.file(scrutor::tavix_form_filename(
            folder.path(), f.integer(u"tavix_num"), static_cast<int>(f.integer(u"tavix_sub")),
            f.date(u"date"), false));
        EXPECT_EQ(QFileInfo(path).isFile(), i < 4) << i;
        if (i == 0) {
            EXPECT_TRUE(text(path).contains(s("Tavix # %1").arg(f.integer(u"tavix_num"))));
        }
    }
    r = ffl({s("seed"), s("--forms"), s("5"), s("--pdfs"), s("many")});
    EXPECT_EQ(r.rc, 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, FormPdf, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace

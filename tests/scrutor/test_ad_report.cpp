// The printed A & D report: its rows' blocks, the corrections from `gun_edits` in saved order on
// both engines, and the PDF of a small selection read back with pdftotext in both layouts (every
// row, its corrections, the page numbers and the headers on every page). With SCREENSHOT_DIR
// set, the first page of each layout is also saved as a picture.
#include "reports/output.h"
#include "scrutor/ad_export.h"
#include "scrutor/ad_load.h"
#include "scrutor/ad_report_layout.h"
#include "scrutor/ad_report_output.h"
#include "tests/scrutor/ad_fixture.h"
#include "tests/support/cups_queue.h"
#include "tests/support/data_folder.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <numeric>

using namespace scrutor;
using testing_support::DataFolder;

namespace {

class AdReport : public ::testing::TestWithParam<store::Engine> {
protected:
    // Enough rows to fill more than one page, which the check of repeated headers and page numbers
    // depends on.
    static constexpr int firearms = 60;

    void put(const char* table,
             std::initializer_list<std::pair<const char16_t*, QVariant>> fields) {
        scrutor_tests::put_record(folder.db(), table, fields);
    }
    void SetUp() override {
        settings = scrutor_tests::settings_of({});
        for (int i = 1; i <= firearms; ++i) {
            put("invt", {{u"item", 1000 + i}, {u"catid", 2}, {u"status", QStringLiteral("S")}});
            put("invt_guns",
                {{u"item", 1000 + i},
                 {u"gunnum", i},
                 {u"serial", QStringLiteral("SER%1X").arg(i, 4, 10, QChar(u'0'))},
                 {u"gunman", QStringLiteral("MAKER")},
                 {u"gunimport", QStringLiteral("IMPORTS INC")},
                 {u"gunmod", QStringLiteral("M%1").arg(i)},
                 // One rifle: its type must read back as "Rifle", without a ligature.
                 {u"guntype", i == 1 ? QStringLiteral("RIFL") : QStringLiteral("REVL")},
                 {u"guncal", QStringLiteral(".38")},
                 {u"gunadate", QDate(2024, 1, 5)},
                 {u"gunafirst", QStringLiteral("ANN")},
                 {u"gunalast", QStringLiteral("SELLER%1").arg(i)},
                 {u"gunaadd", QStringLiteral("1 ELM ST")},
                 {u"gunacsz", QStringLiteral("AUSTIN TX 78701")},
                 {u"gun4473", 9000 + i},
                 {u"gundate", QDate(2024, 2, 6)},
                 {u"gunfirst", QStringLiteral("BOB")},
                 {u"gunlast", QStringLiteral("BUYER%1").arg(i)},
                 {u"gunadd", QStringLiteral("2 OAK ST")}});
        }
        // Two corrections of item 1003, saved out of item order among others.
        put("gun_edits", {{u"event", 2},
                          {u"item", 1003},
                          {u"date", QDate(2024, 3, 2)},
                          {u"time", QStringLiteral("10:00:00")},
                          {u"user", QStringLiteral("KIM")},
                          {u"changes", QStringLiteral("SERIAL SER0003 WAS SER0O03")}});
        put("gun_edits", {{u"event", 1},
                          {u"item", 1004},
                          {u"date", QDate(2024, 3, 1)},
                          {u"changes", QStringLiteral("MODEL CHANGED")}});
        put("gun_edits", {{u"event", 5},
                          {u"item", 1003},
                          {u"date", QDate(2024, 3, 9)},
                          {u"time", QStringLiteral("11:30:00")},
                          {u"user", QStringLiteral("LEE")},
                          {u"changes", QStringLiteral("CALIBER .38 WAS .357")}});
        book = load_ad_book(folder.db(), settings);
        ASSERT_EQ(book.size(), static_cast<size_t>(firearms));
        scope.resize(book.size());
        std::iota(scope.begin(), scope.end(), 0u);
        std::sort(scope.begin(), scope.end(), [this](uint32_t a, uint32_t b) {
            return book.row(a).n(N::gunnum) < book.row(b).n(N::gunnum);
        });
        runtime::Settings s;
        s.company.c_company = QStringLiteral("BIG RIVER PAWN");
        s.defaults.d_ffl = QStringLiteral("5-87-12345");
        globals = ad_report_globals(s, QDate(2026, 12, 22));
    }

    DataFolder folder{GetParam()};
    AdSettings settings;
    AdBook book;
    std::vector<uint32_t> scope;
    AdReportGlobals globals;
};

TEST_P(AdReport, RowsCarryTheirCorrectionsInSavedOrder) {
    AdReportRows rows(book, scope, settings, &folder.db(), 2); // small batches cross boundaries
    ASSERT_EQ(rows.size(), static_cast<size_t>(firearms));
    // Position 2 is the third firearm by gunnum, item 1003, the one with two corrections.
    const AdReportEntry e = rows.entry(2);
    EXPECT_EQ(e.item, QStringLiteral("1003"));
    EXPECT_EQ(e.manufacturer, QStringLiteral("MAKER"));
    // The stored type code REVL is expected as its readable name.
    EXPECT_EQ(e.type, QStringLiteral("Revolver"));
    EXPECT_EQ(e.receipt_date, QStringLiteral("01/05/24"));
    // The party is one text with its lines separated by carriage return and line feed: the name,
    // then the address, then the city line.
    EXPECT_EQ(e.receipt_party, QStringLiteral("ANN SELLER3\r\n1 ELM ST\r\nAUSTIN TX 78701"));
    EXPECT_EQ(e.disposition_date, QStringLiteral("02/06/24"));
    // With a 4473 number on the record, the second line is that number and the stored street, 2
    // OAK ST, does not appear.
    EXPECT_EQ(e.disposition_party, QStringLiteral("BOB BUYER3\r\n4473# 9003"));
    ASSERT_EQ(e.corrections.size(), 2u);
    EXPECT_EQ(e.corrections[0].user, QStringLiteral("KIM"));
    EXPECT_EQ(e.corrections[1].changes, QStringLiteral("CALIBER .38 WAS .357"));
    // The neighbours show that corrections stay with their own item: 1004 has one and 1001 has
    // none.
    EXPECT_EQ(rows.entry(3).corrections.size(), 1u);
    EXPECT_TRUE(rows.entry(0).corrections.empty());
}

TEST_P(AdReport, PdfOfBothLayoutsShowsEveryRowCorrectionAndPage) {
    QTemporaryDir out;
    for (const AdLayout which : {AdLayout::repogunm_2022, AdLayout::repogunm_2022_07}) {
        SCOPED_TRACE(ad_layout_name(which).toStdString());
        AdReportRows rows(book, scope, settings, &folder.db());
        AdReportLayout layout(which, globals, rows);
        const QString pdf =
            QDir(out.path()).filePath(ad_layout_name(which) + QStringLiteral(".pdf"));
        reports::Report report(layout.report_layout(), layout);
        QString error;
        ASSERT_TRUE(reports::write_pdf(report, pdf, &error)) << error.toStdString();
        const int pages = layout.page_count();
        ASSERT_GE(pages, 2);
        const QString text = testing_support::pdf_text(pdf);
        ASSERT_FALSE(text.isEmpty()) << "pdftotext (poppler-utils) read nothing";
        const QStringList page_texts = text.split(u'\f', Qt::SkipEmptyParts);
        EXPECT_TRUE(page_texts[0].contains(QStringLiteral("Rifle"))) << page_texts[0].toStdString();
        ASSERT_EQ(page_texts.size(), pages);
        for (int p = 0; p < pages; ++p) {
            const QString& t = page_texts[p];
            EXPECT_TRUE(t.section(u'\n', 0, 4)
                            .contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages)))
                << p;
            EXPECT_TRUE(t.contains(QStringLiteral("Examiner Query"))) << p;
            EXPECT_TRUE(t.contains(QStringLiteral("BIG RIVER PAWN"))) << p;
            EXPECT_TRUE(t.contains(QStringLiteral("FFL: 5-87-12345"))) << p;
            EXPECT_TRUE(t.contains(QStringLiteral("Date: 12/22/26"))) << p;
            EXPECT_TRUE(t.contains(QStringLiteral("Serial Number"))) << p;
            EXPECT_EQ(t.contains(QStringLiteral("Manufacturer and/or")),
                      which == AdLayout::repogunm_2022_07)
                << p;
        }
        // Every row once, in order.
        qsizetype from = 0;
        for (int i = 1; i <= firearms; ++i) {
            const QString serial = QStringLiteral("SER%1X").arg(i, 4, 10, QChar(u'0'));
            const qsizetype at = text.indexOf(serial, from);
            ASSERT_GE(at, 0) << serial.toStdString();
            EXPECT_EQ(text.count(serial), 1) << serial.toStdString();
            from = at;
        }
        const qsizetype first = text.indexOf(QStringLiteral("by KIM: SERIAL SER0003 WAS SER0O03"));
        const qsizetype second = text.indexOf(QStringLiteral("by LEE: CALIBER .38 WAS .357"));
        EXPECT_GT(first, text.indexOf(QStringLiteral("SER0003X")));
        EXPECT_GT(second, first);
        EXPECT_LT(second, text.indexOf(QStringLiteral("SER0004X")));
        EXPECT_TRUE(text.contains(QStringLiteral("Correction 03/01/24: MODEL CHANGED")));
        EXPECT_TRUE(text.contains(QStringLiteral("4473# 9060")));

        const QString shots = qEnvironmentVariable("SCREENSHOT_DIR");
        if (!shots.isEmpty() && GetParam() == store::Engine::sqlite) {
            constexpr int dpi = 110;
            QImage page(11 * dpi, 8 * dpi + dpi / 2, QImage::Format_RGB32);
            page.setDotsPerMeterX(static_cast<int>(dpi / 0.0254));
            page.setDotsPerMeterY(static_cast<int>(dpi / 0.0254));
            page.fill(Qt::white);
            QPainter painter(&page);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            layout.render_page(painter, 0);
            painter.end();
            EXPECT_TRUE(
                page.save(QDir(shots).filePath(ad_layout_name(which) + QStringLiteral(".png"))));
        }
    }
}

TEST_P(AdReport, AnEmptyScopeIsOnePageOfHeaders) {
    AdReportRows rows(book, {}, settings, &folder.db());
    AdReportLayout layout(AdLayout::repogunm_2022, globals, rows);
    // No rows still give one page, not zero, so that a report is always something that can be
    // shown or printed.
    EXPECT_EQ(layout.paginate(), 1);
}

// The examiner's side of print_report, recorded in order.
class ScriptedReportUser : public AdReportUser {
public:
    void message(const QString& text) override { events << QStringLiteral("message ") + text; }
    // Gives the answer set for the case, after checking that the question is the shared one about
    // the scope.
    bool question(const QString& text) override {
        events << QStringLiteral("question");
        EXPECT_EQ(text, output_scope_question());
        return yes;
    }
    void help(const QString&) override {}
    void hide_browser() override { events << QStringLiteral("hide"); }
    void show_browser() override { events << QStringLiteral("show"); }
    // Shows nothing: it notes the caption and the printer, then pages through the report to learn
    // what it holds.
    void preview_report(reports::Report& report, const QString& caption,
                        const QString& printer) override {
        events << QStringLiteral("preview ") + caption + u' ' + printer;
        count(report);
    }
    void print_report(reports::Report& report, const QString& printer) override {
        events << QStringLiteral("print ") + printer;
        count(report);
    }
    // Pagination runs in steps until one reports that it is done, and the row total is read only
    // then. The figures are stored here because the test looks at them after print_report has
    // returned.
    void count(reports::Report& report) {
        while (!report.paginate_step(1000)) {
        }
        rows = report.total_rows();
        title = report.layout().title;
    }
    bool yes = false;
    QStringList events;
    // The value -1 means that no report arrived, which differs from a report with no rows.
    qint64 rows = -1;
    QString title;
};

// The setting "laser" is a part of the second name in another case, and the default is the first
// printer, so a fall back to the default would be noticed.
class TwoPrinters : public PrinterSystem {
public:
    std::vector<InstalledPrinter> installed_printers() const override {
        return {{QStringLiteral("Front Desk"), {}}, {QStringLiteral("\\\\srv\\Back Laser"), {}}};
    }
    QString default_printer() const override { return QStringLiteral("Front Desk"); }
};
// The printer is found from the setting in each case, so opening the selection screen counts as a
// failure; the 0 merely lets the run go on.
class NoPick : public PrinterPicker {
public:
    int pick_printer(const std::vector<InstalledPrinter>&) override {
        ADD_FAILURE() << "the selection screen opened";
        return 0;
    }
};

TEST_P(AdReport, PrintReportStepsScopeAndHighlight) {
    AdBrowser browser(load_ad_book(folder.db(), settings), settings, folder.path());
    // Without criteria the filter selects all sixty firearms, the number the whole-selection cases
    // expect.
    browser.set_filter();
    runtime::Settings s;
    s.defaults.d_reports = QStringLiteral("laser");
    const TwoPrinters printers;
    NoPick picker;
    struct Case {
        const char* name;
        ReportMode mode;
        bool yes;
        std::optional<size_t> highlight;
        QStringList events;
        qint64 rows;
    };
    const QString laser = QStringLiteral("\\\\srv\\Back Laser");
    // Yes limits the report to one row only if a row is highlighted; in the last case nothing is,
    // and the whole selection is printed. Viewing hides the browser around the preview, while
    // printing leaves it alone.
    const Case cases[] = {
        {"view the highlighted firearm",
         ReportMode::view,
         true,
         5,
         {QStringLiteral("question"), QStringLiteral("hide"),
          QStringLiteral("preview Report ") + laser, QStringLiteral("show")},
         1},
        {"view the selection",
         ReportMode::view,
         false,
         5,
         {QStringLiteral("question"), QStringLiteral("hide"),
          QStringLiteral("preview Report ") + laser, QStringLiteral("show")},
         firearms},
        {"print, yes without a highlighted row",
         ReportMode::print,
         true,
         std::nullopt,
         {QStringLiteral("question"), QStringLiteral("print ") + laser},
         firearms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each case, so that the printer expected afterwards was found in this
        // run and not left by the previous one.
        PrinterState state = initial_printer_state(printers);
        browser.set_highlighted(c.highlight);
        ScriptedReportUser user;
        user.yes = c.yes;
        print_report(c.mode, browser, user,
                     AdReportContext{folder.db(), s, printers, picker, state, QDate(2026, 1, 2)});
        EXPECT_EQ(user.events, c.events);
        EXPECT_EQ(user.rows, c.rows);
        EXPECT_EQ(user.title, QStringLiteral("Examiner Query"));
        EXPECT_EQ(state.preview_printer, laser);
        // The highlight back on its row, or on the first row when there was none.
        EXPECT_EQ(browser.highlighted(), c.highlight ? c.highlight : std::optional<size_t>(0));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, AdReport, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

// Default settings and the value 1 both give repogunm_2022; 2 gives the other layout.
TEST(AdReportLayoutChoice, SettingTwoPicksTheOlderLayout) {
    runtime::GunSettings g;
    EXPECT_EQ(ad_report_layout(g), AdLayout::repogunm_2022);
    g.g_ad_type = 2;
    EXPECT_EQ(ad_report_layout(g), AdLayout::repogunm_2022_07);
    EXPECT_EQ(ad_layout_name(AdLayout::repogunm_2022_07), QStringLiteral("repogunm_2022_07"));
    g.g_ad_type = 1;
    EXPECT_EQ(ad_layout_name(ad_report_layout(g)), QStringLiteral("repogunm_2022"));
}

} // namespace

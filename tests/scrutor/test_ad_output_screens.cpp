// The A & D outputs on the real browser over the demo store, every dialog answered through the
// test seam: "Export Data" into a folder outside the data folder and opened there, "View A & D"
// of the highlighted firearm in the preview with the browser hidden, and "Print A & D" of the
// selection on a CUPS-PDF queue read back with pdftotext.
#include "ffl/demo_store.h"
#include "runtime/settings.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/test_seam.h"
#include "scrutor/ad_load.h"
#include "scrutor/ui/ad_output_screens.h"
#include "scrutor/ui/atf_gun_log_browser.h"
#include "tests/scrutor/csv_reader.h"
#include "tests/support/cups_queue.h"
#include "tests/support/data_folder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace seam = runtime_ui::test_seam;
using namespace scrutor;
using testing_support::DataFolder;

namespace {

// One fixed day serves the seeding of the store, the browser's notion of today and the clock of
// the outputs, so the dates in names and pages are the same on every run.
const QDate today(2026, 3, 18);

// The default is deliberately not the queue the test prints on: a job that reaches ADPDF shows
// that the report printer setting was used and not the default printer.
class ListedPrinters : public PrinterSystem {
public:
    std::vector<InstalledPrinter> installed_printers() const override {
        return {{QStringLiteral("Office Fax"), QString()}, {QStringLiteral("ADPDF"), QString()}};
    }
    QString default_printer() const override { return QStringLiteral("Office Fax"); }
};

class OutputScreens : public ::testing::TestWithParam<store::Engine> {
protected:
    // The store is seeded before its settings are read from the same folder, and the company,
    // license and printer are overridden before the browser and the outputs are given the
    // settings. The outputs keep pointers to fixture members, which outlive the local struct they
    // are passed in.
    void SetUp() override {
        seam::reset();
        QString log_text;
        QTextStream log(&log_text);
        ASSERT_TRUE(ffl::seed_demo_store(folder.db(), folder.path(), log, today));
        std::vector<runtime::MemError> errors;
        settings = runtime::read_settings(folder.path(), runtime::Program::scrutor, &errors);
        settings.company.c_company = QStringLiteral("DEMO PAWN");
        settings.defaults.d_ffl = QStringLiteral("5-87-12345");
        // Written in lower case while the printer is listed as ADPDF, so the lookup has to ignore
        // case.
        settings.defaults.d_reports = QStringLiteral("adpdf");
        services.db = &folder.db();
        services.data_dir = folder.path();
        services.settings = ad_settings_of(settings);
        services.today = [] { return today; };

        ui::AdOutputServices outputs;
        outputs.db = &folder.db();
        outputs.settings = settings;
        outputs.printers = &printers;
        outputs.printer_state = &printer_state;
        outputs.clock = [] { return QDateTime(today, QTime(14, 5, 9)); };
        // Records the address instead of starting a desktop program, and reports success.
        outputs.opener = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        services.output = ui::ad_outputs(outputs);

        // A firearm with a saved correction: its serial number is the search.
        auto q = folder.db().exec(QStringLiteral("SELECT g.\"serial\" FROM \"gun_edits\" e JOIN "
                                                 "\"invt_guns\" g ON g.\"item\" = e.\"item\""
                                                 " WHERE g.\"serial\" <> '' ORDER BY e.\"event\""));
        // The seeded store must hold at least one corrected firearm with a serial number. The
        // order by event makes the choice repeatable, and the printed report is later expected to
        // show its correction.
        ASSERT_TRUE(q && q->next());
        serial = q->value(0).toString();
    }
    void TearDown() override { seam::reset(); }

    template <class W> W* child(QWidget* in, const char* name) {
        auto* w = in->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(QWidget* in, const char* name) {
        if (auto* b = child<QPushButton>(in, name)) {
            b->click();
        }
    }
    void drive(ui::AtfGunLogBrowser& b);
    void print_and_exit(ui::AtfGunLogBrowser& b);
    void close_if_open(ui::AtfGunLogBrowser& b);

    DataFolder folder{GetParam()};
    ListedPrinters printers;
    PrinterState printer_state;
    runtime::Settings settings;
    ui::AdBrowserServices services;
    QString serial;
    std::vector<QUrl> opened;
    bool scheduled = false;
    bool drove = false;
};

void OutputScreens::drive(ui::AtfGunLogBrowser& b) {
    AdBrowser& logic = b.logic();
    auto* edit = child<QLineEdit>(&b, "txt_serial");
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClicks(edit, serial);
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_GE(logic.size(), 1u);
    ASSERT_TRUE(logic.highlighted());
    const size_t highlighted = *logic.highlighted_record();

    {
        SCOPED_TRACE("Export Data: the whole selection, opened where it was put");
        QTemporaryDir desktop;
        seam::queue_answer(runtime_ui::question_box_name, QStringLiteral("No"));
        seam::queue_answer(ui::folder_picker_name, desktop.path());
        seam::queue_answer(runtime_ui::question_box_name, QStringLiteral("Yes"));
        click(&b, "cmd_export");
        const QString name = QStringLiteral("ATF A & D Data File 5-87-12345 20260318 140509.csv");
        QFile file(QDir(desktop.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const scrutor_tests::CsvFile csv = scrutor_tests::read_csv(file.readAll());
        ASSERT_TRUE(csv.error.isEmpty());
        ASSERT_EQ(csv.records.size(), logic.size() + 1);
        EXPECT_TRUE(csv.records[1].fields[3].text.startsWith(serial));
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened.front().toLocalFile(), QFileInfo(file).canonicalFilePath());
        EXPECT_EQ(logic.highlighted_record(), highlighted);
        EXPECT_TRUE(b.isVisible());
    }
    {
        SCOPED_TRACE("View A & D: the highlighted firearm in the preview");
        seam::queue_answer(runtime_ui::question_box_name, QStringLiteral("Yes"));
        QString pages;
        seam::queue_action(ui::report_preview_name, [&pages](QDialog* d) {
            auto* label = d->findChild<QLabel*>(QStringLiteral("lbl_pages"));
            QTRY_VERIFY_WITH_TIMEOUT(label != nullptr && label->text().contains(u'1'), 5000);
            pages = label->text();
            d->done(QDialog::Accepted);
        });
        const size_t before = seam::shown().size();
        click(&b, "cmd_view_ad");
        ASSERT_EQ(seam::shown().size(), before + 2);
        const seam::Shown& preview = seam::shown().back();
        EXPECT_EQ(preview.screen, ui::report_preview_name);
        EXPECT_EQ(preview.caption, QStringLiteral("Report"));
        EXPECT_FALSE(preview.caller_visible); // the browser is hidden meanwhile
        EXPECT_TRUE(b.isVisible());
        EXPECT_TRUE(pages.contains(u'1')) << pages.toStdString();
        EXPECT_EQ(logic.highlighted_record(), highlighted);
    }
    // The rest runs only if the browser's own loop is still running once the preview's has
    // returned: a browser closed by hiding it for the preview never gets this far.
    QTimer::singleShot(0, &b, [this, &b] {
        print_and_exit(b);
        close_if_open(b);
    });
    scheduled = true;
}

void OutputScreens::print_and_exit(ui::AtfGunLogBrowser& b) {
    EXPECT_TRUE(b.isVisible());
    // cups-pdf writes the files of every server into one folder under the job's title: the
    // SQLite run prints, so that the two runs never race for one file name.
    if (GetParam() == store::Engine::sqlite) {
        SCOPED_TRACE("Print A & D: straight to the store's report printer");
        testing_support::CupsQueue cups;
        ASSERT_TRUE(cups.unavailable().isEmpty() && cups.add_pdf_queue(QStringLiteral("ADPDF")))
            << "no print server: " << cups.unavailable().toStdString();
        seam::queue_answer(runtime_ui::question_box_name, QStringLiteral("No"));
        click(&b, "cmd_print_ad");
        ASSERT_EQ(cups.job_count(), 1);
        const QString pdf = cups.wait_for_pdf(1, QStringLiteral("Examiner"));
        ASSERT_FALSE(pdf.isEmpty());
        const QString text = testing_support::pdf_text(pdf);
        QFile::remove(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("Examiner Query")));
        EXPECT_TRUE(text.contains(QStringLiteral("DEMO PAWN")));
        EXPECT_TRUE(text.contains(serial));
        EXPECT_TRUE(text.contains(QStringLiteral("Correction ")));
        EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of ")));
    }
    EXPECT_TRUE(seam::unanswered().empty());
    drove = true;
    click(&b, "cmd_exit");
}

void OutputScreens::close_if_open(ui::AtfGunLogBrowser& b) {
    if (b.isVisible()) {
        b.done(QDialog::Accepted); // a step failed before "Exit"
    }
}

TEST_P(OutputScreens, ExportViewAndPrintFromTheBrowser) {
    seam::queue_open_action(ui::browser_name, [this](QDialog* d) {
        auto* b = qobject_cast<ui::AtfGunLogBrowser*>(d);
        if (b == nullptr) {
            ADD_FAILURE() << "not the browser";
            d->done(QDialog::Rejected);
            return;
        }
        drive(*b);
        if (!scheduled) {
            close_if_open(*b);
        }
    });
    ui::atf_gun_log_browser(services, nullptr);
    EXPECT_TRUE(drove);
}

INSTANTIATE_TEST_SUITE_P(Engines, OutputScreens, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace

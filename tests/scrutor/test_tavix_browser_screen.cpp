// The real form browser opened from the examiner's menu on the demo store: its caption, window
// and texts, filters changed through its controls, the highlight moved, a form opened through a
// recording opener, the audit report previewed, and "Exit". With SCREENSHOT_DIR set the browser
// and the report's first page are written there (docs/screens/ holds the committed ones).
#include "ffl/demo_store.h"
#include "reports/ui/report_preview.h"
#include "runtime/dates.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/test_seam.h"
#include "scrutor/ad_record.h"
#include "scrutor/examiner_logic.h"
#include "scrutor/form_files.h"
#include "scrutor/ui/atf_tavix_browser.h"
#include "scrutor/ui/examiner_browsers.h"
#include "scrutor/ui/frm_scrutor_main.h"
#include "tests/scrutor/one_printer.h"
#include "tests/support/accessibility_walk.h"
#include "tests/support/data_folder.h"
#include "tests/support/legibility.h"
#include "tests/support/shown_texts.h"

#include <QAbstractItemModelTester>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <gtest/gtest.h>

namespace seam = runtime_ui::test_seam;
using namespace scrutor;

namespace {

using scrutor_tests::OnePrinter;

// Drives the Tavix form browser as the examiner would: a click on the menu opens it, and a queued
// action works its controls while it is open. That action compares the visible rows with the
// browser's own logic as filters and highlight change, opens a filed form, and queues a second
// action for the report preview. A fake printer, this picker and a recording opener replace what
// would reach outside the test. Flags and counts set inside the callbacks prove afterwards that
// they really ran.
class FirstRow : public PrinterPicker {
public:
    int pick_printer(const std::vector<InstalledPrinter>&) override {
        ++picks;
        return 0;
    }
    int picks = 0;
};

// Does nothing unless SCREENSHOT_DIR is set; the folder is made when it is missing.
void save_shot(const QImage& image, const char* name) {
    const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + u'/' + QString::fromLatin1(name));
    }
}

// Only records a failure for a missing widget and still returns null, so it does not stop the test
// by itself.
template <class W> W* child(QWidget* w, const char* name) {
    W* c = w->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

TEST(TavixBrowserScreen, FromTheMenuOnTheDemoStore) {
    testing_support::DataFolder folder(store::Engine::sqlite);
    QString log_text;
    QTextStream log(&log_text);
    const QDate today = QDate::currentDate();
    ASSERT_TRUE(ffl::seed_demo_store(folder.db(), folder.path(), log, today));

    seam::reset();
    OnePrinter printers;
    FirstRow picker;
    PrinterState printer_state = initial_printer_state(printers);
    QStringList opened;
    auto env = std::make_shared<ui::TavixBrowserEnvironment>();
    env->db = &folder.db();
    env->data_dir = folder.path();
    env->settings.company.c_company = QStringLiteral("DEMO PAWN & GUN");
    env->today = [today] { return today; };
    env->printers = &printers;
    env->picker = &picker;
    env->printer_state = &printer_state;
    env->opener = [&opened](const QUrl& url) {
        opened << url.toLocalFile();
        return true;
    };
    ui::AdBrowserServices ad_book;
    ad_book.db = &folder.db();
    ad_book.data_dir = folder.path();

    ExaminerLogic examiner(folder.db(), QStringLiteral("ATF-TEST"), true);
    ASSERT_TRUE(examiner.start());
    // The menu wired as the program wires it.
    ui::FrmScrutorMain menu(examiner, ui::examiner_browsers(ad_book, env));
    menu.show();
    menu.tick();
    ASSERT_TRUE(menu.pageframe()->isTabEnabled(1));

    bool drove = false;
    seam::queue_action(QStringLiteral("atf_tavix_browser"), [&](QDialog* d) {
        auto* browser = qobject_cast<ui::AtfTavixBrowser*>(d);
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("ATF Tavix Browser"));
        EXPECT_TRUE(d->isModal());
        const Qt::WindowFlags flags = d->windowFlags();
        EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
        EXPECT_FALSE(menu.isVisible()) << "the menu steps aside while the browser is open";
        for (const std::string& fault :
             testing_support::reader_faults(testing_support::reachable(d))) {
            ADD_FAILURE() << "form browser: " << fault;
        }
        QStringList labels;
        for (QLabel* l : d->findChildren<QLabel*>()) {
            labels << l->text();
        }
        for (const char* text : {"AGE / DATE OPTIONS", "CUSTOMER NAME", "TAVIX NUMBER",
                                 "TAVIX STATUS", "NRP = No Response From NICS",
                                 "OVT = Orvanta Software", "NICS UPDATE / EDIT HISTORY"}) {
            EXPECT_TRUE(labels.contains(QString::fromLatin1(text))) << text;
        }
        ASSERT_NE(d->findChild<QWidget*>(QStringLiteral("shp_base")), nullptr);
        // Every text as written, none losing an "&" to Qt's access keys.
        EXPECT_TRUE(testing_support::eaten_ampersands(d).empty())
            << testing_support::joined(testing_support::eaten_ampersands(d));
        auto* both = child<QRadioButton>(d, "opt_saved_both");
        ASSERT_NE(both, nullptr);
        EXPECT_EQ(runtime_ui::shown_text(both->text()), QStringLiteral("PRINTED & PAPERLESS"));

        TavixBrowserLogic& logic = browser->logic();
        QTableView* list = browser->event_list();
        // The three models checked by Qt's tester through every change below.
        QAbstractItemModelTester events(list->model(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        QAbstractItemModelTester versions(child<QTableView>(d, "grd_tavix_edits")->model(),
                                          QAbstractItemModelTester::FailureReportingMode::Fatal);
        QAbstractItemModelTester guns(child<QTableView>(d, "grd_nics_guns")->model(),
                                      QAbstractItemModelTester::FailureReportingMode::Fatal);
        const int opening = list->model()->rowCount();
        ASSERT_GT(opening, 0);
        for (int r = 0; r < opening; ++r) {
            const int status = logic.list()[static_cast<size_t>(r)].estatus;
            EXPECT_TRUE(status == 8 || status == 15) << r;
        }
        EXPECT_LE(logic.list()[0].date, logic.list()[static_cast<size_t>(opening - 1)].date);
        EXPECT_EQ(list->model()->headerData(5, Qt::Horizontal).toString(),
                  QStringLiteral("Status"));
        EXPECT_TRUE(child<QCheckBox>(d, "chk_status_8")->autoFillBackground());
        EXPECT_FALSE(child<QCheckBox>(d, "chk_status_9")->autoFillBackground());
        EXPECT_FALSE(child<QLineEdit>(d, "txt_date_from")->isEnabled());
        QCoreApplication::processEvents(); // the lists lay their columns out
        save_shot(d->grab().toImage(), "tavix_browser.png");
        // No value of the three lists is hidden: a cell its column cuts, as it opens or once the
        // examiner has dragged the columns narrow, is read whole as its tip.
        for (const char* name : {"grd_nics_list", "grd_tavix_edits", "grd_nics_guns"}) {
            auto* grid = child<QTableView>(d, name);
            ASSERT_GT(grid->model()->rowCount(), 0) << name;
            for (const std::string& fault : testing_support::cut_cell_faults(grid)) {
                ADD_FAILURE() << "as it opens: " << fault;
            }
            const testing_support::NarrowedColumns narrowed(grid, 24);
            int cut = 0;
            for (const std::string& fault : testing_support::cut_cell_faults(grid, &cut)) {
                ADD_FAILURE() << "narrowed: " << fault;
            }
            EXPECT_GT(cut, 0) << name;
        }

        // Filters through the controls.
        child<QRadioButton>(d, "opt_age_all")->click();
        const int all_history = list->model()->rowCount();
        EXPECT_GE(all_history, opening);
        child<QPushButton>(d, "cmd_select_all")->click();
        const int everything = list->model()->rowCount();
        EXPECT_GT(everything, all_history);
        EXPECT_TRUE(child<QCheckBox>(d, "chk_status_5")->isChecked());
        child<QCheckBox>(d, "chk_status_5")->click();
        EXPECT_LT(list->model()->rowCount(), everything);
        QLineEdit* name = child<QLineEdit>(d, "txt_search_name");
        name->setText(QStringLiteral("smith"));
        Q_EMIT name->editingFinished();
        const int smiths = list->model()->rowCount();
        EXPECT_GT(smiths, 0);
        EXPECT_LT(smiths, everything);
        EXPECT_TRUE(child<QLabel>(d, "lbl_customer")->text().startsWith(QStringLiteral("SMITH")));
        child<QPushButton>(d, "cmd_clear_name")->click();
        EXPECT_TRUE(name->text().isEmpty());
        child<QRadioButton>(d, "opt_age_date")->click();
        QLineEdit* from = child<QLineEdit>(d, "txt_date_from");
        EXPECT_TRUE(from->isEnabled());
        {
            SCOPED_TRACE("typed dates: the one century rule, and no date silently dropped");
            from->setText(QStringLiteral("3/18/85"));
            Q_EMIT from->editingFinished();
            EXPECT_EQ(logic.state().msearch_date, QDate(1985, 3, 18));
            EXPECT_EQ(from->text(), QStringLiteral("03/18/85"));
            const int that_day = list->model()->rowCount();
            seam::queue_answer(runtime_ui::message_box_name, QStringLiteral("Continue"));
            from->setText(QStringLiteral("13/45/27"));
            Q_EMIT from->editingFinished();
            ASSERT_FALSE(seam::shown().empty());
            EXPECT_EQ(seam::shown().back().text, runtime::invalid_date_message("13/45/27"));
            EXPECT_EQ(logic.state().msearch_date, QDate(1985, 3, 18)) << "the date in force stays";
            EXPECT_EQ(from->text(), QStringLiteral("03/18/85"));
            EXPECT_EQ(list->model()->rowCount(), that_day) << "the search is not widened";
            from->setText(QString());
            Q_EMIT from->editingFinished();
            EXPECT_FALSE(logic.state().msearch_date.isValid());
        }
        child<QRadioButton>(d, "opt_age_all")->click();
        child<QPushButton>(d, "cmd_select_all")->click();
        ASSERT_EQ(list->model()->rowCount(), everything);

        // Moving the highlight shows the event's details; find a form whose PDF is filed.
        int with_pdf = -1;
        for (int r = everything - 1; r >= 0 && with_pdf < 0; --r) {
            list->setCurrentIndex(list->model()->index(r, 0));
            const FormEvent& e = logic.list()[static_cast<size_t>(r)];
            EXPECT_EQ(child<QLabel>(d, "lbl_customer")->text(), logic.customer());
            EXPECT_EQ(child<QTableView>(d, "grd_tavix_edits")->model()->rowCount(),
                      static_cast<int>(logic.versions().size()));
            if (e.tavix_num > 0 && e.estatus > 0 && !e.flag(FormEvent::printed) &&
                QFileInfo::exists(folder.file(tavix_form_filename(
                    folder.path(), e.tavix_num, e.tavix_sub, day_date(e.date), false)))) {
                with_pdf = r;
            }
        }
        ASSERT_GE(with_pdf, 0);
        EXPECT_EQ(logic.current(), with_pdf);
        EXPECT_FALSE(child<QPlainTextEdit>(d, "txt_edits")->toPlainText().isEmpty());
        ASSERT_TRUE(child<QPushButton>(d, "cmd_open_tavix")->isEnabled());
        child<QPushButton>(d, "cmd_open_tavix")->click();
        ASSERT_EQ(opened.size(), 1);
        const FormEvent& e = logic.list()[static_cast<size_t>(with_pdf)];
        EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/tavix/%1/tavix-%2.pdf")
                                           .arg(day_date(e.date).year())
                                           .arg(form_number_text(e.tavix_num, e.tavix_sub))));

        // The audit report in the preview, on the printer picked for this report.
        seam::queue_action(QStringLiteral("frm_report_preview"), [&](QDialog* p) {
            auto* preview = qobject_cast<reports_ui::ReportPreview*>(p);
            ASSERT_NE(preview, nullptr);
            EXPECT_EQ(p->windowTitle(), QStringLiteral("Report"));
            EXPECT_FALSE(d->isVisible()) << "the browser is hidden while the preview is open";
            // It opens at the page's width: in a 1000 px window the landscape page's last
            // column is on the screen without scrolling sideways.
            preview->resize(1000, 800);
            QCoreApplication::processEvents();
            EXPECT_EQ(preview->zoom(), 0);
            auto* pages = p->findChild<QAbstractScrollArea*>(QStringLiteral("report_pages"));
            ASSERT_NE(pages, nullptr);
            EXPECT_EQ(pages->horizontalScrollBar()->maximum(), 0);
            std::printf("measured: audit report preview at 1000 px opens at zoom %d, sideways "
                        "scroll %d px\n",
                        preview->zoom(), pages->horizontalScrollBar()->maximum());
            save_shot(p->grab().toImage(), "tavix_audit_report.png");
            preview->set_zoom(100);
            QCoreApplication::processEvents();
            EXPECT_GT(pages->horizontalScrollBar()->maximum(), 0) << "100 % is wider than 1000 px";
            EXPECT_GE(preview->pages_drawn(), 1);
            child<QPushButton>(p, "cmd_close")->click();
        });
        child<QPushButton>(d, "cmd_view_report")->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(picker.picks, 1);
        EXPECT_EQ(printer_state.preview_printer, QStringLiteral("Office Laser"));
        EXPECT_EQ(logic.current(), with_pdf) << "back on the remembered row";

        drove = true;
        child<QPushButton>(d, "cmd_exit")->click();
    });
    menu.findChild<QPushButton*>(QStringLiteral("cmd_tavix_browser"))->click();
    EXPECT_TRUE(drove);
    EXPECT_TRUE(menu.isVisible()) << "the menu shows itself again";
    EXPECT_TRUE(seam::unanswered().empty());
    seam::reset();
    examiner.exit();
}

} // namespace

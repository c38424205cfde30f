// The real A & D book browser, opened from the examiner's menu on the demo store: searches typed
// into its fields, a sort by every column, a tag and its removal seen in the store, a calendar
// button, "Open Tavix" through a recording opener, and the empty selection. With SCREENSHOT_DIR
// set, the pictures are written there (docs/screens/ holds the committed ones).
#include "datepicker/date_picker.h"
#include "ffl/demo_store.h"
#include "runtime/dates.h"
#include "runtime/settings.h"
#include "runtime/theme.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/test_seam.h"
#include "runtime/ui/theme_ui.h"
#include "scrutor/ad_load.h"
#include "scrutor/examiner_logic.h"
#include "scrutor/ui/ad_book_model.h"
#include "scrutor/ui/atf_gun_log_browser.h"
#include "scrutor/ui/examiner_browsers.h"
#include "scrutor/ui/frm_scrutor_main.h"
#include "tests/support/data_folder.h"
#include "tests/support/legibility.h"
#include "tests/support/shown_texts.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace seam = runtime_ui::test_seam;
using namespace scrutor;
using scrutor::ui::AtfGunLogBrowser;
using testing_support::DataFolder;

namespace {

// The same date goes to the demo store's seeding and to the browser's clock, so results never
// depend on the day the test runs. The calendar step in drive() relies on it: the field must then
// read 03/18/26.
const QDate today(2026, 3, 18);

// What the widget named `name` inside `root` shows.
QString shown_text_of(QWidget* root, const char* name) {
    // The first match wins. A name that is not found gives a null string, so a missing widget
    // fails the caller's comparison with the expected text.
    for (const auto& t : testing_support::shown_texts(root)) {
        if (t.where == name) {
            return t.shown;
        }
    }
    return {};
}

// Runs each test once per store engine. The fixture owns the data folder and the services handed
// to the browser, and records what the browser tries to open.
class BrowserScreen : public ::testing::TestWithParam<store::Engine> {
protected:
    // The seam is reset first, so no answer or action queued elsewhere can reach this test's
    // dialogs. If seeding fails, the fatal assertion keeps the test body from running.
    void SetUp() override {
        seam::reset();
        QString out;
        QTextStream log(&out);
        ASSERT_TRUE(ffl::seed_demo_store(folder.db(), folder.path(), log, today));
        std::vector<runtime::MemError> errors;
        services.db = &folder.db();
        services.data_dir = folder.path();
        services.settings = ad_settings_of(
            runtime::read_settings(folder.path(), runtime::Program::scrutor, &errors));
        services.today = [] { return today; };
        // Stands in for the desktop's file opener: it keeps the local path for drive() to check
        // and reports success, so no outside viewer starts.
        services.opener = [this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        };
    }
    void TearDown() override { seam::reset(); }

    // The check is an EXPECT because an ASSERT can't be used in a function that returns a value.
    // The failure message carries the widget's name.
    template <class W> W* child(QWidget* in, const char* name) {
        auto* w = in->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Types into a field and leaves it, as the examiner does.
    void type_into(QWidget* in, const char* name, const QString& text) {
        // Real key events are sent, so the field's own input handling takes part. The old text is
        // removed first, so an empty text clears the field, and Return still commits that as a
        // change.
        auto* edit = child<QLineEdit>(in, name);
        edit->setFocus();
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    void shoot(QWidget* screen, const QString& name) {
        // The picture is taken and checked even when no folder is set, so drawing the screen is
        // tested on every run.
        const QImage picture = screen->grab().toImage();
        EXPECT_FALSE(picture.isNull());
        const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            picture.save(dir + u'/' + name + QStringLiteral(".png"));
        }
    }
    bool stored_tag(qint64 item) {
        // Reads the record through folder.open() instead of asking the browser, so the result
        // shows what reached the store and not what the list displays. An item that isn't found
        // counts as untagged.
        auto db = folder.open();
        const auto r = db->find(store::table(u"invt_guns"), u"item", item);
        return r && r->logical(u"atf_review");
    }
    // The browser's list, row by row, against the logic's selection.
    static void list_matches_logic(AtfGunLogBrowser& b) {
        const auto* model = b.grid()->model();
        ASSERT_EQ(model->rowCount(), static_cast<int>(b.logic().size()));
        // Samples the first, middle and last row: 10 rows give 0, 5 and 9. An empty list gives 0,
        // 0 and -1, which the range check below skips.
        for (int row : {0, model->rowCount() / 2, model->rowCount() - 1}) {
            if (row < 0 || row >= model->rowCount()) {
                continue;
            }
            for (int c = 0; c < model->columnCount(); ++c) {
                EXPECT_EQ(model->index(row, c).data().toString(),
                          b.logic().cell_text(static_cast<size_t>(row), static_cast<size_t>(c)));
            }
        }
    }

    void drive(AtfGunLogBrowser& b);

    // Declared before the services, which hold a pointer to its database. Members are destroyed in
    // reverse order, so the folder outlives that pointer.
    DataFolder folder{GetParam()};
    ui::AdBrowserServices services;
    QStringList opened;
    // Set only at the very end of drive(). A failed ASSERT there merely returns to the caller, so
    // this flag shows the test whether the whole walk was completed.
    bool drove = false;
};

void BrowserScreen::drive(AtfGunLogBrowser& b) {
    AdBrowser& logic = b.logic();
    QTableView* grid = b.grid();
    EXPECT_EQ(b.windowTitle(), QStringLiteral("ATF A & D Book Browser"));
    EXPECT_TRUE(b.isModal());
    EXPECT_FALSE(b.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(b.windowFlags() & Qt::WindowMinimizeButtonHint);
    QAbstractItemModelTester tester(grid->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);

    // The first activation counted the whole book; the end of the book is highlighted.
    const qint64 book = static_cast<qint64>(logic.book().size());
    EXPECT_EQ(logic.counts().mstat_acq, book);
    ASSERT_TRUE(logic.highlighted());
    EXPECT_EQ(*logic.highlighted(), logic.size() - 1);
    EXPECT_EQ(grid->currentIndex().row(), static_cast<int>(logic.size()) - 1);
    auto* stats = child<QLabel>(&b, "lbl_stats");
    EXPECT_TRUE(stats->text().startsWith(u"Source Ticket: "));
    EXPECT_TRUE(
        stats->text().contains(QStringLiteral("    Acquisitions: %1    In House: ").arg(book)));
    EXPECT_TRUE(grid->model()->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    list_matches_logic(b);
    shoot(&b, QStringLiteral("ad_browser"));

    // A value its column cuts is read whole as the tip where the pointer rests; a whole one has
    // no tip (asked first: a tip once shown fades out only after a while).
    const auto tip_at = [grid](const QModelIndex& cell) {
        const QPoint at = grid->visualRect(cell).center();
        QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QModelIndex cut, whole;
    for (int r = std::max(0, grid->rowAt(0)); r <= grid->rowAt(grid->viewport()->height() - 1);
         ++r) {
        const QModelIndex desc = grid->model()->index(r, 2);
        if (grid->fontMetrics().horizontalAdvance(desc.data().toString()) >
            grid->columnWidth(2) - 4) {
            cut = desc;
        }
        whole = grid->model()->index(r, 0);
    }
    ASSERT_TRUE(cut.isValid()) << "no description on screen is cut";
    EXPECT_EQ(tip_at(whole), QString());
    EXPECT_EQ(tip_at(cut), cut.data().toString());
    QToolTip::hideText();
    // So every cell on the screen: the cut ones tip their value, the whole ones nothing.
    int cut_cells = 0;
    for (const std::string& fault : testing_support::cut_cell_faults(grid, &cut_cells)) {
        ADD_FAILURE() << fault;
    }
    EXPECT_GT(cut_cells, 0);

    // A text search typed into its field: stored upper-cased, applied on leaving.
    type_into(&b, "txt_desc", QStringLiteral("glock"));
    EXPECT_EQ(child<QLineEdit>(&b, "txt_desc")->text(), QStringLiteral("GLOCK"));
    EXPECT_EQ(logic.criteria().msearch_desc, QStringLiteral("GLOCK"));
    ASSERT_GT(logic.size(), 0u);
    EXPECT_LT(logic.size(), logic.book().size());
    for (size_t pos = 0; pos < logic.size(); ++pos) {
        ASSERT_TRUE(logic.row_at(pos).text(T::desc).toUpper().contains(u"GLOCK"));
    }
    list_matches_logic(b);
    // Three type boxes with it, and the in-house choice.
    for (const char* name : {"chk_pist", "chk_revl", "chk_rifl"}) {
        child<QCheckBox>(&b, name)->click();
    }
    child<QRadioButton>(&b, "opt_inhouse_disposed")->click();
    for (size_t pos = 0; pos < logic.size(); ++pos) {
        EXPECT_FALSE(logic.row_at(pos).flag(L::in_house));
    }
    EXPECT_EQ(logic.counts().mstat_in_house, 0);
    list_matches_logic(b);
    shoot(&b, QStringLiteral("ad_browser_search"));

    // A number clears the rest, and the range end opens with it.
    auto* range = child<QLineEdit>(&b, "txt_num_range");
    EXPECT_FALSE(range->isEnabled());
    type_into(&b, "txt_num", QStringLiteral("10"));
    EXPECT_TRUE(range->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(&b, "txt_desc")->text().isEmpty());
    EXPECT_FALSE(child<QCheckBox>(&b, "chk_pist")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(&b, "opt_inhouse_all")->isChecked());
    type_into(&b, "txt_num_range", QStringLiteral("19"));
    EXPECT_EQ(logic.size(), 10u);
    type_into(&b, "txt_num", QString());
    EXPECT_EQ(logic.size(), logic.book().size());
    EXPECT_FALSE(range->isEnabled());

    // A sort by every column, each keeping the highlighted firearm.
    grid->setCurrentIndex(grid->model()->index(5, 0));
    const int gun = logic.row_at(*logic.highlighted()).n(N::gunnum);
    QHeaderView* header = grid->horizontalHeader();
    for (int section = header->count() - 1; section >= 0; --section) {
        grid->scrollTo(grid->model()->index(grid->currentIndex().row(), section));
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
        EXPECT_EQ(logic.order(), ad_columns()[static_cast<size_t>(section)].order);
        for (int c = 0; c < header->count(); ++c) {
            EXPECT_EQ(
                grid->model()->headerData(c, Qt::Horizontal, Qt::FontRole).value<QFont>().bold(),
                c == section);
        }
        ASSERT_TRUE(logic.highlighted());
        EXPECT_EQ(logic.row_at(*logic.highlighted()).n(N::gunnum), gun);
        EXPECT_EQ(grid->currentIndex().row(), static_cast<int>(*logic.highlighted()));
        list_matches_logic(b);
    }

    // A tag and its removal, seen in the store.
    const qint64 item = logic.row_at(*logic.highlighted()).n(N::item);
    auto* review = child<QPushButton>(&b, "cmd_review");
    const bool was = stored_tag(item);
    EXPECT_EQ(review->text(),
              was ? QStringLiteral("Remove Review Tag") : QStringLiteral("Tag For Further Review"));
    review->click();
    EXPECT_EQ(stored_tag(item), !was);
    EXPECT_EQ(review->text(), !was ? QStringLiteral("Remove Review Tag")
                                   : QStringLiteral("Tag For Further Review"));
    const QColor accent(runtime::theme_globals().colors.mtheme_accent.r,
                        runtime::theme_globals().colors.mtheme_accent.g,
                        runtime::theme_globals().colors.mtheme_accent.b);
    EXPECT_EQ(grid->currentIndex().data(Qt::BackgroundRole).value<QColor>(),
              !was ? accent : QColor(Qt::white));
    // Seen without the colour too: the tagged line is bold, and a screen reader says so.
    EXPECT_EQ(grid->currentIndex().data(Qt::FontRole).value<QFont>().bold(), !was);
    EXPECT_EQ(grid->currentIndex().data(Qt::AccessibleDescriptionRole).toString().isEmpty(), was);
    if (!was) {
        shoot(&b, QStringLiteral("ad_browser_tagged"));
        // The tagged line's text reads on the accent of every theme; the accent itself is
        // faint on white, which is why the line is bold too.
        const QColor ink = grid->currentIndex().data(Qt::ForegroundRole).value<QColor>();
        double least_text = 100, most_tint = 1;
        for (const QString& theme : runtime::mtheme_list()) {
            const auto a = runtime::theme_colors(theme).mtheme_accent;
            const QColor tint(a.r, a.g, a.b);
            least_text = std::min(least_text, runtime_ui::contrast_ratio(ink, tint));
            most_tint = std::max(most_tint, runtime_ui::contrast_ratio(tint, Qt::white));
        }
        EXPECT_GE(least_text, 4.5);
        std::printf("measured: tagged line text on the accent at least %.2f:1 in every theme, "
                    "the accent against white at most %.2f:1\n",
                    least_text, most_tint);
    }
    review->click();
    EXPECT_EQ(stored_tag(item), was);
    child<QCheckBox>(&b, "chk_atf_review")->click();
    EXPECT_TRUE(child<QCheckBox>(&b, "chk_atf_review")->isChecked());
    for (size_t pos = 0; pos < logic.size(); ++pos) {
        EXPECT_TRUE(logic.tagged(pos));
    }
    child<QPushButton>(&b, "cmd_reset")->click();
    EXPECT_FALSE(child<QCheckBox>(&b, "chk_atf_review")->isChecked());

    // The calendar button beside an empty field: confirming at once fills in today.
    seam::queue_answer(datepicker::date_picker_name, QStringLiteral("Select"));
    child<QPushButton>(&b, "cmd_dis1_calendar")->click();
    EXPECT_EQ(child<QLineEdit>(&b, "txt_dis1")->text(), today.toString(QStringLiteral("MM/dd/yy")));
    EXPECT_EQ(logic.criteria().msearch_dis1, today);
    for (size_t pos = 0; pos < logic.size(); ++pos) {
        EXPECT_EQ(logic.row_at(pos).date(D::dis), today);
    }
    child<QPushButton>(&b, "cmd_reset")->click();

    {
        SCOPED_TRACE("typed dates: the one century rule, and no date silently dropped");
        type_into(&b, "txt_acq1", QStringLiteral("1/2/25"));
        EXPECT_EQ(logic.criteria().msearch_acq1, QDate(2025, 1, 2));
        EXPECT_EQ(child<QLineEdit>(&b, "txt_acq1")->text(), QStringLiteral("01/02/25"));
        const size_t that_day = logic.size();
        seam::queue_answer(runtime_ui::message_box_name, QStringLiteral("Continue"));
        type_into(&b, "txt_acq1", QStringLiteral("13/45/27"));
        ASSERT_FALSE(seam::shown().empty());
        EXPECT_EQ(seam::shown().back().text, runtime::invalid_date_message("13/45/27"));
        EXPECT_EQ(logic.criteria().msearch_acq1, QDate(2025, 1, 2)) << "the date in force stays";
        EXPECT_EQ(child<QLineEdit>(&b, "txt_acq1")->text(), QStringLiteral("01/02/25"));
        EXPECT_EQ(logic.size(), that_day) << "the search is not widened";
        type_into(&b, "txt_acq1", QStringLiteral("03/18/85"));
        EXPECT_EQ(logic.criteria().msearch_acq1, QDate(1985, 3, 18));
        child<QPushButton>(&b, "cmd_reset")->click();
        EXPECT_FALSE(logic.criteria().msearch_acq1.isValid());
    }

    // "Open Tavix" on a firearm whose form file exists (the demo files PDFs only for forms that
    // no firearm names: the store's program writes this one), found by its item number.
    std::optional<size_t> with_pdf;
    for (size_t rec = 0; rec < logic.book().size() && !with_pdf; ++rec) {
        const AdRow row = logic.book().row(rec);
        if (row.n(N::tavix_num) > 0 && row.has_form()) {
            with_pdf = rec;
        }
    }
    ASSERT_TRUE(with_pdf);
    folder.write_file(logic.tavix_file(*with_pdf), "%PDF-1.4\n");
    const AdRow row = logic.book().row(*with_pdf);
    child<QRadioButton>(&b, "opt_num_type_item")->click();
    type_into(&b, "txt_num", QString::number(row.n(N::item)));
    ASSERT_EQ(logic.size(), 1u);
    if (!logic.highlighted()) { // none was highlighted before: the examiner picks the line
        grid->setCurrentIndex(grid->model()->index(0, 0));
    }
    ASSERT_TRUE(logic.highlighted());
    EXPECT_EQ(logic.record_at(*logic.highlighted()), *with_pdf);
    auto* open_tavix = child<QPushButton>(&b, "cmd_open_tavix");
    EXPECT_TRUE(open_tavix->isVisible());
    if (row.form_flag(FL::eprinted)) {
        seam::queue_answer(runtime_ui::message_box_name, QStringLiteral("Continue"));
    }
    open_tavix->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(
        QFileInfo(opened[0]).canonicalFilePath(),
        QFileInfo(QDir(folder.path()).filePath(logic.tavix_file(*with_pdf))).canonicalFilePath());

    // Until the record view exists, its button refreshes the row and says so.
    seam::queue_answer(runtime_ui::message_box_name, QStringLiteral("Continue"));
    child<QPushButton>(&b, "cmd_view_record")->click();
    EXPECT_EQ(seam::shown().back().text, ui::record_view_missing_text);

    // An empty selection: counts of 0, no form buttons, and "No firearm is selected.".
    type_into(&b, "txt_num", QString());
    type_into(&b, "txt_serial", QStringLiteral("NO SUCH SERIAL"));
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_TRUE(stats->text().endsWith(u"Acquisitions: 0    In House: 0    Dispositions: 0"));
    EXPECT_FALSE(open_tavix->isVisible());
    EXPECT_FALSE(child<QPushButton>(&b, "cmd_open_3310")->isVisible());
    seam::queue_answer(runtime_ui::message_box_name, QStringLiteral("Continue"));
    review->click();
    EXPECT_EQ(seam::shown().back().text, no_firearm_selected_text);
    EXPECT_TRUE(seam::unanswered().empty());

    child<QPushButton>(&b, "cmd_exit")->click();
    drove = true;
}

TEST_P(BrowserScreen, FromTheMenuOnTheDemoStore) {
    ExaminerLogic examiner(folder.db(), QStringLiteral("ATF-TEST"), true);
    ASSERT_TRUE(examiner.start());
    ui::FrmScrutorMain main(examiner, ui::examiner_browsers(services));
    // Queued before the menu is clicked, since that click returns only after the modal browser has
    // closed. All of drive() therefore runs inside menu->click().
    seam::queue_action(ui::browser_name, [this](QDialog* d) {
        auto* b = qobject_cast<AtfGunLogBrowser*>(d);
        ASSERT_NE(b, nullptr);
        drive(*b);
    });
    main.show();
    main.tick();
    auto* menu = main.findChild<QPushButton*>(QStringLiteral("cmd_ad_book"));
    ASSERT_NE(menu, nullptr);
    menu->click();
    EXPECT_TRUE(drove);
    EXPECT_TRUE(main.isVisible()); // back after "Exit"
    main.done(QDialog::Accepted);
}

// Every text of the menu and the browser shows as written, none losing an "&" to Qt's access keys,
// on the kiosk tablet's screen and in the desktop's window size.
TEST_P(BrowserScreen, MenuAndBrowserShowTheirTextsAsWritten) {
    ExaminerLogic examiner(folder.db(), QStringLiteral("ATF-TEST"), true);
    ASSERT_TRUE(examiner.start());
    ui::FrmScrutorMain main(examiner, ui::examiner_browsers(services));
    main.show();
    main.tick();
    for (const QSize size : {QSize(1280, 800), QSize(1024, 768)}) {
        const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
        main.resize(size);
        QApplication::processEvents();
        // Fresh for each size, so a browser that failed to open at the second size can't pass on
        // the strength of the first. The action captures it by reference and runs within the same
        // turn of the loop.
        bool walked = false;
        seam::queue_action(ui::browser_name, [&](QDialog* d) {
            d->resize(size);
            // Lets the pending layout work finish, so the texts are read at the new size.
            QApplication::processEvents();
            EXPECT_TRUE(testing_support::eaten_ampersands(d).empty())
                << at << testing_support::joined(testing_support::eaten_ampersands(d));
            EXPECT_EQ(shown_text_of(d, "cmd_view_ad"), QStringLiteral("View A & D")) << at;
            EXPECT_EQ(shown_text_of(d, "cmd_print_ad"), QStringLiteral("Print A & D")) << at;
            walked = true;
            // Closes the modal browser; until then the click on the menu button below can't
            // return.
            d->findChild<QPushButton*>(QStringLiteral("cmd_exit"))->click();
        });
        // The menu's own texts are checked before the browser opens, as the action queued above
        // waits for the click on the menu button.
        EXPECT_TRUE(testing_support::eaten_ampersands(&main).empty())
            << at << testing_support::joined(testing_support::eaten_ampersands(&main));
        EXPECT_EQ(shown_text_of(&main, "cmd_ad_book"), QStringLiteral("A & D Book Browser")) << at;
        EXPECT_EQ(shown_text_of(&main, "cmd_tavix_browser"), QStringLiteral("Tavix Form Browser"))
            << at;
        main.findChild<QPushButton*>(QStringLiteral("cmd_ad_book"))->click();
        EXPECT_TRUE(walked) << at;
    }
    main.done(QDialog::Accepted);
}

INSTANTIATE_TEST_SUITE_P(Engines, BrowserScreen, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace

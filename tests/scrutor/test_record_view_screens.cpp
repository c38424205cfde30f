// The real record view on the demo store: opened from the real A & D book browser by "View
// Highlighted Firearm Record", both history windows opened from it and left again, each window
// modal, on top, without close or minimise box, its size and place remembered, and nothing in the
// store changed. With SCREENSHOT_DIR set the three windows are also saved there (docs/screens/
// holds the committed ones).
#include "ffl/demo_store.h"
#include "runtime/form_preferences.h"
#include "runtime/theme.h"
#include "runtime/ui/accessibility.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/form_preferences_ui.h"
#include "runtime/ui/test_seam.h"
#include "runtime/ui/theme_ui.h"
#include "scrutor/ad_load.h"
#include "scrutor/ui/atf_gun_log_browser.h"
#include "scrutor/ui/atf_gun_log_browser_view.h"
#include "scrutor/ui/gun_log_editor_edit_browse.h"
#include "scrutor/ui/gun_log_editor_edit_history.h"
#include "tests/scrutor/store_fixture.h"
#include "tests/support/accessibility_walk.h"
#include "tests/support/legibility.h"
#include "tests/support/shown_texts.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <functional>

using namespace scrutor;
namespace seam = runtime_ui::test_seam;

namespace {

class RecordViewScreens : public ::testing::Test {
protected:
    void SetUp() override {
        seam::reset();
        runtime_ui::install_accessibility(); // as the examiner station's main does
        runtime::set_theme_colors(QStringLiteral("Office Aqua"));
        QString log_text;
        QTextStream log(&log_text);
        ASSERT_TRUE(ffl::seed_demo_store(folder.db(), folder.path(), log, QDate(2026, 12, 1)))
            << log_text.toStdString();
        runtime_ui::set_form_preferences_store(
            std::make_shared<runtime::FormPreferences>(folder.db(), QStringLiteral("TESTPC")));
    }
    void TearDown() override {
        runtime_ui::set_form_preferences_store(nullptr);
        seam::reset();
        runtime::set_theme_colors(runtime::classic_theme);
    }

    // The window is rendered on every run, so the check for an empty picture does not depend on
    // SCREENSHOT_DIR; only the writing does.
    static void screenshot(QDialog* screen, const QString& file) {
        const QImage picture = screen->grab().toImage();
        EXPECT_FALSE(picture.isNull());
        const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            picture.save(dir + u'/' + file);
        }
    }
    // Call it while the window is open: the last check tells a refused reject() from a closed
    // window by its visibility. The record view and both histories go through it, the browser does
    // not.
    static void expect_window_rules(QDialog* screen) {
        const Qt::WindowFlags flags = screen->windowFlags();
        EXPECT_TRUE(screen->isModal());
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        screen->reject(); // Escape: the window is left only through its own button
        EXPECT_TRUE(screen->isVisible());
    }
    // The check is not fatal and a missing widget still comes back as null, so a caller that must
    // stop there asserts the pointer itself.
    template <class W> static W* child(QDialog* screen, const char* name) {
        W* w = screen->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // A demo firearm sold on a Tavix form, with saved edits and the most checks.
    qint64 demo_item() {
        // Requiring a row in gun_edits gives the edit history something to show, and sorting by
        // the count in tavix_guns puts the firearm with the longest checks list first. The item
        // number breaks ties, so the same store always gives the same firearm.
        auto q = folder.db().exec(QStringLiteral(
            "SELECT g.\"item\" FROM \"invt_guns\" g JOIN \"tavix_forms\" f"
            " ON f.\"tavix_num\" = g.\"tavix_num\" WHERE g.\"tavix_num\" > 0 AND f.\"estatus\" = 5"
            " AND g.\"item\" IN (SELECT \"item\" FROM \"gun_edits\")"
            " ORDER BY (SELECT COUNT(*) FROM \"tavix_guns\" t WHERE t.\"item\" = g.\"item\") DESC,"
            " g.\"item\""));
        // 0 stands for a failed query as well as for no such firearm; the test stops on it.
        return q && q->next() ? q->value(0).toLongLong() : 0;
    }

    // Opens the record view of the item as it is in the store now, runs `check` on it and
    // leaves it through "Exit".
    void view_item(qint64 item, const std::function<void(QDialog*)>& check) {
        const AdBook book = load_ad_item(folder.db(), item, AdSettings());
        ASSERT_EQ(book.size(), 1u);
        GunRecordView logic(folder.db(), folder.path(), AdSettings(), book.row(0));
        runtime_ui::BoxDialogs boxes;
        scrutor::ui::AtfGunLogBrowserView view(logic, folder.db(), {&boxes, {}}, nullptr);
        bool seen = false;
        seam::queue_action(record_view_name, [&](QDialog* screen) {
            seen = true;
            check(screen);
            child<QPushButton>(screen, "cmd_exit")->click();
        });
        view.run(nullptr);
        EXPECT_TRUE(seen);
    }
    // A history's list hides no value: as it opens, each column fits its values; dragged narrow,
    // a cut value is read whole as the cell's tip.
    static void expect_whole_cells(QTableView* list) {
        int cut = 0;
        for (const std::string& fault : testing_support::cut_cell_faults(list, &cut)) {
            ADD_FAILURE() << "as it opens: " << fault;
        }
        EXPECT_EQ(cut, 0) << list->objectName().toStdString();
        const testing_support::NarrowedColumns narrowed(list, 24);
        for (const std::string& fault : testing_support::cut_cell_faults(list, &cut)) {
            ADD_FAILURE() << "narrowed: " << fault;
        }
        EXPECT_GT(cut, 0) << list->objectName().toStdString();
    }
    // Every value, list and caption the view shows.
    static std::vector<QWidget*> shown_values(QDialog* screen) {
        std::vector<QWidget*> out;
        for (QWidget* w : screen->findChildren<QWidget*>()) {
            const bool value = qobject_cast<QLineEdit*>(w) != nullptr ||
                               qobject_cast<QPlainTextEdit*>(w) != nullptr ||
                               qobject_cast<QComboBox*>(w) != nullptr ||
                               qobject_cast<QLabel*>(w) != nullptr;
            if (value && w->isVisible() && qobject_cast<QComboBox*>(w->parentWidget()) == nullptr) {
                out.push_back(w);
            }
        }
        return out;
    }
    static QString text_of(const QWidget* w) {
        if (const auto* box = qobject_cast<const QLineEdit*>(w)) {
            return box->text();
        }
        if (const auto* block = qobject_cast<const QPlainTextEdit*>(w)) {
            return block->toPlainText();
        }
        if (const auto* list = qobject_cast<const QComboBox*>(w)) {
            return list->currentText();
        }
        return qobject_cast<const QLabel*>(w)->text();
    }
    // What the view cuts: a value its box does not show whole, or a box outside what the window
    // shows or can scroll to.
    static std::vector<std::string> cut_values(QDialog* screen) {
        std::vector<std::string> faults;
        for (QWidget* w : shown_values(screen)) {
            const std::string name = w->objectName().toStdString();
            if (const std::string cut = testing_support::value_cut(w); !cut.empty()) {
                faults.push_back(name + " cuts \"" + text_of(w).toStdString() + "\": " + cut);
            }
            // Within the window, or within what it scrolls to.
            QScrollArea* area = nullptr;
            for (QWidget* p = w->parentWidget(); p != nullptr && area == nullptr;
                 p = p->parentWidget()) {
                area = qobject_cast<QScrollArea*>(p);
            }
            const QRect on_screen(w->mapTo(screen, QPoint(0, 0)), w->size());
            const QRect reach =
                area == nullptr
                    ? screen->rect()
                    : QRect(0, 0,
                            area->viewport()->width() + area->horizontalScrollBar()->maximum(),
                            area->viewport()->height() + area->verticalScrollBar()->maximum());
            const QRect placed = area == nullptr
                                     ? on_screen
                                     : QRect(w->mapTo(area->widget(), QPoint(0, 0)), w->size());
            if (placed.right() > reach.right()) {
                faults.push_back(name + " runs off the window's side");
            }
            if (placed.bottom() > reach.bottom()) {
                faults.push_back(name + " runs off the window's foot");
            }
        }
        return faults;
    }
    // Every text field of the firearm, its acquisition and the buyer's form it shows, filled to
    // the most characters the store's field holds with `fill` over and over.
    void fill_to_full_width(qint64 item, const QString& fill) {
        const auto full = [&fill](int width) {
            QString v;
            while (v.size() < width) {
                v += fill;
            }
            v.truncate(width);
            if (v.endsWith(u' ')) {
                v.back() = u'X';
            }
            return v;
        };
        const auto update = [&](const char16_t* table, const QStringList& fields, const char* key,
                                qint64 value) {
            for (const QString& field : fields) {
                const store::Field* f = store::table(table).field(field);
                ASSERT_NE(f, nullptr) << field.toStdString();
                ASSERT_TRUE(folder.db().exec(
                    QStringLiteral("UPDATE \"%1\" SET \"%2\" = ? WHERE \"%3\" = ?")
                        .arg(QString::fromUtf16(table), field, QString::fromLatin1(key)),
                    {full(f->width), value}))
                    << field.toStdString();
            }
        };
        QStringList gun_texts;
        for (const store::Field& f : store::table(u"invt_guns").fields) {
            if (f.type == store::FieldType::text) {
                gun_texts << f.name;
            }
        }
        update(u"invt_guns", gun_texts, "item", item);
        // The item is in stock or, once sold, in the history.
        update(u"invt", {QStringLiteral("desc")}, "item", item);
        update(u"invt_history", {QStringLiteral("desc")}, "item", item);
        auto q = folder.db().exec(
            QStringLiteral("SELECT \"tavix_num\" FROM \"invt_guns\" WHERE \"item\" = ?"), {item});
        ASSERT_TRUE(q && q->next());
        update(u"tavix_forms",
               {QStringLiteral("ss"), QStringLiteral("e9_frst"), QStringLiteral("e9_mid"),
                QStringLiteral("e9_last"), QStringLiteral("e10_add1"), QStringLiteral("e10_cit1"),
                QStringLiteral("e10_sta1"), QStringLiteral("e10_zip1"), QStringLiteral("e26a_type"),
                QStringLiteral("e26a_num"), QStringLiteral("e26a_ia")},
               "tavix_num", q->value(0).toLongLong());
    }

    testing_support::DataFolder folder{store::Engine::sqlite};
};

TEST_F(RecordViewScreens, OpensFromTheBrowserOnTheDemoStoreWithBothHistoriesAndChangesNothing) {
    const qint64 item = demo_item();
    ASSERT_NE(item, 0);
    // A check logged outside Tavix under a transaction code of the most characters it takes.
    ASSERT_TRUE(folder.db().exec(
        QStringLiteral("INSERT INTO \"incklog\" (\"item\", \"date\", \"time\", \"user\","
                       " \"fee\", \"approval\", \"decline\", \"origtype\")"
                       " VALUES (?, '2025-06-20', '14:05:00', 'SARAH', 0, ?, 0, 'B')"),
        {item, QStringLiteral("NICS-2025-0620-WX981")}));
    const auto before = scrutor_tests::snapshot(folder.db(), {QStringLiteral("form_preferences")});

    QString edit_changes;
    int check_rows = -1;
    QStringList shown_checks;
    seam::queue_action(edit_history_name, [&](QDialog* screen) {
        expect_window_rules(screen);
        EXPECT_EQ(screen->windowTitle(), edit_history_caption);
        EXPECT_TRUE(testing_support::eaten_ampersands(screen).empty())
            << testing_support::joined(testing_support::eaten_ampersands(screen));
        auto* list = child<QTableView>(screen, "grid_edits");
        auto* changes = child<QPlainTextEdit>(screen, "txt_changes");
        ASSERT_TRUE(list && changes);
        QAbstractItemModelTester tester(list->model());
        ASSERT_GT(list->model()->rowCount(), 0);
        EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Date"));
        list->setFocus();
        list->setCurrentIndex(list->model()->index(list->model()->rowCount() - 1, 1));
        edit_changes = changes->toPlainText();
        screenshot(screen, QStringLiteral("record_view_edit_history.png"));
        expect_whole_cells(list);
        child<QPushButton>(screen, "cmd_return")->click();
    });
    seam::queue_action(nics_history_name, [&](QDialog* screen) {
        expect_window_rules(screen);
        EXPECT_EQ(screen->windowTitle(), nics_history_caption);
        EXPECT_TRUE(testing_support::eaten_ampersands(screen).empty())
            << testing_support::joined(testing_support::eaten_ampersands(screen));
        auto* list = child<QTableView>(screen, "grid_checks");
        ASSERT_TRUE(list);
        QAbstractItemModelTester tester(list->model());
        check_rows = list->model()->rowCount();
        EXPECT_EQ(list->currentIndex().row(), 0);
        EXPECT_EQ(list->model()->headerData(5, Qt::Horizontal).toString(),
                  QStringLiteral("Status"));
        for (int r = 0; r < check_rows; ++r) {
            for (int c = 0; c < list->model()->columnCount(); ++c) {
                shown_checks << list->model()->index(r, c).data().toString();
            }
        }
        screenshot(screen, QStringLiteral("record_view_nics_checks.png"));
        expect_whole_cells(list);
        child<QPushButton>(screen, "cmd_return")->click();
    });
    seam::queue_action(record_view_name, [&](QDialog* screen) {
        expect_window_rules(screen);
        EXPECT_EQ(screen->windowTitle(), record_view_caption);
        EXPECT_TRUE(testing_support::eaten_ampersands(screen).empty())
            << testing_support::joined(testing_support::eaten_ampersands(screen));
        EXPECT_LE(screen->width(), 1024);
        EXPECT_LE(screen->height(), 768);
        auto* number = child<QLabel>(screen, "lbl_gun4473");
        EXPECT_EQ(number->text(), QStringLiteral("Tavix #"));
        EXPECT_TRUE(child<QWidget>(screen, "txt_issuer")->isVisible());
        EXPECT_FALSE(child<QWidget>(screen, "txt_gundlnsta")->isVisible());
        EXPECT_FALSE(child<QComboBox>(screen, "cmb_guntype")->isEnabled());
        EXPECT_EQ(text_of(child<QWidget>(screen, "txt_item")), QString::number(item));
        screenshot(screen, QStringLiteral("record_view.png"));
        // Read by a screen reader: every box by its caption and group, none by its value.
        for (const std::string& fault :
             testing_support::reader_faults(testing_support::reachable(screen))) {
            ADD_FAILURE() << "record view: " << fault;
        }
        // Every value is read whole, and the locked drop-downs at full contrast.
        for (const std::string& fault : cut_values(screen)) {
            ADD_FAILURE() << fault;
        }
        double least = 100;
        for (const QString& theme : runtime::mtheme_list()) {
            runtime::set_theme_colors(theme);
            runtime_ui::apply_theme(screen);
            for (QComboBox* list : screen->findChildren<QComboBox*>()) {
                ASSERT_FALSE(list->isEnabled());
                if (list->currentText().isEmpty()) {
                    continue;
                }
                const double c = testing_support::drawn_contrast(
                    list->grab().toImage(),
                    QRect(4, 4, std::min(list->width() - 8, 80), list->height() - 8));
                least = std::min(least, c);
                EXPECT_GE(c, 4.5) << theme.toStdString() << ": "
                                  << list->objectName().toStdString();
            }
        }
        runtime::set_theme_colors(QStringLiteral("Office Aqua"));
        runtime_ui::apply_theme(screen);
        std::printf("measured: record view drop-downs drawn at %.2f:1 or more in every theme\n",
                    least);
        EXPECT_EQ(child<QWidget>(screen, "txt_gunamid")->accessibleName(),
                  QStringLiteral("Acquisition, Name, middle"));
        EXPECT_EQ(child<QWidget>(screen, "txt_guncsz")->accessibleName(),
                  QStringLiteral("Disposition, C/S/Zip"));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(child<QComboBox>(screen, "cmb_guntype"))
                      ->text(QAccessible::Name),
                  QStringLiteral("Firearm, Type"));
        auto* edits = child<QPushButton>(screen, "cmd_edit_history");
        auto* checks = child<QPushButton>(screen, "cmd_nics_checks");
        ASSERT_TRUE(edits && checks);
        ASSERT_TRUE(edits->isEnabled());
        ASSERT_TRUE(checks->isEnabled());
        edits->click();
        EXPECT_TRUE(screen->isVisible()); // back again after the history
        checks->click();
        EXPECT_TRUE(screen->isVisible());
        child<QPushButton>(screen, "cmd_exit")->click();
    });

    bool viewed = false;
    seam::queue_action(scrutor::ui::browser_name, [&](QDialog* screen) {
        for (const std::string& fault :
             testing_support::reader_faults(testing_support::reachable(screen))) {
            ADD_FAILURE() << "A & D browser: " << fault;
        }
        // The examiner looks the firearm up by its item number and views its record.
        child<QRadioButton>(screen, "opt_num_type_item")->click();
        auto* number = child<QLineEdit>(screen, "txt_num");
        number->setFocus();
        QTest::keyClicks(number, QString::number(item));
        QTest::keyClick(number, Qt::Key_Return);
        auto* grid = child<QTableView>(screen, "grid_invt");
        ASSERT_EQ(grid->model()->rowCount(), 1);
        grid->setCurrentIndex(grid->model()->index(0, 0));
        child<QPushButton>(screen, "cmd_view_record")->click();
        viewed = true;
        EXPECT_TRUE(screen->isVisible()); // back in the browser after "Exit"
        child<QPushButton>(screen, "cmd_exit")->click();
    });

    scrutor::ui::AdBrowserServices services;
    services.db = &folder.db();
    services.data_dir = folder.path();
    services.record_view = scrutor::ui::record_view_opener(folder.db(), folder.path(), {});
    scrutor::ui::atf_gun_log_browser(services, nullptr);
    EXPECT_TRUE(viewed);

    ASSERT_EQ(seam::shown().size(), 4u);
    EXPECT_EQ(seam::shown()[0].screen, scrutor::ui::browser_name);
    EXPECT_EQ(seam::shown()[1].screen, record_view_name);
    EXPECT_FALSE(seam::shown()[1].caller_visible); // the browser steps aside for the view
    EXPECT_EQ(seam::shown()[2].screen, edit_history_name);
    EXPECT_FALSE(seam::shown()[2].caller_visible); // the view steps aside for its histories
    EXPECT_EQ(seam::shown()[3].screen, nics_history_name);
    EXPECT_FALSE(seam::shown()[3].caller_visible);
    EXPECT_TRUE(seam::unanswered().empty());

    const GunEditHistory edits(folder.db(), item);
    EXPECT_EQ(edit_changes, edits.rows().back().changes);
    const GunNicsHistory checks(folder.db(), item);
    EXPECT_GE(check_rows, 2); // the sale and an earlier stop or denial of the same firearm
    QStringList expected_checks;
    for (size_t r = 0; r < checks.rows().size(); ++r) {
        for (int c = 0; c < GunNicsHistory::headers().size(); ++c) {
            expected_checks << checks.cell(r, c);
        }
    }
    EXPECT_EQ(shown_checks, expected_checks);
    EXPECT_TRUE(expected_checks.contains(QStringLiteral("NICS Proceed")));

    EXPECT_EQ(scrutor_tests::snapshot(folder.db(), {QStringLiteral("form_preferences")}), before);
    // Each window remembers its size and place on this computer.
    for (const QString& name : {record_view_name, edit_history_name, nics_history_name}) {
        EXPECT_EQ(folder.db().count(store::table(u"form_preferences"),
                                    QStringLiteral("\"formname\" = ?"),
                                    {runtime::formname_of(name)}),
                  1)
            << name.toStdString();
    }
}

// A long business name, address and place of acquisition show whole in the record view, which
// stays within a 1024x768 display.
TEST_F(RecordViewScreens, LongValuesShowWhole) {
    const qint64 item = demo_item();
    ASSERT_NE(item, 0);
    const QString business = QStringLiteral("TRI-STATE WHOLESALE DISTRIBUTORS LLC");
    ASSERT_TRUE(folder.db().exec(
        QStringLiteral("UPDATE \"invt_guns\" SET \"gunafirst\" = '', \"gunalast\" = ?,"
                       " \"gunaadd\" = ?, \"gunacsz\" = ? WHERE \"item\" = ?"),
        {business, QStringLiteral("12345 Industrial Park Boulevard Suite 400"),
         QStringLiteral("NORTH LITTLE ROCK AR 72114-1234"), item}));
    view_item(item, [&](QDialog* screen) {
        EXPECT_LE(screen->width(), 1024);
        auto* name = child<QWidget>(screen, "txt_gunalast");
        EXPECT_EQ(text_of(name), business);
        for (const std::string& fault : cut_values(screen)) {
            ADD_FAILURE() << fault;
        }
        std::printf("measured: \"%s\" is %d px wide, its box %dx%d px\n",
                    business.toStdString().c_str(), name->fontMetrics().horizontalAdvance(business),
                    name->width(), name->height());
        screenshot(screen, QStringLiteral("record_view_long_values.png"));
    });
}

// Every text the record can hold, each at the most characters its field takes, is shown whole
// and legible: as words of capitals, and as one unbroken run of the widest capital; in the
// window at its designed size, made larger and made smaller.
TEST_F(RecordViewScreens, EveryFieldAtItsFullWidthShowsWholeAtEverySize) {
    const qint64 item = demo_item();
    ASSERT_NE(item, 0);
    for (const QString& fill :
         {QStringLiteral("MOUNTAIN SPORTING GOODS WHOLESALE "), QStringLiteral("W")}) {
        SCOPED_TRACE(fill.toStdString());
        fill_to_full_width(item, fill);
        // Opened as for the first time: once it has been closed, its saved place holds it at
        // its designed size or larger, and the smaller size is not reached.
        ASSERT_TRUE(folder.db().exec(QStringLiteral("DELETE FROM \"form_preferences\"")));
        view_item(item, [&](QDialog* screen) {
            const QSize designed = screen->size();
            EXPECT_LE(designed.width(), 1024);
            EXPECT_LE(designed.height(), 768);
            // The value is the record's, whole: the box shows it, not a shortened copy.
            EXPECT_EQ(text_of(child<QWidget>(screen, "txt_gunnote")).size(), 120);
            EXPECT_EQ(text_of(child<QWidget>(screen, "txt_desc")).size(), 60);
            for (const QSize size : {designed, designed * 3 / 2, designed * 4 / 5, designed}) {
                screen->resize(size);
                QApplication::processEvents();
                SCOPED_TRACE(std::to_string(screen->width()) + "x" +
                             std::to_string(screen->height()));
                const std::vector<std::string> faults = cut_values(screen);
                for (const std::string& fault : faults) {
                    ADD_FAILURE() << fault;
                }
                const auto* area = screen->findChild<QScrollArea*>();
                std::printf("measured: asked %dx%d, shown %dx%d, panels scroll %d px sideways and "
                            "%d px down, %zu values cut\n",
                            size.width(), size.height(), screen->width(), screen->height(),
                            area ? area->horizontalScrollBar()->maximum() : -1,
                            area ? area->verticalScrollBar()->maximum() : -1, faults.size());
            }
            // Read by a screen reader as a value to read, not one to edit.
            const QAccessible::State state =
                QAccessible::queryAccessibleInterface(child<QWidget>(screen, "txt_gunnote"))
                    ->state();
            EXPECT_TRUE(state.readOnly);
            EXPECT_FALSE(state.editable);
            if (auto* area = screen->findChild<QScrollArea*>()) {
                std::printf("measured: at %dx%d the panels need %d px of a %d px view\n",
                            screen->width(), screen->height(), area->widget()->height(),
                            area->viewport()->height());
            }
            // Read-only, not faded: every value at 4.5:1 or more in every theme.
            double least = 100;
            for (const QString& theme : runtime::mtheme_list()) {
                runtime::set_theme_colors(theme);
                runtime_ui::apply_theme(screen);
                for (QWidget* w : shown_values(screen)) {
                    if (qobject_cast<QLabel*>(w) != nullptr || text_of(w).isEmpty()) {
                        continue;
                    }
                    const double c = testing_support::drawn_contrast(
                        w->grab().toImage(),
                        QRect(4, 4, std::min(w->width() - 8, 80), w->height() - 8));
                    least = std::min(least, c);
                    EXPECT_GE(c, 4.5)
                        << theme.toStdString() << ": " << w->objectName().toStdString();
                }
            }
            runtime::set_theme_colors(QStringLiteral("Office Aqua"));
            runtime_ui::apply_theme(screen);
            std::printf("measured: full-width values (\"%s\") drawn at %.2f:1 or more\n",
                        fill.toStdString().c_str(), least);
            if (fill.size() > 1) {
                screenshot(screen, QStringLiteral("record_view_full_width.png"));
            }
        });
    }
}

} // namespace

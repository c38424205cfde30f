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
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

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

    static void screenshot(QDialog* screen, const QString& file) {
        const QImage picture = screen->grab().toImage();
        EXPECT_FALSE(picture.isNull());
        const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            picture.save(dir + u'/' + file);
        }
    }
    static void expect_window_rules(QDialog* screen) {
        const Qt::WindowFlags flags = screen->windowFlags();
        EXPECT_TRUE(screen->isModal());
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        screen->reject(); // Escape: the window is left only through its own button
        EXPECT_TRUE(screen->isVisible());
    }
    template <class W> static W* child(QDialog* screen, const char* name) {
        W* w = screen->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // A demo firearm sold on a Tavix form, with saved edits and the most checks.
    qint64 demo_item() {
        auto q = folder.db().exec(QStringLiteral(
            "SELECT g.\"item\" FROM \"invt_guns\" g JOIN \"tavix_forms\" f"
            " ON f.\"tavix_num\" = g.\"tavix_num\" WHERE g.\"tavix_num\" > 0 AND f.\"estatus\" = 5"
            " AND g.\"item\" IN (SELECT \"item\" FROM \"gun_edits\")"
            " ORDER BY (SELECT COUNT(*) FROM \"tavix_guns\" t WHERE t.\"item\" = g.\"item\") DESC,"
            " g.\"item\""));
        return q && q->next() ? q->value(0).toLongLong() : 0;
    }

    testing_support::DataFolder folder{store::Engine::sqlite};
};

TEST_F(RecordViewScreens, OpensFromTheBrowserOnTheDemoStoreWithBothHistoriesAndChangesNothing) {
    const qint64 item = demo_item();
    ASSERT_NE(item, 0);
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
        EXPECT_TRUE(child<QLineEdit>(screen, "txt_issuer")->isVisible());
        EXPECT_FALSE(child<QLineEdit>(screen, "txt_gundlnsta")->isVisible());
        EXPECT_FALSE(child<QComboBox>(screen, "cmb_guntype")->isEnabled());
        EXPECT_EQ(child<QLineEdit>(screen, "txt_item")->text(), QString::number(item));
        screenshot(screen, QStringLiteral("record_view.png"));
        // Read by a screen reader: every box by its caption and group, none by its value.
        for (const std::string& fault :
             testing_support::reader_faults(testing_support::reachable(screen))) {
            ADD_FAILURE() << "record view: " << fault;
        }
        // Every value is read whole, and the locked drop-downs at full contrast.
        for (QLineEdit* box : screen->findChildren<QLineEdit*>()) {
            if (box->isVisible() && !box->text().isEmpty() &&
                qobject_cast<QComboBox*>(box->parentWidget()) == nullptr) {
                EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->text()) + 8)
                    << box->objectName().toStdString() << " cuts " << box->text().toStdString();
            }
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
        EXPECT_EQ(child<QLineEdit>(screen, "txt_gunamid")->accessibleName(),
                  QStringLiteral("Acquisition, Name, middle"));
        EXPECT_EQ(child<QLineEdit>(screen, "txt_guncsz")->accessibleName(),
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
    const AdBook book = load_ad_item(folder.db(), item, AdSettings());
    ASSERT_EQ(book.size(), 1u);
    GunRecordView logic(folder.db(), folder.path(), AdSettings(), book.row(0));
    runtime_ui::BoxDialogs boxes;
    scrutor::ui::AtfGunLogBrowserView view(logic, folder.db(), {&boxes, {}}, nullptr);
    bool seen = false;
    seam::queue_action(record_view_name, [&](QDialog* screen) {
        seen = true;
        EXPECT_LE(screen->width(), 1024);
        EXPECT_EQ(child<QLineEdit>(screen, "txt_gunalast")->text(), business);
        for (QLineEdit* box : screen->findChildren<QLineEdit*>()) {
            if (!box->isVisible() || box->text().isEmpty() ||
                qobject_cast<QComboBox*>(box->parentWidget()) != nullptr) {
                continue;
            }
            const int needed = box->fontMetrics().horizontalAdvance(box->text()) + 8;
            EXPECT_GE(box->width(), needed)
                << box->objectName().toStdString() << " cuts " << box->text().toStdString();
            EXPECT_LE(box->mapTo(screen, QPoint(box->width(), 0)).x(), screen->width())
                << box->objectName().toStdString() << " runs off the window";
            if (box->objectName() == u"txt_gunalast") {
                std::printf("measured: \"%s\" needs %d px, its box %d px\n",
                            box->text().toStdString().c_str(), needed, box->width());
            }
        }
        screenshot(screen, QStringLiteral("record_view_long_values.png"));
        child<QPushButton>(screen, "cmd_exit")->click();
    });
    view.run(nullptr);
    EXPECT_TRUE(seen);
}

} // namespace

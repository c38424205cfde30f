/*
 * Opens, moves and closes screens over a data folder's form_preferences table, then reads the
 * record or opens the screen again to see what was remembered. on_computer comes first in each
 * test: it installs the store, tied to one machine name, that loading and saving go through until
 * TearDown removes it. A screen is loaded after it has its name and designed size and before it is
 * shown, and saved before it is closed. The message box does its own loading and saving, so the
 * later tests only call it and look at it from a queued action.
 */
#include "runtime/form_preferences.h"
#include "runtime/ui/box_screen.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/form_preferences_ui.h"
#include "runtime/ui/test_seam.h"
#include "runtime/ui/touch_presentation.h"
#include "tests/support/data_folder.h"

#include <QDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The size a screen has before its preferences are applied. It is recorded as owidth and oheight
// and also serves as the smallest size the user can give the screen.
const QSize designed(400, 300);

class FormPreferencesTest : public ::testing::TestWithParam<store::Engine> {
protected:
    // The store was built on this fixture's database, so it is taken out before the folder is
    // destroyed.
    void TearDown() override { runtime_ui::set_form_preferences_store(nullptr); }

    // A second call within a test stands for another computer working on the same database.
    void on_computer(const QString& machine) {
        runtime_ui::set_form_preferences_store(
            std::make_shared<runtime::FormPreferences>(folder.db(), machine));
    }

    // A screen as each screen of the product opens: designed size, then its preferences.
    std::unique_ptr<QDialog> open_screen() {
        auto screen = std::make_unique<QDialog>();
        // The object name is the key of the record, stored in capitals: frm_test_screen becomes
        // FRM_TEST_SCREEN.
        screen->setObjectName(QStringLiteral("frm_test_screen"));
        // Must come before loading, which takes the size it finds as the designed one.
        screen->resize(designed);
        runtime_ui::load_form_preferences(screen.get());
        screen->show();
        return screen;
    }

    // Saves first, while the window still has its state on screen. The dialog is owned here and
    // destroyed on return, so reopening always starts from a new one.
    void close_screen(std::unique_ptr<QDialog> screen) {
        runtime_ui::save_form_preferences(screen.get());
        screen->close();
    }

    std::optional<store::Record> stored(const QString& machine) {
        return folder.db().select_first(store::table(u"form_preferences"),
                                        QStringLiteral("formname = ? AND machine = ?"),
                                        {QStringLiteral("FRM_TEST_SCREEN"), machine});
    }

    testing_support::DataFolder folder{GetParam()};
};

TEST_P(FormPreferencesTest, reopens_at_its_saved_place_on_the_same_computer_only) {
    // Given in small letters but looked up below as COUNTER1: the machine name is stored in
    // capitals too.
    on_computer(QStringLiteral("counter1"));
    auto first = open_screen();
    EXPECT_EQ(first->size(), designed);
    first->resize(520, 410);
    first->move(33, 44);
    close_screen(std::move(first));

    const std::optional<store::Record> record = stored(QStringLiteral("COUNTER1"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->integer(u"width"), 520);
    EXPECT_EQ(record->integer(u"windowstat"), runtime::window_normal);

    auto again = open_screen();
    EXPECT_EQ(again->size(), QSize(520, 410));
    EXPECT_EQ(again->pos(), QPoint(33, 44));
    // The minimum stays at the designed 400 x 300 and does not grow to the saved 520 x 410, so the
    // user can still make the screen smaller again.
    EXPECT_EQ(again->minimumSize(), designed);
    close_screen(std::move(again));
    // The second run closed at 520 x 410, yet the designed width on record is still 400.
    EXPECT_EQ(stored(QStringLiteral("COUNTER1"))->integer(u"owidth"), designed.width());

    // The record for COUNTER1 still exists; another machine name simply does not find it and gets
    // the designed size.
    on_computer(QStringLiteral("COUNTER2"));
    auto elsewhere = open_screen();
    EXPECT_EQ(elsewhere->size(), designed);
}

TEST_P(FormPreferencesTest, closed_maximised_reopens_maximised_and_restores_to_designed_size) {
    on_computer(QStringLiteral("COUNTER1"));
    auto first = open_screen();
    // Gives the normal state a place of its own, so the checks below can tell it from the
    // maximised one.
    first->move(60, 70);
    close_screen(std::move(first));
    auto second = open_screen();
    second->showMaximized();
    close_screen(std::move(second));

    const std::optional<store::Record> record = stored(QStringLiteral("COUNTER1"));
    ASSERT_TRUE(record);
    // The state says maximised while place and size remain those of the normal window. Were the
    // full-screen size saved, restoring the window would leave it as large as the screen.
    EXPECT_EQ(record->integer(u"windowstat"), runtime::window_maximised);
    EXPECT_EQ(record->integer(u"width"), designed.width());
    EXPECT_EQ(record->integer(u"height"), designed.height());
    EXPECT_EQ(record->integer(u"left"), 60);

    auto third = open_screen();
    EXPECT_TRUE(third->isMaximized());
}

TEST_P(FormPreferencesTest, a_window_off_the_left_edge_comes_back_and_cannot_shrink_below_design) {
    on_computer(QStringLiteral("COUNTER1"));
    // Opening and closing once creates the record that the update then changes.
    close_screen(open_screen());
    folder.db().update(store::table(u"form_preferences"),
                       {{QStringLiteral("left"), -250},
                        {QStringLiteral("top"), -20},
                        {QStringLiteral("width"), 200}},
                       QStringLiteral("formname = ?"), {QStringLiteral("FRM_TEST_SCREEN")});
    auto screen = open_screen();
    // Only the left edge is brought back: -250 becomes 0, while the top stays at -20. The saved
    // width of 200 is raised to the designed 400.
    EXPECT_EQ(screen->pos(), QPoint(0, -20));
    EXPECT_EQ(screen->width(), designed.width());
    screen->resize(100, 100);
    EXPECT_EQ(screen->size(), designed);
}

TEST_P(FormPreferencesTest, the_first_record_carries_the_designed_size_even_when_maximised) {
    on_computer(QStringLiteral("COUNTER1"));
    auto first = open_screen();
    // Maximised before any record exists, so the designed size can only come from what was noted
    // on loading.
    first->showMaximized();
    close_screen(std::move(first));
    const std::optional<store::Record> record = stored(QStringLiteral("COUNTER1"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->integer(u"owidth"), designed.width());
    EXPECT_EQ(record->integer(u"oheight"), designed.height());
    // Restored from maximised, the screen gets its designed size, never 0 x 0.
    EXPECT_EQ(record->integer(u"width"), designed.width());
    EXPECT_EQ(record->integer(u"height"), designed.height());
}

TEST_P(FormPreferencesTest, a_screen_never_shown_nor_sized_is_designed_by_its_layout) {
    on_computer(QStringLiteral("COUNTER1"));
    QDialog screen;
    screen.setObjectName(QStringLiteral("frm_test_screen"));
    auto* layout = new QVBoxLayout(&screen);
    auto* content = new QWidget(&screen);
    content->setMinimumSize(300, 120);
    layout->addWidget(content);
    // Taken before loading, as the size the layout asks for: at least the content's 300 x 120 plus
    // margins.
    const QSize hint = screen.sizeHint();
    runtime_ui::load_form_preferences(&screen);
    runtime_ui::save_form_preferences(&screen);
    const std::optional<store::Record> record = stored(QStringLiteral("COUNTER1"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->integer(u"owidth"), hint.width());
    EXPECT_EQ(record->integer(u"oheight"), hint.height());
    // 640 x 480 is what Qt reports for a window that was neither sized nor shown, and it says
    // nothing about the design.
    EXPECT_NE(QSize(int(record->integer(u"owidth")), int(record->integer(u"oheight"))),
              QSize(640, 480));
}

TEST_P(FormPreferencesTest, a_widget_that_is_not_a_screen_is_left_alone) {
    on_computer(QStringLiteral("COUNTER1"));
    QDialog parent;
    // Has a parent and so is no window of its own. Its frm_ name alone must not earn it a record.
    auto* child = new QWidget(&parent);
    child->setObjectName(QStringLiteral("frm_child"));
    runtime_ui::save_form_preferences(child);
    EXPECT_EQ(folder.db().count(store::table(u"form_preferences")), 0);
}

TEST_P(FormPreferencesTest, the_boxes_remember_their_place_except_the_question_box) {
    namespace seam = runtime_ui::test_seam;
    on_computer(QStringLiteral("COUNTER1"));
    seam::reset();
    auto press_continue = [](QDialog* box) {
        qobject_cast<runtime_ui::BoxScreen*>(box)->press(QStringLiteral("Continue"));
    };
    seam::queue_action(runtime_ui::message_box_name, [&](QDialog* box) {
        // Nothing here calls save: message_box itself has to store this place when the box closes.
        box->move(70, 80);
        box->resize(500, 260);
        press_continue(box);
    });
    runtime_ui::message_box(QStringLiteral("one"));
    QRect second;
    seam::queue_action(runtime_ui::message_box_name, [&](QDialog* box) {
        // Read inside the action, since the box is there only while message_box is running.
        second = QRect(box->pos(), box->size());
        press_continue(box);
    });
    runtime_ui::message_box(QStringLiteral("two"));
    EXPECT_EQ(second, QRect(QPoint(70, 80), QSize(500, 260)));

    seam::queue_answer(runtime_ui::question_box_name, QStringLiteral("Yes"));
    EXPECT_TRUE(runtime_ui::response_box(QStringLiteral("three")));
    EXPECT_EQ(folder.db().count(store::table(u"form_preferences"), QStringLiteral("formname = ?"),
                                {QStringLiteral("FRM_QUESTION_BOX")}),
              0);
    seam::reset();
}

// The examiner's desk program leaves the touch presentation off and keeps its compact boxes; the
// customer station turns it on, and a box saved at its compact size before still opens no smaller
// than its touch size, at its saved place.
TEST_P(FormPreferencesTest, a_touch_sized_box_opens_no_smaller_than_its_touch_size) {
    namespace seam = runtime_ui::test_seam;
    on_computer(QStringLiteral("COUNTER1"));
    seam::reset();
    struct Seen {
        QRect place;
        int text_px = 0;
        // Starts larger than the buttons are expected to be, and boundedTo then shrinks it. Width
        // and height shrink separately, so the two may come from different buttons.
        QSize least_button{1000, 1000};
    };
    auto open = [](bool touch) {
        // Set before the box is created, so that the box is built in this presentation.
        runtime_ui::set_touch_presentation(touch);
        Seen seen;
        seam::queue_action(runtime_ui::message_box_name, [&](QDialog* box) {
            seen.place = QRect(box->pos(), box->size());
            seen.text_px = QFontInfo(box->findChild<QPlainTextEdit*>()->font()).pixelSize();
            for (QPushButton* b : box->findChildren<QPushButton*>()) {
                seen.least_button = seen.least_button.boundedTo(b->size());
            }
            // Moved only after its place was read: the desk run saves 70, 80, and the touch run
            // must open there.
            box->move(70, 80);
            qobject_cast<runtime_ui::BoxScreen*>(box)->press(QStringLiteral("Continue"));
        });
        runtime_ui::message_box(QStringLiteral("Saved."));
        return seen;
    };
    // The desk run has to come first, because its saved 460 x 220 is the compact size that the
    // touch run must not fall back to.
    const Seen desk = open(false);
    EXPECT_EQ(desk.place.size(), QSize(460, 220));
    EXPECT_LT(desk.least_button.height(), runtime_ui::touch_target_px);

    const Seen touch = open(true);
    // The setting holds for the whole process, so it is turned off as soon as the box has been
    // measured.
    runtime_ui::set_touch_presentation(false);
    EXPECT_EQ(touch.place.topLeft(), QPoint(70, 80));
    EXPECT_GT(touch.place.width(), 460);
    EXPECT_GT(touch.place.height(), 220);
    EXPECT_GE(touch.text_px, runtime_ui::touch_text_px);
    EXPECT_GT(touch.text_px, desk.text_px);
    EXPECT_GE(touch.least_button.width(), runtime_ui::touch_target_px);
    EXPECT_GE(touch.least_button.height(), runtime_ui::touch_target_px);
    seam::reset();
}

// A place saved near the screen's edge, for a smaller box, still opens the box wholly on the
// screen: a kiosk has no title bar to drag a box back by.
TEST_P(FormPreferencesTest, a_box_saved_near_the_edge_opens_wholly_on_the_screen) {
    namespace seam = runtime_ui::test_seam;
    on_computer(QStringLiteral("COUNTER1"));
    seam::reset();
    // The available area leaves out space the desktop keeps for itself, such as a task bar.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    auto open = [](bool touch, const std::optional<QPoint>& move_to) {
        runtime_ui::set_touch_presentation(touch);
        QRect place;
        seam::queue_action(runtime_ui::message_box_name, [&](QDialog* box) {
            // Records where the box opened, before any move, so the result shows what was restored
            // and not what this run saves.
            place = QRect(box->pos(), box->size());
            if (move_to) {
                box->move(*move_to);
            }
            qobject_cast<runtime_ui::BoxScreen*>(box)->press(QStringLiteral("Continue"));
        });
        runtime_ui::message_box(QStringLiteral("Saved."));
        runtime_ui::set_touch_presentation(false);
        return place;
    };
    // Puts the box's top left corner 100 left of and 50 above the bottom right corner of the area.
    // A box of 460 x 220 then reaches 359 pixels past the right edge and 169 past the bottom.
    open(false, area.bottomRight() - QPoint(100, 50));
    const QRect desk = open(false, std::nullopt);
    EXPECT_TRUE(area.contains(desk)) << desk.x() << "," << desk.y();
    EXPECT_EQ(desk.right(), area.right()); // kept as near its saved place as the screen allows
    // The touch box is larger than the desk box whose place it inherits, so it has to be shifted
    // further to fit.
    const QRect touch = open(true, std::nullopt);
    EXPECT_TRUE(area.contains(touch))
        << touch.x() << "," << touch.y() << " " << touch.width() << "x" << touch.height();
    seam::reset();
}

INSTANTIATE_TEST_SUITE_P(Engines, FormPreferencesTest,
                         ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName{});

} // namespace

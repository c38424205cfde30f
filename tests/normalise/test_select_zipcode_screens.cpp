// The two postal-code pickers: captions and columns, a read-only whole-row list, and every way of
// closing them (Enter, Escape, double-click) taking the highlighted row.
#include "runtime/ui/form_preferences_ui.h"
#include "runtime/ui/test_seam.h"
#include "runtime/ui/theme_ui.h"
#include "runtime/ui/touch_presentation.h"
#include "tavix/ui/select_zipcode.h"
#include "tavix/ui/select_zipcode_canada.h"
#include "tavix/ui/select_zipcode_picker.h"
#include "tests/normalise/print_qstring.h"
#include "tests/support/data_folder.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Opens the US and Canadian postal-code pickers on three sample places and checks what they show,
// how they close and which row index they hand back. Tests of appearance only build a screen and
// read its list model. Tests of closing put a script for the screen's object name in the test seam
// first and then open the picker, so the script must be queued before the call that opens it. The
// seam is shared by the whole program, so the fixture resets it before each test and expects
// nothing unanswered afterwards.
std::vector<store::Record> places(std::initializer_list<const char*> cities) {
    std::vector<store::Record> rows;
    for (const char* city : cities) {
        store::Record r(store::table(u"zipcode"));
        r.set(u"zipcode", QStringLiteral("12345"));
        r.set(u"city", QString::fromLatin1(city));
        r.set(u"state", QStringLiteral("NY"));
        r.set(u"county", QStringLiteral("Albany"));
        rows.push_back(r);
    }
    return rows;
}

// Reads the captions from the model, not from the header widget, so they come in model column
// order whatever the view does with its sections.
QStringList headers(const QTableView* list) {
    QStringList h;
    for (int c = 0; c < list->model()->columnCount(); ++c) {
        h << list->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    return h;
}

class PickerScreens : public ::testing::Test {
protected:
    void SetUp() override { runtime_ui::test_seam::reset(); }
    void TearDown() override { EXPECT_TRUE(runtime_ui::test_seam::unanswered().empty()); }
    // The order matters: the row numbers expected below are indexes into this list (Alpha 0, Mid
    // 1, Zeta 2). The places differ only in their city, so the city column is the one that tells
    // rows apart.
    const std::vector<store::Record> rows = places({"Alpha", "Mid", "Zeta"});
};

TEST_F(PickerScreens, UsPickerShowsTheZipcodeColumnsReadOnlyAndOnTop) {
    tavix::ui::SelectZipcodeScreen screen(rows);
    EXPECT_EQ(screen.objectName(), QStringLiteral("frm_select_zipcode"));
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("Select Location From Zipcode"));
    QTableView* list = screen.list();
    EXPECT_EQ(headers(list), (QStringList{QStringLiteral("Zipcode"), QStringLiteral("City"),
                                          QStringLiteral("State"), QStringLiteral("County")}));
    // Row 2, column 1 is the city of the third place, so this also shows that the records keep the
    // order they were given in.
    EXPECT_EQ(list->model()->index(2, 1).data().toString(), QStringLiteral("Zeta"));
    EXPECT_EQ(list->model()->index(0, 3).data().toString(), QStringLiteral("Albany"));
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    // The first row is current before any key is pressed; the closing test counts on this when one
    // Down takes it to row 1.
    EXPECT_EQ(screen.current_row(), 0);
    const Qt::WindowFlags flags = screen.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(screen.isModal());
    QAbstractItemModelTester tester(list->model());
}

TEST_F(PickerScreens, CanadianPickerShowsTheProvinceColumns) {
    tavix::ui::SelectZipcodeCanadaScreen screen(rows);
    EXPECT_EQ(screen.objectName(), QStringLiteral("frm_select_zipcode_canada"));
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("Select Location From Postal Code"));
    // Comparing whole lists also checks their length: the records carry a county, but this picker
    // must have no fourth column for it.
    EXPECT_EQ(headers(screen.list()),
              (QStringList{QStringLiteral("Postal Code"), QStringLiteral("City"),
                           QStringLiteral("Province")}));
}

TEST_F(PickerScreens, BothPickersShowTheirCaptionAsAHeadingInsideTheWindow) {
    tavix::ui::SelectZipcodeScreen us(rows);
    tavix::ui::SelectZipcodeCanadaScreen canada(rows);
    for (QDialog* screen : {static_cast<QDialog*>(&us), static_cast<QDialog*>(&canada)}) {
        const auto* heading = screen->findChild<QLabel*>(QStringLiteral("lbl_caption"));
        // A fatal check, because the lines after it dereference the pointer.
        ASSERT_NE(heading, nullptr) << screen->objectName().toStdString();
        EXPECT_EQ(heading->text(), screen->windowTitle());
        // The screens are never shown here, so isVisible() would be false for every child;
        // isHidden() is true only for a label that was itself hidden.
        EXPECT_FALSE(heading->isHidden());
    }
}

TEST_F(PickerScreens, EnterEscapeAndDoubleClickAllTakeTheHighlightedRow) {
    // One way of closing a picker: the input to give its list and the row index that choose() must
    // then return.
    struct Way {
        const char* name;
        std::function<void(QTableView*)> act;
        int row;
    };
    // The key is captured by value because the returned function runs long after this call has
    // ended. Moving to row 1 first tells the highlighted row apart from the starting row 0, so
    // Escape cannot pass by returning a default.
    const auto key = [](Qt::Key k) {
        // Down once: the highlight moves from the first place to the second.
        return [k](QTableView* list) {
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, k);
        };
    };
    const Way ways[] = {
        {"Enter", key(Qt::Key_Return), 1},
        {"keypad Enter", key(Qt::Key_Enter), 1},
        {"Escape", key(Qt::Key_Escape), 1},
        {"double-click on the third place",
         [](QTableView* list) {
             // visualRect() answers in viewport coordinates, so the clicks go to the viewport and
             // not to the list itself. No Down is pressed here: the result 2 can only come from
             // the click moving the highlight off row 0.
             const QPoint at = list->visualRect(list->model()->index(2, 1)).center();
             // The first click of a double-click is a press and release of its own.
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
         },
         2},
    };
    for (const Way& way : ways) {
        for (const bool canada : {false, true}) {
            const QString screen_name = canada ? QStringLiteral("frm_select_zipcode_canada")
                                               : QStringLiteral("frm_select_zipcode");
            bool closed_by_it = false;
            // The action captures locals of this pass by reference, which holds because choose()
            // runs it before the pass ends. Both pickers name their list grd_zipcode, so one
            // lookup serves both.
            runtime_ui::test_seam::queue_action(screen_name, [&](QDialog* screen) {
                way.act(screen->findChild<QTableView*>(QStringLiteral("grd_zipcode")));
                // Read inside the action, straight after the input, so it shows that the input
                // itself closed the screen and not something that ran later.
                closed_by_it = !screen->isVisible();
            });
            int row = -1;
            // Each pass builds a new picker, so the highlight starts at row 0 again and the
            // expected rows hold for every way.
            if (canada) {
                tavix::ui::SelectZipcodeCanadaScreen screen(rows);
                row = screen.choose(nullptr);
            } else {
                tavix::ui::SelectZipcodeScreen screen(rows);
                row = screen.choose(nullptr);
            }
            EXPECT_TRUE(closed_by_it) << way.name;
            EXPECT_EQ(row, way.row) << way.name << (canada ? " (Canada)" : "");
        }
    }
}

// At the touch station one tap on a place chooses it, and OK takes the highlighted one; the
// rows and the scroll bar are a finger's size.
TEST_F(PickerScreens, AtATouchScreenOneTapOrOkChooses) {
    runtime_ui::set_touch_presentation(true);
    struct Way {
        const char* name;
        std::function<void(QDialog*)> act;
        int row;
    };
    const Way ways[] = {
        {"one tap on the third place",
         [](QDialog* screen) {
             auto* list = screen->findChild<QTableView*>(QStringLiteral("grd_zipcode"));
             const QPoint at = list->visualRect(list->model()->index(2, 1)).center();
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
         },
         2},
        {"Down, then OK",
         [](QDialog* screen) {
             QTest::keyClick(screen->findChild<QTableView*>(QStringLiteral("grd_zipcode")),
                             Qt::Key_Down);
             auto* ok = screen->findChild<QPushButton*>(QStringLiteral("cmd_ok"));
             ASSERT_NE(ok, nullptr);
             EXPECT_GE(ok->height(), 44);
             ok->click();
         },
         1},
    };
    const std::vector<store::Record> many =
        places({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N"});
    for (const Way& way : ways) {
        bool closed_by_it = false;
        int row_px = 0, bar_px = 0;
        runtime_ui::test_seam::queue_action(QStringLiteral("frm_select_zipcode"), [&](QDialog* d) {
            auto* list = d->findChild<QTableView*>(QStringLiteral("grd_zipcode"));
            row_px = list->rowHeight(0);
            // The chosen row reads at arm's length.
            const QPalette& pal = list->palette();
            const double chosen = runtime_ui::contrast_ratio(pal.color(QPalette::HighlightedText),
                                                             pal.color(QPalette::Highlight));
            EXPECT_GE(chosen, 4.5);
            std::printf("measured: picker's chosen row %.2f:1\n", chosen);
            bar_px = list->verticalScrollBar()->sizeHint().width();
            way.act(d);
            closed_by_it = !d->isVisible();
        });
        tavix::ui::SelectZipcodeScreen screen(many);
        const int row = screen.choose(nullptr);
        EXPECT_TRUE(closed_by_it) << way.name;
        EXPECT_EQ(row, way.row) << way.name;
        EXPECT_GE(row_px, 44);
        EXPECT_GE(bar_px, 44);
        std::printf("measured: picker rows %d px high, scroll bar %d px wide\n", row_px, bar_px);
    }
    runtime_ui::set_touch_presentation(false);
}

TEST_F(PickerScreens, RestoresTheSizeAndPlaceItWasClosedWith) {
    testing_support::DataFolder folder(store::Engine::sqlite);
    // The preferences are built on this test's own database, so the folder has to outlive them;
    // the last line of the test takes them out again before the folder goes.
    runtime_ui::set_form_preferences_store(
        std::make_shared<runtime::FormPreferences>(folder.db(), QStringLiteral("pc1")));
    runtime_ui::test_seam::queue_action(QStringLiteral("frm_select_zipcode"), [](QDialog* screen) {
        screen->resize(700, 400);
        screen->move(40, 50);
        QTest::keyClick(screen, Qt::Key_Return);
    });
    {
        // The inner block destroys the first picker before the saved record is counted and the
        // second picker is built.
        tavix::ui::SelectZipcodeScreen screen(rows);
        screen.choose(nullptr);
    }
    EXPECT_EQ(folder.db().count(store::table(u"form_preferences")), 1);
    // This picker is never opened, so the size and place checked below must already be set when
    // its constructor returns.
    tavix::ui::SelectZipcodeScreen again(rows);
    EXPECT_EQ(again.size(), QSize(700, 400));
    EXPECT_EQ(again.pos(), QPoint(40, 50));
    runtime_ui::set_form_preferences_store(nullptr);
}

// The station's main screen is itself modal: stepping aside for the picker must not end it.
TEST_F(PickerScreens, ModalCallerIsHiddenWhileThePickerIsOpenAndKeepsRunning) {
    for (const bool canada : {false, true}) {
        const QString screen_name = canada ? QStringLiteral("frm_select_zipcode_canada")
                                           : QStringLiteral("frm_select_zipcode");
        // The seam is cleared for each pass as well, since the check at the end expects exactly
        // one shown screen for this pass.
        runtime_ui::test_seam::reset();
        // The scripted answer counts places from one and pick() returns an index from zero: "2"
        // gives row 1.
        runtime_ui::test_seam::queue_answer(screen_name, QStringLiteral("2"));
        QDialog caller;
        int row = -1;
        bool visible_after = false;
        // A zero timer fires only once an event loop runs, so the picker opens from inside the
        // caller's exec().
        QTimer::singleShot(0, &caller, [&] {
            tavix::ui::ScreenPostalPicker picker(&caller);
            row = picker.pick(rows, canada);
            // Only a caller whose own loop is still running sees this.
            QTimer::singleShot(0, &caller, [&] {
                visible_after = caller.isVisible();
                caller.done(42);
            });
        });
        // Hiding a modal QDialog normally ends its exec(). 42 is neither Accepted (1) nor Rejected
        // (0), so getting it back proves that the loop ran on until done(42).
        EXPECT_EQ(caller.exec(), 42) << (canada ? "Canada" : "US");
        EXPECT_EQ(row, 1);
        EXPECT_TRUE(visible_after);
        ASSERT_EQ(runtime_ui::test_seam::shown().size(), 1u);
        EXPECT_FALSE(runtime_ui::test_seam::shown().front().caller_visible);
    }
}

} // namespace

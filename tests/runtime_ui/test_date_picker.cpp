/*
 * Drives the date picker while it is open and checks both what it shows and the date it hands
 * back. A check is queued in the seam under the picker's name, pick_date then opens the dialog and
 * the check runs inside that call, so queueing must come first. The check has to select a date or
 * close the picker itself. Today is passed in as a fixed day, which keeps the results independent
 * of the real clock. The last test needs no dialog: it asks passed_or_today directly how each kind
 * of value is read.
 */
#include "datepicker/date_picker.h"
#include "runtime/ui/test_seam.h"
#include "tests/support/shown_texts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace seam = runtime_ui::test_seam;
using datepicker::DatePicker;

namespace {

// Differs in year, month and day from the dates the tests pass in, so a result of today cannot be
// mistaken for a passed date.
const QDate today(2024, 7, 10);

class DatePickerTest : public ::testing::Test {
protected:
    // The seam's queue and list of shown boxes outlive a test, so an answer left over from one
    // test would be taken by the next.
    void SetUp() override { seam::reset(); }
    void TearDown() override { seam::reset(); }

    // Runs `check` on the open picker, then the picker's result.
    QDate pick(const QVariant& passed, std::function<void(DatePicker*)> check) {
        // The lambda keeps its own copy of `check`. A failed ASSERT inside `check` leaves only
        // `check`, and the test body goes on after pick_date returns.
        seam::queue_action(datepicker::date_picker_name,
                           [check](QDialog* dialog) { check(qobject_cast<DatePicker*>(dialog)); });
        return datepicker::pick_date(passed, today);
    }
};

// Redraws the calendar and tells which day got the circle.
QDate circled_after_redraw(DatePicker* picker) {
    // grab() paints at once, without waiting for the event loop, so the circle read next belongs
    // to the present state. An empty circle gives a null date, for which isValid() is false.
    picker->grab();
    return picker->calendar()->last_circle().isEmpty() ? QDate()
                                                       : picker->calendar()->last_circled_day();
}

TEST_F(DatePickerTest, empty_date_shows_this_month_with_today_circled_and_select_returns_today) {
    const QDate result = pick(QVariant(), [](DatePicker* p) {
        EXPECT_EQ(p->windowTitle(), QStringLiteral("Select Date"));
        EXPECT_EQ(p->calendar()->firstDayOfWeek(), Qt::Sunday);
        EXPECT_EQ(p->calendar()->monthShown(), 7);
        EXPECT_EQ(p->calendar()->yearShown(), 2024);
        EXPECT_EQ(circled_after_redraw(p), today);
        EXPECT_EQ(p->date_field()->text(), QStringLiteral("07/10/2024"));
        // Every text as written, none losing an "&" to Qt's access keys.
        EXPECT_TRUE(testing_support::eaten_ampersands(p).empty())
            << testing_support::joined(testing_support::eaten_ampersands(p));
        p->select_button()->click();
    });
    EXPECT_EQ(result, today);
}

TEST_F(DatePickerTest, moving_to_another_month_keeps_the_selected_date) {
    const QDate result = pick(QDate(2023, 2, 15), [](DatePicker* p) {
        EXPECT_EQ(p->calendar()->monthShown(), 2);
        EXPECT_EQ(p->calendar()->yearShown(), 2023);
        EXPECT_EQ(circled_after_redraw(p), QDate(2023, 2, 15));
        // The names of the arrow buttons are Qt's own for the inside of its calendar widget, hence
        // the null check before use.
        auto* next =
            p->calendar()->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
        ASSERT_NE(next, nullptr);
        next->click();
        EXPECT_EQ(p->calendar()->monthShown(), 3);
        EXPECT_EQ(p->date_field()->text(), QStringLiteral("02/15/2023"));
        // With weeks starting on Sunday, the March 2023 page begins at 26 February, so 15 February
        // is not on it and no day is circled. The field still shows the selected date.
        EXPECT_FALSE(circled_after_redraw(p).isValid());
        auto* previous =
            p->calendar()->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"));
        ASSERT_NE(previous, nullptr);
        previous->click();
        EXPECT_EQ(circled_after_redraw(p), QDate(2023, 2, 15));
        p->select_button()->click();
    });
    EXPECT_EQ(result, QDate(2023, 2, 15));
}

TEST_F(DatePickerTest, click_selects_and_double_click_selects_and_closes) {
    bool open_after_click = false;
    const QDate result = pick(QDate(2023, 2, 15), [&](DatePicker* p) {
        auto* view =
            p->calendar()->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
        ASSERT_NE(view, nullptr);
        // The first cell showing 3 after the heading row is the 3rd of the shown month.
        auto cell_of = [view](int day) {
            // The first match wins, which holds for 3 and 20 but not for late days: 1 February
            // 2023 is a Wednesday, so a search for 29 would find 29 January in the first week.
            for (int row = 1; row < view->model()->rowCount(); ++row) {
                for (int col = 0; col < view->model()->columnCount(); ++col) {
                    const QModelIndex index = view->model()->index(row, col);
                    if (index.data().toInt() == day) {
                        return view->visualRect(index).center();
                    }
                }
            }
            return QPoint();
        };
        // visualRect gives viewport coordinates, so the click has to go to the viewport and not to
        // the view.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell_of(20));
        EXPECT_EQ(p->selected_date(), QDate(2023, 2, 20));
        EXPECT_EQ(p->date_field()->text(), QStringLiteral("02/20/2023"));
        EXPECT_EQ(circled_after_redraw(p), QDate(2023, 2, 20));
        // Starts as false and is checked after the picker has closed, so the test also fails if
        // the callback stopped before this point.
        open_after_click = p->isVisible();
        // A person's double click: press and release, then the double click on the same day.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell_of(3));
        // Nothing presses Select here: the double click alone must both choose the 3rd and close
        // the picker.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell_of(3));
    });
    EXPECT_TRUE(open_after_click);
    EXPECT_EQ(result, QDate(2023, 2, 3));
    ASSERT_EQ(seam::shown().size(), 1u);
    EXPECT_TRUE(seam::unanswered().empty());
}

TEST_F(DatePickerTest, a_queued_date_answer_is_a_double_click_on_that_day) {
    // The passed value is empty and would give today, so 3 February can only come from the queued
    // answer.
    seam::queue_answer(datepicker::date_picker_name, QStringLiteral("2023-02-03"));
    EXPECT_EQ(datepicker::pick_date(QVariant(), today), QDate(2023, 2, 3));
}

TEST(PassedDate, what_is_not_a_date_becomes_today) {
    // The type held by the QVariant decides, not what it could be converted to. QVariant itself
    // would turn the text 2023-02-03 or the date-time into a date, yet both rows expect today.
    const std::pair<QVariant, QDate> cases[] = {
        {QVariant(), today},
        {QVariant(QDate()), today},
        {QVariant(QDate(2020, 1, 2)), QDate(2020, 1, 2)},
        // A text is not a date, whatever it reads like.
        {QVariant(QStringLiteral("02/15/23")), today},
        {QVariant(QStringLiteral("12/31/99")), today},
        {QVariant(QStringLiteral("02/15/1999")), today},
        {QVariant(QStringLiteral("2023-02-03")), today},
        {QVariant(QStringLiteral("  /  /  ")), today},
        {QVariant(QDateTime(QDate(2020, 1, 2), QTime(10, 0))), today},
        {QVariant(QStringLiteral("garbage")), today},
        {QVariant(42), today},
    };
    for (const auto& [passed, expected] : cases) {
        EXPECT_EQ(datepicker::passed_or_today(passed, today), expected)
            << passed.toString().toStdString();
    }
}

} // namespace

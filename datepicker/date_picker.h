#pragma once
// "Select Date": a month calendar (six weeks from Sunday, previous and next month) with the
// selected day circled and the "Date:" field below it. It returns a date, never an empty one.

#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QRect>
#include <QVariant>

class QLineEdit;
class QPushButton;

namespace datepicker {

inline const QString date_picker_name = QStringLiteral("frm_date_picker");

// The passed date, or today when it is empty or not a date (a text, a number, a date and time).
QDate passed_or_today(const QVariant& passed, const QDate& today);

// The calendar that circles one day of its grid after every redraw.
class CirclingCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit CirclingCalendar(QWidget* parent = nullptr);
    void set_circled(const QDate& date);
    QDate circled() const { return circled_; }
    // Where the circle went on the last redraw; empty when the day lay outside the grid.
    QRect last_circle() const { return last_circle_; }
    QDate last_circled_day() const { return last_circled_day_; }

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

private:
    QDate circled_;
    mutable QRect last_circle_;
    mutable QDate last_circled_day_;
};

class DatePicker : public QDialog {
    Q_OBJECT
public:
    // `today` comes from the caller's clock.
    DatePicker(const QVariant& passed, const QDate& today, QWidget* parent = nullptr);

    // Opens it modally and returns the selected date.
    QDate run();
    QDate selected_date() const { return selected_; }

    CirclingCalendar* calendar() const { return calendar_; }
    QLineEdit* date_field() const { return date_field_; }
    QPushButton* select_button() const { return select_; }

    // Test seam answers: "Select", or a date (YYYY-MM-DD) taken as a double click on that day.
    void answer(const QString& answer);

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void select(const QDate& date);
    void show_selected();

    QDate passed_;
    QDate selected_;
    bool activated_ = false;
    CirclingCalendar* calendar_ = nullptr;
    QLineEdit* date_field_ = nullptr;
    QPushButton* select_ = nullptr;
};

// Opens the picker over `caller` with today's date from the clock of the caller.
QDate pick_date(const QVariant& passed, const QDate& today, QWidget* caller = nullptr);

} // namespace datepicker

#pragma once
// Dates as people type and read them (MM/DD/YY), as the console and storage write them
// (YYYY-MM-DD), and the one rule that gives a two-digit year its century. Every screen, report
// and console command goes through these, so that a date typed in one place means the same day
// everywhere. Nothing here touches the store.

#include <QDate>
#include <QString>
#include <QStringView>
#include <optional>

namespace runtime {

// MM/DD/YY, the form every screen, report and file shows; empty text for an empty date.
QString format_date(const QDate& date);
// MM/DD/YYYY, for the few places that show the whole year (the buyer's answers, the calendar).
QString format_date_long(const QDate& date);
// YYYY-MM-DD, for the console and storage; empty text for an empty date.
QString iso_date(const QDate& date);
// A YYYY-MM-DD text; nullopt when it is not exactly that form of a real day.
std::optional<QDate> parse_iso_date(QStringView text);

// The century of a two-digit year: the year ending in `yy` that lies in the hundred years up to
// ten years after `today`'s year. In 2026, 85 is 1985, 25 is 2025 and 36 is 2036, 37 is 1937.
int year_of_two_digits(int yy, const QDate& today);

// A date typed into a search field.
struct TypedDate {
    enum class State { empty, date, invalid };
    State state = State::empty;
    QDate date; // valid only for State::date

    bool ok() const { return state != State::invalid; }
};
// Blank text is an empty date. Otherwise month, day and year separated by "/" (or "-"), with
// one or two digits for month and day and two or four for the year ("1/2/25", "01/02/2025"),
// or YYYY-MM-DD; anything else, or a day that does not exist (13/45/27), is invalid.
TypedDate parse_typed_date(QStringView text, const QDate& today);

// The message that tells the user a typed date was not taken.
QString invalid_date_message(const QString& typed);

} // namespace runtime

// The one date module: how a typed date is read (both examiner browsers read through it), the
// century of a two-digit year, and the written forms for screens, the console and storage.
#include "runtime/dates.h"

#include <gtest/gtest.h>

using runtime::TypedDate;

namespace {

const QDate today(2026, 3, 18);

TEST(Dates, TypedDatesOneTable) {
    using S = TypedDate::State;
    struct Case {
        const char* typed;
        S state;
        QDate date;
    };
    const Case cases[] = {
        {"", S::empty, {}},
        {"   ", S::empty, {}},
        {"1/2/25", S::date, {2025, 1, 2}},
        {" 01/02/2025 ", S::date, {2025, 1, 2}},
        {"1-2-25", S::date, {2025, 1, 2}},
        {"2025-01-02", S::date, {2025, 1, 2}},
        // The century window: up to ten years ahead of today, else the century before.
        {"03/18/85", S::date, {1985, 3, 18}},
        {"12/31/36", S::date, {2036, 12, 31}},
        {"01/01/37", S::date, {1937, 1, 1}},
        {"02/29/00", S::date, {2000, 2, 29}},
        {"13/45/27", S::invalid, {}},
        {"02/30/24", S::invalid, {}},
        {"1/2", S::invalid, {}},
        {"1/2/025", S::invalid, {}},
        {"1/2/ 25", S::invalid, {}},
        {"1/2-25", S::invalid, {}},
        {"001/2/25", S::invalid, {}},
        {"+1/2/25", S::invalid, {}},
        {"yesterday", S::invalid, {}},
        {"2025-1-2", S::invalid, {}},
    };
    for (const Case& c : cases) {
        const TypedDate d = runtime::parse_typed_date(QString::fromLatin1(c.typed), today);
        EXPECT_EQ(d.state, c.state) << c.typed;
        EXPECT_EQ(d.date, c.date) << c.typed;
        EXPECT_EQ(d.ok(), c.state != S::invalid) << c.typed;
    }
}

TEST(Dates, TheCenturyWindowMovesWithToday) {
    EXPECT_EQ(runtime::year_of_two_digits(36, today), 2036);
    EXPECT_EQ(runtime::year_of_two_digits(37, today), 1937);
    EXPECT_EQ(runtime::year_of_two_digits(99, QDate(2089, 6, 1)), 2099);
    EXPECT_EQ(runtime::year_of_two_digits(0, QDate(2089, 6, 1)), 2000);
    EXPECT_EQ(runtime::year_of_two_digits(5, QDate(2095, 6, 1)), 2105);
    EXPECT_EQ(runtime::year_of_two_digits(6, QDate(2095, 6, 1)), 2006);
}

TEST(Dates, WrittenForms) {
    EXPECT_EQ(runtime::format_date(QDate(2025, 1, 2)), QStringLiteral("01/02/25"));
    EXPECT_EQ(runtime::format_date(QDate(1999, 12, 31)), QStringLiteral("12/31/99"));
    EXPECT_EQ(runtime::format_date_long(QDate(2025, 1, 2)), QStringLiteral("01/02/2025"));
    EXPECT_EQ(runtime::iso_date(QDate(2025, 1, 2)), QStringLiteral("2025-01-02"));
    for (const QString& empty :
         {runtime::format_date({}), runtime::format_date_long({}), runtime::iso_date({})}) {
        EXPECT_TRUE(empty.isEmpty());
    }
    EXPECT_EQ(runtime::parse_iso_date(u"2024-02-29"), QDate(2024, 2, 29));
    for (const char* bad : {"2023-02-29", "2024-2-29", "2024-02-29T00:00", "24-02-29", "", "x"}) {
        EXPECT_FALSE(runtime::parse_iso_date(QString::fromLatin1(bad))) << bad;
    }
    EXPECT_TRUE(runtime::invalid_date_message(QStringLiteral(" 13/45/27 "))
                    .startsWith(QStringLiteral("\"13/45/27\" is not a date")));
}

// The short form is composed by hand (the lists write one for every row): they are QDate's own
// "MM/dd/yy" for every day of the years a store holds and at the calendar's ends, and empty for no
// date.
TEST(Dates, TheShortFormIsTheMonthDayAndYearOfQDate) {
    for (QDate d(1899, 12, 25); d <= QDate(2101, 1, 5); d = d.addDays(1)) {
        ASSERT_EQ(runtime::format_date(d), d.toString(QStringLiteral("MM/dd/yy")))
            << d.toJulianDay();
    }
    for (const QDate& d : {QDate(1, 1, 1), QDate(-44, 3, 15), QDate(9999, 12, 31)}) {
        EXPECT_EQ(runtime::format_date(d), d.toString(QStringLiteral("MM/dd/yy")));
    }
    EXPECT_TRUE(runtime::format_date(QDate()).isEmpty());
}

} // namespace

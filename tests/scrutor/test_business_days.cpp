// Business-day ages of delayed checks under the store's weekday and holiday flags, with the
// United States and Belize holiday tables.
#include "scrutor/business_days.h"

#include <functional>
#include <gtest/gtest.h>

using namespace scrutor;
using runtime::DefaultSettings;

namespace {

// One row of the age table: flags is applied to default settings, start is the date of the check,
// and end is the day on which its age is asked.
struct AgeCase {
    const char* name;
    std::function<void(DefaultSettings&)> flags;
    QDate start;
    QDate end;
    int age;
    QString text;
};

// The age counts the open days after start up to and including end. From Friday 11/10/2023 to
// Tuesday 11/14 that is Saturday, Monday and Tuesday, so 3. Sunday is closed by itself only while
// no flag is set: with Thanksgiving alone flagged, 11/24, 11/25 and Sunday 11/26 all count. The
// text uses "Day" for 0 and 1 and "Days" above that.
const std::vector<AgeCase> age_cases = {
    {"no flags: only Sundays are closed", [](DefaultSettings&) {}, QDate(2023, 11, 10),
     QDate(2023, 11, 14), 3, QStringLiteral("( 3 Days )")},
    {"weekends and Veterans Day closed",
     [](DefaultSettings& d) { d.d_closed_dow_1 = d.d_closed_dow_7 = d.d_closed_vet = true; },
     QDate(2023, 11, 9), QDate(2023, 11, 13), 1, QStringLiteral("( 1 Day )")},
    {"Thanksgiving only: Sunday counts", [](DefaultSettings& d) { d.d_closed_tha = true; },
     QDate(2023, 11, 22), QDate(2023, 11, 26), 3, QStringLiteral("( 3 Days )")},
    {"holiday outside the listed years", [](DefaultSettings& d) { d.d_closed_tha = true; },
     QDate(2030, 11, 27), QDate(2030, 11, 29), 2, QStringLiteral("( 2 Days )")},
    {"US-only flag under Belize",
     [](DefaultSettings& d) {
         // The Belize table has no date for this flag, so Friday 11/10 counts although the United
         // States table closes it.
         d.d_statelaw = QStringLiteral("BELIZE");
         d.d_closed_vet = true;
     },
     QDate(2023, 11, 9), QDate(2023, 11, 11), 2, QStringLiteral("( 2 Days )")},
    {"Belize holiday by the prefix rule",
     [](DefaultSettings& d) {
         // A state law that merely begins with BELIZE selects that table: 12/26 is closed and only
         // 12/27 counts.
         d.d_statelaw = QStringLiteral("BELIZE CITY");
         d.d_closed_box = true;
     },
     QDate(2019, 12, 25), QDate(2019, 12, 27), 1, QStringLiteral("( 1 Day )")},
    {"a state law beginning with a blank is not Belize",
     [](DefaultSettings& d) {
         // The comparison does not trim the text, so the United States table applies, where this
         // flag closes nothing.
         d.d_statelaw = QStringLiteral(" BELIZE");
         d.d_closed_box = true;
     },
     QDate(2019, 12, 25), QDate(2019, 12, 27), 2, QStringLiteral("( 2 Days )")},
    {"Boxing Day has no effect under the US table",
     [](DefaultSettings& d) { d.d_closed_box = true; }, QDate(2019, 12, 25), QDate(2019, 12, 27), 2,
     QStringLiteral("( 2 Days )")},
    {"New Year's extra date 12/31/2028", [](DefaultSettings& d) { d.d_closed_nyd = true; },
     QDate(2028, 12, 30), QDate(2029, 1, 3), 1, QStringLiteral("( 1 Day )")},
    {"empty check date", [](DefaultSettings&) {}, QDate(), QDate(2023, 11, 14), 0,
     QStringLiteral("( 0 Day )")},
    {"check initiated today", [](DefaultSettings&) {}, QDate(2023, 11, 14), QDate(2023, 11, 14), 0,
     QStringLiteral("( 0 Day )")},
    {"end before start", [](DefaultSettings&) {}, QDate(2023, 11, 14), QDate(2023, 11, 1), 0,
     QStringLiteral("( 0 Day )")},
};

TEST(BusinessDays, AgeOfADelayedCheck) {
    for (const AgeCase& c : age_cases) {
        // Each case starts from default settings, so no flag is carried over from the case before.
        DefaultSettings d;
        c.flags(d);
        EXPECT_EQ(atf_business_age(c.start, c.end, d), c.age) << c.name;
        EXPECT_EQ(col_atf_business_age(c.start, c.end, d), c.text) << c.name;
    }
}

TEST(BusinessDays, EveryWeekdayFlagClosesItsDay) {
    // 11/12/2023 is a Sunday; flag N closes the day N-1 days later.
    bool DefaultSettings::*flags[] = {
        &DefaultSettings::d_closed_dow_1, &DefaultSettings::d_closed_dow_2,
        &DefaultSettings::d_closed_dow_3, &DefaultSettings::d_closed_dow_4,
        &DefaultSettings::d_closed_dow_5, &DefaultSettings::d_closed_dow_6,
        &DefaultSettings::d_closed_dow_7};
    for (int n = 0; n < 7; ++n) {
        DefaultSettings d;
        // Exactly one flag is set in each pass, and that alone must switch the closing schedule
        // on.
        d.*flags[n] = true;
        EXPECT_TRUE(using_store_closing_schedule(d));
        for (int day = 0; day < 7; ++day) {
            // Each flag is tried on all seven days from Sunday 11/12/2023. With n = 2 only Tuesday
            // 11/14 is closed; Sunday is open too, because the rule for stores without flags no
            // longer applies.
            EXPECT_EQ(store_is_closed(QDate(2023, 11, 12).addDays(day), d), day == n)
                << "flag " << n + 1 << " day " << day;
        }
    }
    // With no flag set there is no schedule, which is the state in which the age falls back to
    // closed Sundays.
    EXPECT_FALSE(using_store_closing_schedule(DefaultSettings()));
}

// A pointer to the flag, the table it is looked up in and one date that table must hold for it.
struct HolidayCase {
    bool DefaultSettings::*flag;
    bool belize;
    QDate date;
};

// Each date is tested four ways: open without its flag, closed with it, open a week later and open
// under the other table. None of the dates is a Sunday, so the first check cannot be confused with
// the Sunday rule.
TEST(BusinessDays, HolidayTablesHoldExactlyTheirDates) {
    const HolidayCase cases[] = {
        {&DefaultSettings::d_closed_nyd, false, QDate(2029, 1, 2)},
        {&DefaultSettings::d_closed_mlk, false, QDate(2026, 1, 19)},
        {&DefaultSettings::d_closed_pre, false, QDate(2028, 2, 21)},
        {&DefaultSettings::d_closed_mem, false, QDate(2027, 5, 31)},
        {&DefaultSettings::d_closed_ind, false, QDate(2026, 7, 3)},
        {&DefaultSettings::d_closed_lab, false, QDate(2024, 9, 2)},
        {&DefaultSettings::d_closed_col, false, QDate(2029, 10, 8)},
        {&DefaultSettings::d_closed_vet, false, QDate(2029, 11, 12)},
        {&DefaultSettings::d_closed_tha, false, QDate(2025, 11, 27)},
        {&DefaultSettings::d_closed_chr, false, QDate(2026, 12, 24)},
        {&DefaultSettings::d_closed_nyd, true, QDate(2019, 1, 1)},
        {&DefaultSettings::d_closed_nhb, true, QDate(2019, 3, 11)},
        {&DefaultSettings::d_closed_gfr, true, QDate(2019, 4, 19)},
        {&DefaultSettings::d_closed_hsa, true, QDate(2019, 4, 20)},
        {&DefaultSettings::d_closed_eas, true, QDate(2019, 4, 22)},
        {&DefaultSettings::d_closed_lab, true, QDate(2019, 5, 1)},
        {&DefaultSettings::d_closed_sov, true, QDate(2019, 5, 27)},
        {&DefaultSettings::d_closed_stg, true, QDate(2019, 9, 10)},
        {&DefaultSettings::d_closed_ind, true, QDate(2019, 9, 23)},
        {&DefaultSettings::d_closed_pan, true, QDate(2019, 10, 14)},
        {&DefaultSettings::d_closed_gar, true, QDate(2019, 11, 19)},
        {&DefaultSettings::d_closed_chr, true, QDate(2019, 12, 25)},
        {&DefaultSettings::d_closed_box, true, QDate(2019, 12, 26)},
    };
    for (const HolidayCase& c : cases) {
        DefaultSettings d;
        d.d_statelaw = c.belize ? QStringLiteral("BELIZE") : QStringLiteral("TX");
        EXPECT_FALSE(store_is_closed(c.date, d)) << c.date.toString().toStdString();
        // The member pointer is read from the case first and then applied to the settings, so this
        // sets the one flag the case names.
        d.*c.flag = true;
        EXPECT_TRUE(store_is_closed(c.date, d)) << c.date.toString().toStdString();
        // The same weekday a week later is open, which shows that the flag closes a date and not a
        // day of the week.
        EXPECT_FALSE(store_is_closed(c.date.addDays(7), d)) << c.date.toString().toStdString();
        // The flag stays set while the table changes. For d_closed_ind, 7/3/2026 is closed in the
        // United States table only and 9/23/2019 in the Belize table only.
        d.d_statelaw = c.belize ? QString() : QStringLiteral("BELIZE");
        EXPECT_FALSE(store_is_closed(c.date, d))
            << "other table " << c.date.toString().toStdString();
    }
}

} // namespace

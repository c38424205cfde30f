#include "scrutor/business_days.h"

#include "runtime/text.h"

#include <array>
#include <initializer_list>
#include <span>

namespace scrutor {
namespace {

using Flag = bool runtime::DefaultSettings::*;
using runtime::DefaultSettings;

struct Ymd {
    int y, m, d;
};

struct Holiday {
    Flag flag;
    std::span<const Ymd> dates;
};

constexpr Ymd us_nyd[] = {{2023, 1, 2}, {2024, 1, 2},   {2025, 1, 1}, {2026, 1, 1},
                          {2027, 1, 1}, {2028, 12, 31}, {2029, 1, 1}, {2029, 1, 2}};
constexpr Ymd us_mlk[] = {{2023, 1, 16}, {2024, 1, 15}, {2025, 1, 20}, {2026, 1, 19},
                          {2027, 1, 18}, {2028, 1, 17}, {2029, 1, 15}};
constexpr Ymd us_pre[] = {{2023, 2, 20}, {2024, 2, 19}, {2025, 2, 17}, {2026, 2, 16},
                          {2027, 2, 15}, {2028, 2, 21}, {2029, 2, 19}};
constexpr Ymd us_mem[] = {{2023, 5, 29}, {2024, 5, 27}, {2025, 5, 26}, {2026, 5, 25},
                          {2027, 5, 31}, {2028, 5, 29}, {2029, 5, 28}};
constexpr Ymd us_ind[] = {{2023, 7, 4}, {2024, 7, 4}, {2025, 7, 4}, {2026, 7, 3},
                          {2027, 7, 5}, {2028, 7, 4}, {2029, 7, 4}};
constexpr Ymd us_lab[] = {{2023, 9, 4}, {2024, 9, 2}, {2025, 9, 1}, {2026, 9, 7},
                          {2027, 9, 6}, {2028, 9, 4}, {2029, 9, 3}};
constexpr Ymd us_col[] = {{2023, 10, 9},  {2024, 10, 14}, {2025, 10, 13}, {2026, 10, 12},
                          {2027, 10, 11}, {2028, 10, 9},  {2029, 10, 8}};
constexpr Ymd us_vet[] = {{2023, 11, 10}, {2024, 11, 11}, {2025, 11, 11}, {2026, 11, 11},
                          {2027, 11, 11}, {2028, 11, 10}, {2029, 11, 12}};
constexpr Ymd us_tha[] = {{2023, 11, 23}, {2024, 11, 28}, {2025, 11, 27}, {2026, 11, 26},
                          {2027, 11, 25}, {2028, 11, 23}, {2029, 11, 22}};
constexpr Ymd us_chr[] = {{2023, 12, 25}, {2024, 12, 25}, {2025, 12, 25}, {2026, 12, 24},
                          {2027, 12, 24}, {2028, 12, 25}, {2029, 12, 25}};

const Holiday us_table[] = {
    {&DefaultSettings::d_closed_nyd, us_nyd}, {&DefaultSettings::d_closed_mlk, us_mlk},
    {&DefaultSettings::d_closed_pre, us_pre}, {&DefaultSettings::d_closed_mem, us_mem},
    {&DefaultSettings::d_closed_ind, us_ind}, {&DefaultSettings::d_closed_lab, us_lab},
    {&DefaultSettings::d_closed_col, us_col}, {&DefaultSettings::d_closed_vet, us_vet},
    {&DefaultSettings::d_closed_tha, us_tha}, {&DefaultSettings::d_closed_chr, us_chr},
};

constexpr Ymd bz_nyd[] = {{2019, 1, 1}};
constexpr Ymd bz_nhb[] = {{2019, 3, 11}};
constexpr Ymd bz_gfr[] = {{2019, 4, 19}};
constexpr Ymd bz_hsa[] = {{2019, 4, 20}};
constexpr Ymd bz_eas[] = {{2019, 4, 22}};
constexpr Ymd bz_lab[] = {{2019, 5, 1}};
constexpr Ymd bz_sov[] = {{2019, 5, 27}};
constexpr Ymd bz_stg[] = {{2019, 9, 10}};
constexpr Ymd bz_ind[] = {{2019, 9, 23}};
constexpr Ymd bz_pan[] = {{2019, 10, 14}};
constexpr Ymd bz_gar[] = {{2019, 11, 19}};
constexpr Ymd bz_chr[] = {{2019, 12, 25}};
constexpr Ymd bz_box[] = {{2019, 12, 26}};

const Holiday belize_table[] = {
    {&DefaultSettings::d_closed_nyd, bz_nyd}, {&DefaultSettings::d_closed_nhb, bz_nhb},
    {&DefaultSettings::d_closed_gfr, bz_gfr}, {&DefaultSettings::d_closed_hsa, bz_hsa},
    {&DefaultSettings::d_closed_eas, bz_eas}, {&DefaultSettings::d_closed_lab, bz_lab},
    {&DefaultSettings::d_closed_sov, bz_sov}, {&DefaultSettings::d_closed_stg, bz_stg},
    {&DefaultSettings::d_closed_ind, bz_ind}, {&DefaultSettings::d_closed_pan, bz_pan},
    {&DefaultSettings::d_closed_gar, bz_gar}, {&DefaultSettings::d_closed_chr, bz_chr},
    {&DefaultSettings::d_closed_box, bz_box},
};

// Sunday first, as the flags number the weekdays.
constexpr std::array<Flag, 7> weekday_flags = {
    &DefaultSettings::d_closed_dow_1, &DefaultSettings::d_closed_dow_2,
    &DefaultSettings::d_closed_dow_3, &DefaultSettings::d_closed_dow_4,
    &DefaultSettings::d_closed_dow_5, &DefaultSettings::d_closed_dow_6,
    &DefaultSettings::d_closed_dow_7,
};

constexpr std::array<Flag, 19> holiday_flags = {
    &DefaultSettings::d_closed_nyd, &DefaultSettings::d_closed_mlk, &DefaultSettings::d_closed_pre,
    &DefaultSettings::d_closed_mem, &DefaultSettings::d_closed_ind, &DefaultSettings::d_closed_lab,
    &DefaultSettings::d_closed_col, &DefaultSettings::d_closed_vet, &DefaultSettings::d_closed_tha,
    &DefaultSettings::d_closed_chr, &DefaultSettings::d_closed_nhb, &DefaultSettings::d_closed_gfr,
    &DefaultSettings::d_closed_hsa, &DefaultSettings::d_closed_eas, &DefaultSettings::d_closed_sov,
    &DefaultSettings::d_closed_stg, &DefaultSettings::d_closed_pan, &DefaultSettings::d_closed_gar,
    &DefaultSettings::d_closed_box,
};

// The store's state law names the holiday table; "BELIZE CITY" is Belize, " BELIZE" is not.
bool belize(const DefaultSettings& d) {
    return runtime::text_equals(d.d_statelaw, u"BELIZE");
}

// 1 = Sunday ... 7 = Saturday.
int weekday_number(const QDate& date) {
    return date.dayOfWeek() % 7 + 1;
}

} // namespace

bool store_is_closed(const QDate& date, const DefaultSettings& d) {
    if (!date.isValid()) {
        return false;
    }
    if (d.*weekday_flags[static_cast<size_t>(weekday_number(date) - 1)]) {
        return true;
    }
    const std::span<const Holiday> table =
        belize(d) ? std::span<const Holiday>(belize_table) : std::span<const Holiday>(us_table);
    for (const Holiday& h : table) {
        if (!(d.*h.flag)) {
            continue;
        }
        for (const Ymd& ymd : h.dates) {
            if (date == QDate(ymd.y, ymd.m, ymd.d)) {
                return true;
            }
        }
    }
    return false;
}

bool using_store_closing_schedule(const DefaultSettings& d) {
    for (Flag f : weekday_flags) {
        if (d.*f) {
            return true;
        }
    }
    for (Flag f : holiday_flags) {
        if (d.*f) {
            return true;
        }
    }
    return false;
}

int atf_business_age(const QDate& start, const QDate& end, const DefaultSettings& d) {
    if (!start.isValid() || !end.isValid() || end <= start) {
        return 0;
    }
    const bool schedule = using_store_closing_schedule(d);
    int age = 0;
    for (QDate day = start.addDays(1); day <= end; day = day.addDays(1)) {
        const bool closed = schedule ? store_is_closed(day, d) : weekday_number(day) == 1;
        if (!closed) {
            ++age;
        }
    }
    return age;
}

QString col_atf_business_age(const QDate& e27a_date, const QDate& today, const DefaultSettings& d) {
    const int age = atf_business_age(e27a_date, today, d);
    return QStringLiteral("( ") + QString::number(age) + QStringLiteral(" Day") +
           (age > 1 ? QStringLiteral("s") : QString()) + QStringLiteral(" )");
}

} // namespace scrutor

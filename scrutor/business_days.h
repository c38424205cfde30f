#pragma once
// Business days of the store: the weekday and holiday flags of default.mem decide which days the
// store is closed; a delayed NICS check's age counts the days the store was open since it began.

#include "runtime/settings.h"

#include <QDate>
#include <QString>

namespace scrutor {

bool store_is_closed(const QDate& date, const runtime::DefaultSettings& d);
bool using_store_closing_schedule(const runtime::DefaultSettings& d);
int atf_business_age(const QDate& start, const QDate& end, const runtime::DefaultSettings& d);
// "( N Day )" / "( N Days )" for a check initiated on `e27a_date`, seen on `today`.
QString col_atf_business_age(const QDate& e27a_date, const QDate& today,
                             const runtime::DefaultSettings& d);

} // namespace scrutor

#pragma once
// The station's name, the company's names and address line, and the short date, which both
// programs and the report layouts share.

#include "runtime/settings.h"

#include <QDate>
#include <QString>

namespace runtime {

// Dates written as text: MM/DD/YY; an empty date gives empty text.
QString format_date(const QDate& date);

// This station's name: COMPUTERNAME, else the host name, upper-cased.
QString computer_name();

// The company's names and address line for the report layouts. The first flag set of title,
// check and retail picks the name; an empty special name falls back to c_company.
QString company_name(const CompanySettings& company, bool title = false, bool check = false,
                     bool retail = false);
QString company_csz(const CompanySettings& company);

} // namespace runtime

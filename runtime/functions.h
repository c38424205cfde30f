#pragma once
// The station's name and the company's names and address line, which both programs and the
// report layouts share. (Dates: runtime/dates.h; text helpers: runtime/text.h.)

#include "runtime/dates.h"
#include "runtime/settings.h"

#include <QDate>
#include <QString>

namespace runtime {

// This station's name: COMPUTERNAME, else the host name, upper-cased.
QString computer_name();

// The company's names and address line for the report layouts. The first flag set of title,
// check and retail picks the name; an empty special name falls back to c_company.
QString company_name(const CompanySettings& company, bool title = false, bool check = false,
                     bool retail = false);
QString company_csz(const CompanySettings& company);

} // namespace runtime

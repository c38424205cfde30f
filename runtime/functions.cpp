#include "runtime/functions.h"

#include <QSysInfo>

namespace runtime {

QString computer_name() {
    const QString name = qEnvironmentVariable("COMPUTERNAME").trimmed();
    return (name.isEmpty() ? QSysInfo::machineHostName().trimmed() : name).toUpper();
}

QString company_name(const CompanySettings& company, bool title, bool check, bool retail) {
    const QString plain = company.c_company.trimmed();
    const QString* special = title    ? &company.c_tlcompany
                             : check  ? &company.c_ckcompany
                             : retail ? &company.c_rtcompany
                                      : nullptr;
    // A blank special name goes straight to the plain name; the other flags are not tried. With
    // title and check both set and no title name, the result is c_company even if a check name
    // exists.
    if (special == nullptr || special->trimmed().isEmpty()) {
        return plain;
    }
    return special->trimmed();
}

// A missing state takes its blank with it, but the comma after the city stays even when the city
// is empty.
QString company_csz(const CompanySettings& company) {
    const QString state = company.c_rstate.trimmed();
    return company.c_rcity.trimmed() + QStringLiteral(", ") +
           (state.isEmpty() ? QString() : state + u' ') + company.c_rzip.trimmed();
}

} // namespace runtime

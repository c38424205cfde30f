#include "reports/fonts.h"

namespace reports {

QFont report_font(bool bold) {
    QFont f(QString::fromLatin1(report_family));
    f.setStyleHint(QFont::SansSerif);
    // Latin text needs no shaping; without it no ligature is formed.
    f.setStyleStrategy(QFont::PreferNoShaping);
    f.setBold(bold);
    return f;
}

} // namespace reports

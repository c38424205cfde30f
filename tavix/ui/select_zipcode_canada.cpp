/*
 * Sets up the shared list dialog for Canadian codes with three columns: the zipcode field is
 * headed Postal Code and the state field Province, so the rows use the same field names as US
 * ones.
 */
#include "tavix/ui/select_zipcode_canada.h"

namespace tavix::ui {

SelectZipcodeCanadaScreen::SelectZipcodeCanadaScreen(const std::vector<store::Record>& rows,
                                                     QWidget* parent)
    : ZipcodeListScreen(QStringLiteral("frm_select_zipcode_canada"),
                        QStringLiteral("Select Location From Postal Code"),
                        {{QStringLiteral("zipcode"), QStringLiteral("Postal Code")},
                         {QStringLiteral("city"), QStringLiteral("City")},
                         {QStringLiteral("state"), QStringLiteral("Province")}},
                        rows, parent) {}

} // namespace tavix::ui

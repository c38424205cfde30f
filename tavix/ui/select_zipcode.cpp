/*
 * Supplies the window name, title and four columns that turn the shared list dialog into the US
 * picker; each column pairs a record field with its heading, and the base class does the rest.
 */
#include "tavix/ui/select_zipcode.h"

namespace tavix::ui {

SelectZipcodeScreen::SelectZipcodeScreen(const std::vector<store::Record>& rows, QWidget* parent)
    : ZipcodeListScreen(QStringLiteral("frm_select_zipcode"),
                        QStringLiteral("Select Location From Zipcode"),
                        {{QStringLiteral("zipcode"), QStringLiteral("Zipcode")},
                         {QStringLiteral("city"), QStringLiteral("City")},
                         {QStringLiteral("state"), QStringLiteral("State")},
                         {QStringLiteral("county"), QStringLiteral("County")}},
                        rows, parent) {}

} // namespace tavix::ui

#pragma once
// The station's postal-code picker: hides the calling screen while the picker of the code's
// country is open, then shows it again.

#include "tavix/postal_lookup.h"

class QWidget;

namespace tavix::ui {

class ScreenPostalPicker : public PostalPicker {
public:
    explicit ScreenPostalPicker(QWidget* window) : window_(window) {}
    int pick(const std::vector<store::Record>& rows, bool canada) override;

private:
    QWidget* window_;
};

// select_zipcode(code, window): the lookup with the picker screens and the message box over
// `window`.
QString select_zipcode(store::Database& db, const QVariant& code, QWidget* window);

} // namespace tavix::ui

#pragma once
// frm_select_zipcode_canada: the places sharing one Canadian postal code.

#include "tavix/ui/select_zipcode_list.h"

namespace tavix::ui {

class SelectZipcodeCanadaScreen : public ZipcodeListScreen {
    Q_OBJECT
public:
    SelectZipcodeCanadaScreen(const std::vector<store::Record>& rows, QWidget* parent = nullptr);
};

} // namespace tavix::ui

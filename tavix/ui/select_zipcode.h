#pragma once
// frm_select_zipcode: the places sharing one US ZIP code.

#include "tavix/ui/select_zipcode_list.h"

namespace tavix::ui {

class SelectZipcodeScreen : public ZipcodeListScreen {
    Q_OBJECT
public:
    SelectZipcodeScreen(const std::vector<store::Record>& rows, QWidget* parent = nullptr);
};

} // namespace tavix::ui

#pragma once
// What the buyer can see and touch on the main screen, decided from the state, the control
// record's edit flags, the answers, the certification check, the signature pad and the image
// files. The screen applies the result by name.

#include "tavix/station_state.h"

#include <QDate>
#include <QString>
#include <functional>
#include <map>
#include <optional>

namespace tavix {

struct ControlFlags {
    bool enabled = false;
    bool visible = true;
};

// Keys are page names ("page_b_2"), control names ("txt_9_last", "img_cust_signature") and,
// for the navigation buttons the pages repeat, "page.cmd_back" / "page.cmd_next". Every key
// names a control of the screens.
struct Enabling {
    std::map<QString, ControlFlags> controls;
    QString cert_error_text;             // the caption of lbl_cert_error
    std::map<QString, QString> pictures; // img_ control -> image file to load; absent: hidden

    ControlFlags at(const QString& name) const; // absent names read as disabled and hidden
};

struct EnablingInputs {
    bool pad_installed = false;
    // The absolute path of image `kind` ("ec", "er", "e1", "e2") of the current form when the
    // file exists.
    std::function<std::optional<QString>(const QString& kind)> existing_image;
    QDate today;
};

// Recomputes every rule; in CUST and EDITCUST it runs ok_to_certify, which renews cert_error
// and cert_object in `state`.
Enabling set_controls(StationState& state, const EnablingInputs& inputs);

// Whether an item is editable under an edit flag ("9", "10a", "brw"...): CUST before the buyer
// certified, or EDITCUST with the control record's edit_ flag set.
bool editable_under(const StationState& state, const QString& flag);

// The edit flag that opens a field of the form record in an edit ("9" for e9_last, "bct" for
// eb_date); empty for a field no flag opens.
QString edit_flag_of_field(const QString& field);

// Whether the side rule of an answer may change `field` too: in CUST any answer field; in an
// edit only a field the store opened; in a recertification only Section D.
bool side_rule_may_change(const StationState& state, const QString& field);

} // namespace tavix

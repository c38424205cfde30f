#pragma once
// How the customer station's controls are named. The screens build their controls under these
// names and the enabling and side rules decide them by name, so the two must agree: a name
// begins with the kind of its control, and a data-entry control's name is its answer's field.

#include <QStringView>
#include <array>

namespace tavix {

struct ControlKind {
    QStringView prefix;
    bool answer; // edits the working-copy field "e" + the name after the prefix
};

// Every control the enabling rules decide (and the screen applies them to) is of one of these
// kinds: text boxes, check boxes, drop-down lists, lists and buttons.
inline constexpr std::array<ControlKind, 5> control_kinds = {
    {{u"txt_", true}, {u"chk_", true}, {u"cmb_", true}, {u"grd_", false}, {u"cmd_", false}}};

// Whether a control of this name is of one of the kinds above (and so has an enabling rule).
inline bool is_ruled_control(QStringView name) {
    for (const ControlKind& kind : control_kinds) {
        if (name.startsWith(kind.prefix)) {
            return true;
        }
    }
    return false;
}

} // namespace tavix

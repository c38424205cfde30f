#pragma once
// What the form logic asks of the buyer and of the station's devices: the boxes, a choice among
// places sharing a postal code, a signature on the pad. The main screen passes its screens;
// tests pass a script.

#include "runtime/dialogs.h"
#include "tavix/postal_lookup.h"

#include <QString>

namespace tavix {

class FormRequests : public runtime::Dialogs, public PostalPicker {
public:
    // Opens the signature screen (hiding the main screen meanwhile) with the request name
    // ("ec-57"); the screen saves its image in the data folder. True when the screen saved one;
    // callers judge by the file all the same.
    virtual bool capture_signature(const QString& request, const QString& data_dir) = 0;
    // Whether this station has a usable signature pad.
    virtual bool topaz_installed() = 0;
    // Drops the keys the buyer pressed and the station has not yet read, so that a key pressed
    // early answers no question and types into no box.
    virtual void discard_keystrokes() = 0;
};

} // namespace tavix

/*
 * Runs the picker dialog that suits the country of a postal code and connects it to the shared
 * lookup, which receives the picker and the message boxes as objects.
 */
#include "tavix/ui/select_zipcode_picker.h"

#include "runtime/ui/box_screen.h"
#include "runtime/ui/boxes.h"
#include "tavix/ui/select_zipcode.h"
#include "tavix/ui/select_zipcode_canada.h"

#include <QWidget>

namespace tavix::ui {

int ScreenPostalPicker::pick(const std::vector<store::Record>& rows, bool canada) {
    // Remembered before hiding, so a window that was already hidden is not brought up afterwards.
    const bool was_visible = window_ != nullptr && window_->isVisible();
    if (was_visible) {
        // The main screen is modal itself: a plain hide keeps its own loop running.
        runtime_ui::hide_caller(window_);
    }
    int row = 0;
    if (canada) {
        // The dialog reads the caller's rows by reference, so it lives only within this call.
        SelectZipcodeCanadaScreen screen(rows, window_);
        row = screen.choose(window_);
    } else {
        SelectZipcodeScreen screen(rows, window_);
        row = screen.choose(window_);
    }
    if (was_visible) {
        window_->show();
    }
    return row;
}

QString select_zipcode(store::Database& db, const QVariant& code, QWidget* window) {
    ScreenPostalPicker picker(window);
    runtime_ui::BoxDialogs dialogs(window);
    return tavix::select_zipcode(db, code, picker, dialogs);
}

} // namespace tavix::ui

#pragma once
// What a screen reader is told of both stations' controls, beyond what Qt tells it. Installed
// once by each program before its first screen:
// - the text boxes' interface (text_box_accessible.h);
// - check boxes and option buttons ticked through the reader's action are ticked as a tap ticks
//   them: Qt's own action only flips the box, so the program never hears of the answer and the
//   box shows a tick the record does not hold;
// - a shut control takes no focus: Qt exposes every control with a focus policy as focusable,
//   shut ones too, and a reader then offers the buyer a control that cannot be used.

namespace runtime_ui {

// Installs all of the above (once; later calls do nothing).
void install_accessibility();

} // namespace runtime_ui

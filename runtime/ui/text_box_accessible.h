#pragma once
// What a screen reader hears of a one-line text box. Qt's own interface reports every text box
// "editable", a locked (read-only) answer too, so a reader offers to edit it and its text
// interface changes it; and a masked date box with nothing in it reads "//". The interface
// installed here reports a locked box read-only and not editable, takes no edit through the
// reader while it is locked or shut, and reads an empty masked box as empty (a filled one reads
// as shown, "01/02/1990").

class QLineEdit;
class QString;

namespace runtime_ui {

// Installs the interface for every plain text box of the program (once; later calls do
// nothing). Boxes inside a spin box or an editable drop-down keep Qt's: their owner speaks
// for them.
void install_text_box_accessibility();

// The text a reader hears of the box: empty when a masked box holds none of its blanks'
// characters, else the text as shown, unfilled blanks as spaces.
QString spoken_text(const QLineEdit* box);

} // namespace runtime_ui

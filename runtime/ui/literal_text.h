#pragma once
// Qt reads "&" in the text of a button, check box, option button, tab, group title or a label with
// a buddy as the marker of an access key and drops it: "A & D Book Browser" would show as
// "A _D Book Browser". Every such text that is not meant to carry an access key goes through
// literal(), so that it shows exactly as written.

#include <QString>

namespace runtime_ui {

// The text escaped for Qt's access-key reading: each "&" doubled.
QString literal(const QString& text);

// What Qt shows for a text it reads for access keys: "&&" is one "&", a single "&" vanishes.
QString shown_text(const QString& text);

} // namespace runtime_ui

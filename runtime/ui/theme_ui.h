#pragma once
// Colours a screen by the theme rules. A control's comment is its "comment" property; a named
// control of ours (an object name not beginning "qt_") without that property has an empty comment,
// so it takes the unmarked colours. Unnamed parts inside Qt's own widgets carry no comment and
// keep their colours.

#include "runtime/theme.h"

#include <QString>

class QColor;
class QWidget;

namespace runtime_ui {

inline constexpr char comment_property[] = "comment";

// The control's comment; a null text when it carries none.
QString comment_of(const QWidget* control);
runtime::ControlKind control_kind(const QWidget* control);

void apply_theme_to_control(QWidget* control,
                            const runtime::ThemeColors& colors = runtime::theme_globals().colors);
void apply_theme(QWidget* container,
                 const runtime::ThemeColors& colors = runtime::theme_globals().colors);

// Opens or shuts a control for input. A shut text box is read-only as well, so that a screen
// reader hears its value as one it cannot change rather than as an "editable" box; a box that is
// read-only by design stays so when opened.
void set_open(QWidget* control, bool open);

// WCAG's contrast ratio of two colours (1 to 21), from their relative luminances.
double contrast_ratio(const QColor& a, const QColor& b);

} // namespace runtime_ui

#pragma once
// Applies the theme and the window preferences to a screen when it opens, and stores them when
// it closes. The program sets the preferences store once at start-up; without one, screens are
// still coloured but keep their designed size and place.

#include "runtime/form_preferences.h"

#include <memory>

class QWidget;

namespace runtime_ui {

// The program's preferences store (nullptr to forget it, at shut-down).
void set_form_preferences_store(std::shared_ptr<runtime::FormPreferences> preferences);
std::shared_ptr<runtime::FormPreferences> form_preferences_store();

// A screen names its designed size in this property (a QSize). Without it, the size it has when
// it loads its preferences is its designed size, or its layout's size when it was never shown
// nor sized.
inline constexpr char designed_size_property[] = "designed_size";

// Does nothing for a widget that is not a screen (a top-level window).
void load_form_preferences(QWidget* screen);
void save_form_preferences(QWidget* screen);

} // namespace runtime_ui

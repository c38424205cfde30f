#pragma once
// The touch presentation: a program used by touch at arm's length (the customer station) turns it
// on once at start-up, and every box and screen it opens over its pages is built touch-sized:
// text of the pages' size, buttons and list rows a finger hits. A desk program used with a mouse
// leaves it off and keeps its compact boxes.

#include <QSize>

class QWidget;

namespace runtime_ui {

// At the designed size; the form-resizing component scales both with the window.
inline constexpr int touch_text_px = 18;   // text read at arm's length
inline constexpr int touch_target_px = 44; // the least a finger hits reliably (WCAG 2.5.5)
// The smallest display a touch screen must fit on whole.
inline constexpr QSize touch_least_display{1024, 768};

void set_touch_presentation(bool on);
bool touch_presentation();

// With the switch on, makes a newly built screen touch-sized: its fonts grow in proportion until
// the smallest is touch_text_px, its buttons and grid rows reach touch_target_px, and its designed
// size (the designed-size property, else its size) grows with the text, at least to what its
// layout needs and until a text area without a scroll bar shows its whole text, within
// touch_least_display. The screen is resized to it; the grown size is also the least a saved
// window size can make it. Off, does nothing. Call it once the screen's widgets are built.
void present_for_touch(QWidget* screen);

// With the switch on, makes the lists of a screen a finger's size: list rows, drop-down entries
// and grid rows at least touch_target_px high, scroll bars at least touch_target_px wide (and
// their handles as long). present_for_touch does this too; the main screen of the station calls
// it for its pages; `scroll_areas` false leaves the scroll bars of plain scrolled areas (a page
// read on a desktop, with a mouse) as they are. Off, does nothing.
void touch_lists(QWidget* screen, bool scroll_areas = true);

} // namespace runtime_ui

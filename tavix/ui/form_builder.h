#pragma once
// Small builders for the data pages: captioned fields with the red asterisk of a required item,
// sized for a finger on the tablet, each with an accessible name that reads its question.

#include <QString>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;
class QBoxLayout;
class QVBoxLayout;

namespace tavix::ui {

// Sizes at the designed window size; the form-resizing component scales them with the window.
inline constexpr int page_text_px = 18;    // every text of a page, questions included
inline constexpr int touch_target_px = 44; // the least a finger can hit reliably

// Sets a page up for the tablet: a larger type. Call first in a page's constructor, before its
// children inherit the font.
void touch_page(QWidget* page);
// A check box whose square and whole row are big enough to hit with a finger.
void touch_box(QCheckBox* box);
// A control at least a finger's height.
void touch_height(QWidget* control);
// Red text that keeps a readable contrast on the page of every theme (pure red does not).
void alert_text(QWidget* label);

// The page's body in a scroll area: long federal wording scrolls down on a small screen instead
// of being cut off. Returns the layout of the widget the page's questions go on.
QVBoxLayout* scrolled_body(QWidget* page);

QLabel* heading_label(const QString& text, QWidget* parent, double growth = 1.2);
QLabel* question_label(const QString& text, QWidget* parent);
QLabel* required_mark(bool required, QWidget* parent);

// A text box named `name` under its caption, at (row, column) of `grid` spanning `span` columns.
QLineEdit* add_text_field(QGridLayout* grid, int row, int column, int span, const QString& name,
                          const QString& caption, int max_length, bool required,
                          const QString& question, QWidget* parent);
QCheckBox* make_box(const QString& name, const QString& caption, const QString& question,
                    QWidget* parent);

} // namespace tavix::ui

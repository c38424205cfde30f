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

// Sets a page up for the tablet: a larger type. Call first in a page's constructor, before its
// children inherit the font.
void touch_page(QWidget* page);
// A check box whose square is big enough to hit with a finger.
void touch_box(QCheckBox* box);

// The page's body in a scroll area: long federal wording scrolls down on a small screen instead
// of being cut off. Returns the layout of the widget the page's questions go on.
QVBoxLayout* scrolled_body(QWidget* page);

QLabel* heading_label(const QString& text, QWidget* parent, int point_delta = 3);
QLabel* question_label(const QString& text, QWidget* parent);
QLabel* required_mark(bool required, QWidget* parent);

// A text box named `name` under its caption, at (row, column) of `grid` spanning `span` columns.
QLineEdit* add_text_field(QGridLayout* grid, int row, int column, int span, const QString& name,
                          const QString& caption, int max_length, bool required,
                          const QString& question, QWidget* parent);
QCheckBox* make_box(const QString& name, const QString& caption, const QString& question,
                    QWidget* parent);

} // namespace tavix::ui

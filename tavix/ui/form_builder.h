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

namespace tavix::ui {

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

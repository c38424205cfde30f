#pragma once
// Small builders for the data pages: the page's one grid with the red asterisk and the help icon
// of each question in the same place on every page, captioned fields sized for a finger on the
// tablet, each with an accessible name that reads its question.

#include "runtime/ui/touch_presentation.h"

#include <QString>
#include <algorithm>
#include <initializer_list>

class QCheckBox;
class QGridLayout;
class QLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace tavix::ui {

class HelpIcon;

// Sizes at the designed window size; the form-resizing component scales them with the window.
inline constexpr int page_text_px = runtime_ui::touch_text_px; // every text, questions included
using runtime_ui::touch_target_px;

// Sets a page up for the tablet: a larger type. Call first in a page's constructor, before its
// children inherit the font.
void touch_page(QWidget* page);
// A check box whose square and whole row are big enough to hit with a finger.
void touch_box(QCheckBox* box);
// A control at least a finger's height.
void touch_height(QWidget* control);
// Red text that keeps a readable contrast on the page of every theme (pure red does not).
void alert_text(QWidget* label);
// A date box with the mask MM/DD/YYYY: a tap past its first blank puts the cursor on that blank
// (digits typed right of the mask would vanish, and typed near the start skip the first place);
// a tap inside the digits already typed stays there, to correct one.
void masked_date(QLineEdit* box);

// The page's body in a scroll area: long federal wording scrolls down on a small screen instead
// of being cut off. Returns the widget the page's questions go on.
QWidget* scrolled_body(QWidget* page);

QLabel* heading_label(const QString& text, QWidget* parent, double growth = 1.2);
QLabel* question_label(const QString& text, QWidget* parent);
// What a screen reader hears for an answer: its question and its caption, or the question alone
// when the caption is empty (never a name ending in a colon).
QString answer_name(const QString& question, const QString& caption);
QCheckBox* make_box(const QString& name, const QString& caption, const QString& question,
                    QWidget* parent);

// The one layout of a data page, read as the paper form is: left to right, then down, in the
// order of the questions' numbers. Every page has the same leading columns:
//   column 0  the red asterisk of a required item, on the item's first row;
//   column 1  the help icon of a question that has one;
//   then      the page's own columns: the question's text, then its answers.
// Both leading columns keep their width on every page, so the marks, the icons and the texts
// line up from page to page. A question whose answers are all required carries the one asterisk
// of its row (its fields' captions carry none); a required item inside a question that is not
// marked as a whole (the city limits of 10) carries its own on the item's row.
// Controls are made in reading order, which is the order the Tab key follows. Whether a control
// shows is the enabling rules' alone: nothing here shows or hides one.
class FormGrid {
public:
    // The grid on `body`, with one stretch factor per page column (0 for a column as narrow as
    // what it holds).
    FormGrid(QWidget* body, std::initializer_list<int> stretches);

    QGridLayout* grid() const { return grid_; }
    QWidget* body() const { return body_; }
    int columns() const { return columns_; }
    // The row under everything placed so far.
    int next_row() const { return rows_; }

    // A page column that is `px` wide at the designed size whatever it holds (an indent).
    void fixed_column(int column, int px);
    // A question (or heading) on a new row: its asterisk when `required`, its help icon when it
    // has one, its text from page column 0 over `span` columns (all of them when 0). Returns
    // the row.
    int question(QLabel* text, bool required, HelpIcon* help, int span = 0);
    // The same for an item that is its own answer (a box whose caption is the question).
    int item(QWidget* w, bool required, HelpIcon* help, int span = 0);
    // The asterisk of a required item at `row`.
    void mark(int row);
    // `w` at `row`, from page column `column` over `span` columns (to the last when 0).
    void put(QWidget* w, int row, int column, int span = 1, Qt::Alignment align = {});
    // A few controls that belong together in one cell (a box and its note beside it).
    void put(QLayout* l, int row, int column, int span = 1);
    // A text box under its caption: the caption on `row`, the box on the row after it.
    QLineEdit* text_field(int row, int column, int span, const QString& name,
                          const QString& caption, int max_length, const QString& question);
    // `w` across the whole page, the leading columns included (a wide list).
    void put_across(QWidget* w);
    // A question's check boxes left to right on `row` from the text column, each over its span.
    struct Box {
        const char* name;
        const char* caption;
        int span;
    };
    void boxes(int row, std::initializer_list<Box> boxes, const QString& question);
    // A line across the page between two questions.
    void rule();
    // The rows take their height; what is left stays under the last.
    void finish();

private:
    void used(int row) { rows_ = std::max(rows_, row + 1); }
    QWidget* body_;
    QGridLayout* grid_;
    int columns_;
    int rows_ = 0;
};

} // namespace tavix::ui

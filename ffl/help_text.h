#pragma once
// Help texts as a terminal of 80 columns shows them: the texts are written once, as sentences
// and option tables, and wrapped here when they are printed.

#include <QString>

namespace ffl {

inline constexpr int help_width = 80;

// Reflows `text`: the first line (the usage line) wraps under itself; lines that do not begin
// with a blank are paragraphs, joined and wrapped; an indented line that is too long wraps its
// description under the description's first column (or a little deeper than its own indent).
QString fit_help(const QString& text, int width = help_width);

// One line of `ffl --help`: the name in a column, the sentence wrapped under that column.
QString help_list_line(const QString& name, const QString& summary, int width = help_width);

} // namespace ffl

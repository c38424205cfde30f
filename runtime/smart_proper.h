#pragma once
// The house style for typed names, addresses and descriptions: every word capitalised, with the
// store's fixed exceptions (brand words and abbreviations in capitals, joining words and units in
// lower case, letters after certain marks capitalised, state codes after a comma in capitals).
// Depends on QtCore alone so that every program and tool can use it.

#include <QString>

namespace runtime {

// The normalised text, trimmed of leading and trailing blanks. A pure function of `text`.
QString smart_proper(const QString& text);

} // namespace runtime

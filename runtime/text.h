#pragma once
// Small helpers of text, clock times and ages: no store, no settings, so a module that only
// formats or compares text depends on nothing else.

#include <QDate>
#include <QString>
#include <QStringView>
#include <QVariant>

namespace runtime {

// Joins the lines of every multi-line message and log text.
inline const QString m_crlf = QStringLiteral("\r\n");

// "hh:mm:ss" on the 24-hour clock shown in 12-hour form: "1:45 pm", "12:05:09 am". Empty text
// for empty input, and for text that is not a time of that form.
QString convert_time(QStringView time, bool with_seconds, bool pad_hour);

// The characters 0 to 9 of a text, in order; any value that is not a text gives empty text.
QString just_digits(const QVariant& value);

// Characters a terminal or a printer acts on rather than shows (bell, escape, tab, line breaks,
// the Unicode line and paragraph separators): no stored text holds one.
bool is_control_character(QChar c);
// `text` as typed or pasted into an answer: line breaks and tabs become a blank (they parted
// words), every other control character is dropped.
QString without_control_characters(const QString& text);

// Whole years from `dob` to `ref`; 0 when either is empty, 0 or less for a birth after `ref`.
int age_in_years(const QDate& dob, const QDate& ref);

// The store's plain text equality: `left` equals any `right` it begins with ("BELIZE CITY"
// equals "BELIZE"). Comparisons the rules call exact use text_equals_exactly.
bool text_equals(QStringView left, QStringView right);
bool text_equals_exactly(QStringView left, QStringView right);

} // namespace runtime

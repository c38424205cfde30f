#pragma once
// The one type face of every printed report and PDF. Ligatures are off: an inspector searches a
// PDF for "Rifle" or "Officer", and a text drawn with the "fi" or "ffi" ligature reads back as
// other characters.

#include <QFont>

namespace reports {

// The family every report draws with; shipped by the fonts-dejavu-core package, embedded in the
// PDFs.
inline constexpr char report_family[] = "DejaVu Sans";

// The report face, regular or bold, with no size set.
QFont report_font(bool bold = false);

} // namespace reports

#pragma once
// The files shipped with the programs (lookup data, form wording, pictures and icons), found
// relative to the running program, so that an installed copy and the build tree work alike and
// no path of the machine that built the program is compiled in.

#include <QString>
#include <QStringList>

namespace runtime {

// The folder holding data/ and bitmaps/ for a program in `program_dir`.
QString shipped_dir(const QString& program_dir);
// The same for the running program (its folder, or the working folder without an application).
QString shipped_dir();
// `relative` (for example "data/countries.tsv") inside the running program's shipped files.
QString shipped_file(const QString& relative);

// `--version` and `--help` of a program, answered before anything else starts (a station must
// answer them without a display). Prints to stdout and returns true when one was asked.
bool answer_version_or_help(int argc, char** argv, const char* program, const char* usage);
// "NAME (PRODUCT) VERSION", the line `--version` prints.
QString version_line(const char* program);

} // namespace runtime

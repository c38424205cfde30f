#pragma once
// Where the lookup data shipped with the product (postal codes, countries, help texts) is found.

#include <QString>
#include <QStringList>

namespace ffl {

// A file every copy of the lookup data holds; it tells a data folder of ours from any other.
inline constexpr const char* lookup_marker_file = "zipcodes_us.tsv";

// The folders searched: `data` among the files shipped with the program (runtime::shipped_dir),
// which the build tree lays out as an installed tree does.
QStringList data_dir_candidates(const QString& program_dir);
// The first candidate holding the lookup data; empty when none does.
QString data_dir(const QString& program_dir);
// The same for the running program.
QString data_dir();

} // namespace ffl

#pragma once
// The lookup tables shipped with the product: US ZIP codes, Canadian postal codes, countries and
// the customer station's help texts, read from the data files of ours and bulk-loaded.

#include "store/database.h"

#include <QStringList>
#include <QTextStream>
#include <optional>
#include <vector>

namespace ffl {

// One row per record, one text per field of the table, in the table's field order.
using Rows = std::vector<QStringList>;

// File names inside the lookup data folder (see data_dir()).
inline constexpr const char* zipcodes_us_file = "zipcodes_us.tsv";
inline constexpr const char* zipcodes_canada_file = "zipcodes_canada.tsv";
inline constexpr const char* countries_file = "countries.tsv";
inline constexpr const char* help_file = "tavix_help.toml";

// The help topics of the customer station's help icons.
const QStringList& help_topics();

// Postal codes in TSV (zipcode, city, state[, county]); a first line naming the columns is
// skipped. US codes are 5 digits; Canadian ones are 6 characters, a blank inside dropped and
// upper-cased. Texts are cut to their field's width. A bad line fails the whole file.
std::optional<Rows> read_postal_codes(const QString& path, bool canada, QString* error);
std::optional<Rows> read_countries(const QString& path, QString* error);
// A TOML document of `topic = "text"` entries.
std::optional<Rows> read_help_texts(const QString& path, QString* error);

// Replaces every row of `table` with `rows` in one transaction; every value is bound.
bool replace_rows(store::Database& db, const store::Table& table, const Rows& rows, QString* error);

// Loads the four lookup tables from `source_dir`, one line per table to `log`.
bool load_lookup_data(store::Database& db, const QString& source_dir, QTextStream& log,
                      QString* error);

} // namespace ffl

namespace ffl {

// `ffl import-postal-codes FILE [--canada]`: replaces the US (or Canadian) postal code table.
int cmd_import_postal_codes(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace ffl

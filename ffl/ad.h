#pragma once
// `ffl ad SUBCOMMAND`: the A & D book from a terminal, through the examiner station's own search
// logic (scrutor::AdBrowser), so a store can answer an inspector's question without a screen.
//
// Adding a sub-command: write `int cmd_ad_NAME(const QStringList&, QTextStream&, QTextStream&)`
// (in a file of its own), declare it here and add one line to the table in ad.cpp. Sub-commands
// that work on a selection take the search options through ad_search_options() and
// open_ad_selection(), so every one of them reads the same criteria the same way.

#include "ffl/options.h"
#include "scrutor/ad_browser.h"
#include "store/database.h"

#include <QStringList>
#include <QTextStream>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ffl {

int cmd_ad(const QStringList& args, QTextStream& out, QTextStream& err);

// Each sub-command's name and its whole help text (as `ffl ad NAME --help` prints it, without
// "usage: "), for the console's help, completion and manual.
std::vector<std::pair<QString, QString>> ad_subcommand_helps();

// The sub-commands.
int cmd_ad_search(const QStringList& args, QTextStream& out, QTextStream& err);
int cmd_ad_tag(const QStringList& args, QTextStream& out, QTextStream& err);
int cmd_ad_show(const QStringList& args, QTextStream& out, QTextStream& err); // ad_show.cpp

// The search options: value options (--num-type, --num, --range, --desc, --serial, --acq-from,
// --dis-to, --man, --mod, --cal, --import, --in-house, --acq, --dis, --types, --order) and
// flags (--tagged); --data is among the values.
struct AdSearchOptions {
    QStringList values;
    QStringList flags;
};
AdSearchOptions ad_search_options();
// Their help lines, for a sub-command's help text.
extern const char* const ad_search_help;

// The settings the A & D texts read, from the options' data folder as the examiner station reads
// them; each settings file that cannot be read is reported to `err` and its defaults are used.
scrutor::AdSettings read_ad_settings(const Options& options, const char* command, QTextStream& err);

// An opened book with the options' criteria applied and its order chosen.
struct AdSelection {
    std::unique_ptr<store::Database> db;
    std::unique_ptr<scrutor::AdBrowser> browser;
};
// Opens the data folder, loads the book with the folder's settings, applies the options'
// criteria and order; nullopt after writing "ffl COMMAND: reason" to `err`. A search needs the
// list's fields only (`columns`), an output every field.
std::optional<AdSelection> open_ad_selection(const Options& options, const char* command,
                                             QTextStream& err,
                                             scrutor::AdColumns columns = scrutor::AdColumns::all);
// The criteria and order of the options, without a book; false with a reason.
bool criteria_from_options(const Options& options, scrutor::AdCriteria* criteria,
                           scrutor::AdOrder* order, QString* error);

// "Acquisitions: N    In House: N    Dispositions: N".
QString ad_counts_line(const scrutor::AdCounts& counts);

} // namespace ffl

#pragma once
// Command-line options of the store console's commands: "--name value" options, "--flag"
// switches and positional words. Unknown options are refused, so a typo never goes unnoticed.

#include "store/database.h"

#include <QJsonValue>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTextStream>
#include <memory>
#include <optional>

namespace ffl {

struct Options {
    QStringList positional;
    QMap<QString, QString> values; // "--data" -> "DIR"
    QSet<QString> flags;           // "--force"

    bool has(const QString& flag) const { return flags.contains(flag); }
    QString value(const QString& name, const QString& fallback = {}) const {
        return values.value(name, fallback);
    }
    // The data folder: --data DIR, else the working folder; always absolute.
    QString data_folder() const;
};

// Parses `args` accepting the given value options and flags; nullopt with a reason otherwise.
std::optional<Options> parse_options(const QStringList& args, const QStringList& value_options,
                                     const QStringList& flag_options, QString* error);

// parse_options for a command that takes no positional words; on failure writes
// "ffl COMMAND: reason" to `err` and returns nullopt (the command then exits 1).
std::optional<Options> parse_command_options(const QStringList& args,
                                             const QStringList& value_options,
                                             const QStringList& flag_options, const char* command,
                                             QTextStream& err);

// Opens the data folder named by the options, refusing a missing folder or another schema
// version; on failure writes "ffl COMMAND: reason" to `err` and returns nullptr.
std::unique_ptr<store::Database> open_folder(const Options& options, const char* command,
                                             QTextStream& err);

// A command line the command could not parse (an unknown option, a missing value, a word too
// many) is a usage error: the console then exits 2, not 1. The parsers note it; the console takes
// the note once the command returns.
void note_usage_error();
bool take_usage_error();

// A command's --json answer: one JSON document (an object or an array), compact, on one line, as
// every command writes it. Dates in it are YYYY-MM-DD, times hh:mm:ss on the 24-hour clock.
void write_json(QTextStream& out, const QJsonValue& document);

// Writes the one-line reason of a failed command.
int fail(QTextStream& err, const char* command, const QString& reason);

} // namespace ffl

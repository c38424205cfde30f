#pragma once
// The store console: stands in for the store's FFL application on the command line.

#include <QDate>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <vector>

namespace ffl {

// Runs one command line (without the program name). Output and the one-line reason of a failure
// go to `out` and `err`; the result is the exit code.
int run(const QStringList& args, QTextStream& out, QTextStream& err);

// The console's today, for the commands whose results depend on the date (the form list's ages and
// its last 90 days). The store's runs use the computer's date; tests pin a day of their own so that
// weekends, holidays and the hours around midnight do not change what they expect.
std::function<QDate()>& today_source();

// The one table of commands as text: every command, and every sub-command with a help text of
// its own (`ad search`), with that help text (its usage line first), in the order `ffl --help`
// lists them. Help, suggestions, completion and the manual's list of commands all come from it.
struct HelpEntry {
    QString command;
    QString sub;  // empty for a command, or a command whose sub-commands share its help
    QString help; // without "usage: "
};
std::vector<HelpEntry> help_entries();
// The sub-commands a command's usage line names ("event start|status|show|end"), or those with a
// help of their own; empty for a command without sub-commands.
QStringList subcommands_of(const QString& command);

} // namespace ffl

#pragma once
// What the console's command table gives the shell and the manual: the words that complete a
// command line (`ffl __complete WORD...`, which the bash completion calls) and the manual's list
// of commands (`ffl __manual`, which the build puts into ffl(1)). Neither is listed by --help.

#include <QStringList>
#include <QTextStream>

namespace ffl {

// `words` are the command line's words after "ffl", the last one the word being completed (empty
// at a new word). Prints one candidate a line; "@dir" or "@file" asks the shell for names of
// folders or files. Always 0.
int complete(const QStringList& words, QTextStream& out);

// The COMMANDS section of ffl(1) in roff: every command and sub-command with its help text.
void write_manual_commands(QTextStream& out);

// The options a command (and sub-command) takes, as its help text names them, and the values
// an option's help lists ("--type D|S|L|P|M|T"); for the completion and its tests.
QStringList options_of(const QString& command, const QString& sub);
QStringList values_of(const QString& command, const QString& sub, const QString& option);

} // namespace ffl

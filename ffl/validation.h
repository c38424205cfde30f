#pragma once
// What the store console accepts from its command line, and how it says no: one line that names
// the field, with anything a terminal would act on shown as an escape, and a non-zero exit.

#include <QString>
#include <QTextStream>
#include <optional>

namespace ffl {

// `text` with every control character written as an escape (\n, \t, \x1b...), so that an echoed
// value keeps an error on one line and never moves the cursor or rings the bell.
QString printable(const QString& text);

// Why `value` cannot be stored in `field` because it holds a control character; empty when it
// holds none.
QString control_character_problem(const QString& field, const QString& value);

// `text` read as a whole number from `low` to `high`; nullopt and `reason` (naming `field`)
// otherwise.
std::optional<qint64> whole_number(const QString& field, const QString& text, qint64 low,
                                   qint64 high, QString* reason);

// Writes "ffl COMMAND: reason" as one printable line, followed by the database's own reason
// when a statement failed during the command, and returns the exit code 1.
int fail_line(QTextStream& err, const QString& command, const QString& reason);

// The first database failure of the running command (the console's error hook notes it), taken
// once: by fail_line, or by the console when the command did not report it.
void note_database_failure(const QString& message);
QString take_database_failure();

} // namespace ffl

#pragma once
// The store console: stands in for the store's FFL application on the command line.

#include <QStringList>
#include <QTextStream>

namespace ffl {

// Runs one command line (without the program name). Output and the one-line reason of a failure
// go to `out` and `err`; the result is the exit code.
int run(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace ffl

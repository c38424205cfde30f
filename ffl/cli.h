#pragma once
// The store console: stands in for the store's FFL application on the command line.

#include <QDate>
#include <QStringList>
#include <QTextStream>
#include <functional>

namespace ffl {

// Runs one command line (without the program name). Output and the one-line reason of a failure
// go to `out` and `err`; the result is the exit code.
int run(const QStringList& args, QTextStream& out, QTextStream& err);

// The console's today, for the commands whose results depend on the date (the form list's ages and
// its last 90 days). The store's runs use the computer's date; tests pin a day of their own so that
// weekends, holidays and the hours around midnight do not change what they expect.
std::function<QDate()>& today_source();

} // namespace ffl

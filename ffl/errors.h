#pragma once
// `ffl errors`: the error log both stations and the console write, for the store's terminal.

#include <QStringList>
#include <QTextStream>

namespace ffl {

extern const char errors_help[];

int cmd_errors(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace ffl

#pragma once
// `ffl register`: names a data folder as the store of this computer's stations, so that a
// station started from the desktop's menu finds it.

#include <QStringList>
#include <QTextStream>

namespace ffl {

extern const char register_help[];

int cmd_register(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace ffl

#pragma once
// The store console's commands that drive stations and events, as the store's FFL application
// does: list the registry, start, show, move and end an event, recertification and edit events,
// authorizing and shutting down a station. Bad input writes nothing and exits non-zero.

#include <QStringList>
#include <QTextStream>

namespace ffl {

int cmd_stations(const QStringList& args, QTextStream& out, QTextStream& err);
int cmd_event(const QStringList& args, QTextStream& out, QTextStream& err);
int cmd_recertify(const QStringList& args, QTextStream& out, QTextStream& err);
int cmd_edit(const QStringList& args, QTextStream& out, QTextStream& err);
int cmd_authorize(const QStringList& args, QTextStream& out, QTextStream& err);
int cmd_shutdown(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace ffl

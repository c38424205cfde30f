#pragma once
// `ffl forms list|report`: the examiner's form browser without a screen. The same search state,
// event list and audit report as the browser, so a store can list its open delayed checks every
// morning and print the audit report from the command line.

#include "scrutor/form_events.h"

#include <QStringList>
#include <QTextStream>
#include <optional>

namespace ffl {

// The search options (--number, --age, --name, --status, --saved) over the browser's opening
// state; nullopt with a reason for a value the browser could not have been given.
std::optional<scrutor::SearchState> search_from_options(const QMap<QString, QString>& values,
                                                        QString* error);

int cmd_forms(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace ffl

#pragma once
// `ffl ad export` and `ffl ad report`: the examiner station's two A & D outputs for the
// selection of `ffl ad search`, or for one firearm of it (--item, as the highlighted row).

#include <QStringList>
#include <QTextStream>

namespace ffl {

int cmd_ad_export(const QStringList& args, QTextStream& out, QTextStream& err);
int cmd_ad_report(const QStringList& args, QTextStream& out, QTextStream& err);

extern const char* const ad_export_help;
extern const char* const ad_report_help;

} // namespace ffl

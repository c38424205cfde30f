#pragma once
// `ffl verify`: recomputes every seal of certified forms and their chain and lists each form
// whose answers or signature images changed after sealing; exit code 0 only when all hold.
// `ffl migrate`: brings a data folder of an older schema version up to this one.

#include <QStringList>
#include <QTextStream>

namespace ffl {

inline constexpr const char* verify_help =
    "ffl verify [--data DIR] [--json]\n"
    "Checks the seals of certified forms: every seal's hash, the chain of seals, and each\n"
    "form's Section B and D answers and signature images against its latest seal. Lists each\n"
    "form that changed after sealing (with the items) and any break in the chain; exits 0 only\n"
    "when every seal holds.\n";
inline constexpr const char* migrate_help =
    "ffl migrate [--data DIR]\n"
    "Brings a data folder of an older schema version up to this program's version, one\n"
    "numbered step at a time.\n";

int cmd_verify(const QStringList& args, QTextStream& out, QTextStream& err);
int cmd_migrate(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace ffl

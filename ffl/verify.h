#pragma once
// `ffl verify`: recomputes every seal of certified forms and their chain, lists each form whose
// sealed answers, lines or images changed after sealing or whose seal is missing, and prints
// the chain's head; exit code 0 only when all hold.
// `ffl migrate`: brings a data folder of an older schema version up to this one.

#include <QStringList>
#include <QTextStream>

namespace ffl {

inline constexpr const char* verify_help =
    "ffl verify [--data DIR] [--json] [--since COUNT:HASH]\n"
    "Checks the seals of certified forms: every seal's hash, the chain of seals from where\n"
    "sealing began, that every form certified and handed over since has its seal, and each\n"
    "form's Section A, B and D answers, firearm lines and signature images against its latest\n"
    "seal. Lists each form that changed after sealing (with the items), each that lacks its\n"
    "seal and any break in the chain, then prints the chain's head: write it down. With\n"
    "--since, also proves that a head written down earlier is still where today's chain comes\n"
    "from (nothing up to it removed or rewritten; at least 16 digits of its hash). Exits 0 only\n"
    "when every seal holds.\n";
inline constexpr const char* migrate_help =
    "ffl migrate [--data DIR]\n"
    "Brings a data folder of an older schema version up to this program's version, one\n"
    "numbered step at a time. On PostgreSQL a step waits 10 s for a lock another session\n"
    "holds on the tables, then names that session and leaves the step undone.\n";

int cmd_verify(const QStringList& args, QTextStream& out, QTextStream& err);
int cmd_migrate(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace ffl

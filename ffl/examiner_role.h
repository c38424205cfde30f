#pragma once
// `ffl examiner-role`: the PostgreSQL role the examiner station connects as, with exactly the
// rights it needs, named in the data folder's connection file as `examiner_user`.

#include "store/database.h"

#include <QStringList>
#include <QTextStream>

namespace ffl {

inline constexpr const char* examiner_role_help =
    "ffl examiner-role [--data DIR] ROLE\n"
    "PostgreSQL only; run it as a role that owns the store's tables and may create roles.\n"
    "Creates or updates ROLE (a login role; give it a password or another way in as the\n"
    "server's rules ask) with exactly what the examiner station needs: SELECT on every table\n"
    "of the store; UPDATE of invt_guns.atf_review and INSERT of an invt_guns record holding\n"
    "only an item number (one per item); INSERT, UPDATE of status and removal (through a\n"
    "function) of its own tavix_machines row (the \"ATF-\" row its session claimed, by\n"
    "row-level security); INSERT into errorlog; INSERT and UPDATE\n"
    "of form_preferences. Every other right of an existing ROLE is taken away (attributes,\n"
    "memberships, rights on the database, schema and tables); one it owns or keeps from\n"
    "PUBLIC or another grantor is refused, naming it. The\n"
    "connection file gains examiner_user = ROLE, and the examiner station connects as ROLE.\n";

// Grants `role` its rights on the folder's schema; false with a one-line reason. A change the
// run made for other roles too is told in `notices`, a line each.
bool grant_examiner_role(store::Database& db, const QString& role, QStringList* notices,
                         QString* error);

int cmd_examiner_role(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace ffl

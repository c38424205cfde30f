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
    "of its own computer's form_preferences rows. Every other right of an existing ROLE is\n"
    "taken away (attributes, memberships, rights on the database, schema and tables); one it\n"
    "owns or keeps from PUBLIC or another grantor is refused, naming it.\n"
    "The role makes no temporary tables or large objects. As a superuser the command adds an\n"
    "event trigger refusing them to the store's examiner roles only; on a database where PUBLIC\n"
    "may create large objects it takes that from PUBLIC and gives it to every other existing\n"
    "role (roles made later lack it, and the command says so). Run by a role that is not a\n"
    "superuser, it refuses ROLE as long as ROLE could still make them. A lock held on the\n"
    "store's tables is waited for 10 s, then the holding sessions are named. The\n"
    "connection file gains examiner_user = ROLE, and the examiner station connects as ROLE.\n";

// Grants `role` its rights on the folder's schema; false with a one-line reason. A change the
// run made for other roles too is told in `notices`, a line each.
bool grant_examiner_role(store::Database& db, const QString& role, QStringList* notices,
                         QString* error);

int cmd_examiner_role(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace ffl

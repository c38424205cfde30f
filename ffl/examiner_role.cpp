#include "ffl/examiner_role.h"

#include "ffl/options.h"
#include "store/examiner_writer.h"
#include "store/lock_wait.h"
#include "store/open.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>
#include <vector>

namespace ffl {
namespace {

constexpr const char* command = "examiner-role";

// A role name that needs no quoting and compares equal to itself in a policy.
bool plain_role(const QString& role) {
    // One leading character plus up to 62 more makes 63, the longest identifier PostgreSQL keeps
    // by default; "atf_1" passes, while "1atf" and "ATF" fail.
    static const QRegularExpression re(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    return re.match(role).hasMatch();
}

} // namespace

namespace {

// What the examiner station may write beyond reading every table: per table, the privileges
// and the columns they cover (empty: every column).
struct Allowed {
    const char* table;
    const char* privilege;
    QStringList columns;
};

const std::vector<Allowed>& examiner_writes() {
    static const std::vector<Allowed> list = {
        {"invt_guns", "UPDATE", {QStringLiteral("atf_review")}},
        {"invt_guns", "INSERT", {QStringLiteral("item"), QStringLiteral("atf_review")}},
        {"errorlog", "INSERT", {}},
        {"form_preferences", "INSERT", {}},
        // Column rights, not the table's: a table's UPDATE would also let the role lock the
        // whole table, and every station reads it as it opens a window.
        {"form_preferences",
         "UPDATE",
         {QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("left"),
          QStringLiteral("top"), QStringLiteral("windowstat"), QStringLiteral("owidth"),
          QStringLiteral("oheight")}},
        {"tavix_machines", "INSERT", {}},
        {"tavix_machines", "UPDATE", {QStringLiteral("status")}},
    };
    return list;
}

bool allowed(const QString& table, const QString& privilege, const QString& column) {
    for (const Allowed& a : examiner_writes()) {
        if (table == QLatin1String(a.table) && privilege == QLatin1String(a.privilege) &&
            (a.columns.isEmpty() || a.columns.contains(column))) {
            return true;
        }
    }
    return false;
}

// The functions that create a large object; PUBLIC may run them unless a superuser revoked it.
// (lo_import reads a server file, and only a superuser may run it.)
const char* const large_object_makers[] = {"pg_catalog.lo_creat(integer)",
                                           "pg_catalog.lo_create(oid)",
                                           "pg_catalog.lo_from_bytea(oid, bytea)"};

// The advisory lock key (the first of two) of a run of this command that changes what every
// role of the database holds.
constexpr int database_rights_key = 4475;

// The event trigger that refuses every CREATE, ALTER, DROP and the like, temporary tables
// included, to the examiner roles of every store of the database, and its function. They live
// in a schema of their own, which no store's removal takes with it: an event trigger whose
// function goes while other sessions run DDL makes their statements fail.
constexpr const char* no_ddl_schema = "ffl_examiners";
constexpr const char* no_ddl_function = "refuse_ddl";
constexpr const char* no_ddl_trigger = "ffl_examiner_no_ddl";

// True (an SQL condition) when the event trigger is in place and enabled.
QString ddl_refused() {
    return QStringLiteral("EXISTS (SELECT 1 FROM pg_catalog.pg_event_trigger e JOIN "
                          "pg_catalog.pg_proc p ON p.oid = e.evtfoid JOIN pg_catalog.pg_namespace "
                          "n ON n.oid = p.pronamespace WHERE e.evtname = '%1' AND n.nspname = '%2' "
                          "AND p.proname = '%3' AND e.evtevent = 'ddl_command_start' AND "
                          "e.evtenabled IN ('O', 'A') AND e.evttags IS NULL)")
        .arg(QLatin1String(no_ddl_trigger), QLatin1String(no_ddl_schema),
             QLatin1String(no_ddl_function));
}

// True when one of the roles `who` (an SQL list of role oids) is an examiner role of the
// schemas `where` picks: one that a store's leave function is granted to, beside its owner.
// No role can give itself that grant.
QString examiner_among(const QString& who, const QString& where) {
    return QStringLiteral("EXISTS (SELECT 1 FROM pg_catalog.pg_proc p, "
                          "pg_catalog.aclexplode(p.proacl) a WHERE %1 AND p.proname = '%2' AND "
                          "a.grantee <> p.proowner AND a.privilege_type = 'EXECUTE' AND a.grantee "
                          "IN (%3))")
        .arg(where, QLatin1String(store::examiner_leave_function), who);
}

// No temporary table, view or sequence either (the one kind of object PUBLIC may create on
// every database): the event trigger refuses every CREATE, ALTER and DROP of an examiner role
// and no other role's. Only a superuser may make one; one run at a time does.
bool refuse_ddl_to_examiners(QSqlQuery& q, QString* error) {
    auto run = [&](const QString& sql) {
        if (!q.exec(sql)) {
            *error = store::one_line(q.lastError().text());
            return false;
        }
        return true;
    };
    const QString function =
        QStringLiteral("%1.%2").arg(QLatin1String(no_ddl_schema), QLatin1String(no_ddl_function));
    const QString trigger = QLatin1String(no_ddl_trigger);
    if (!run(QStringLiteral("SELECT pg_advisory_xact_lock(%1, 0)").arg(database_rights_key)) ||
        !run(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(QLatin1String(no_ddl_schema))) ||
        !run(QStringLiteral(
                 "CREATE OR REPLACE FUNCTION %1() RETURNS event_trigger LANGUAGE plpgsql SET "
                 "search_path = pg_catalog, pg_temp AS $$ BEGIN IF %2 THEN RAISE EXCEPTION "
                 "'the examiner''s role creates no objects, temporary ones included: % "
                 "refused', tg_tag USING ERRCODE = '42501'; END IF; END $$")
                 .arg(function,
                      examiner_among(QStringLiteral("SELECT oid FROM pg_catalog.pg_roles WHERE "
                                                    "rolname IN (session_user, current_user)"),
                                     QStringLiteral("true"))))) {
        return false;
    }
    if (!run(QStringLiteral("SELECT %1").arg(ddl_refused())) || !q.next()) {
        return false;
    }
    if (q.value(0).toBool()) {
        return true;
    }
    return run(QStringLiteral("DROP EVENT TRIGGER IF EXISTS %1").arg(trigger)) &&
           run(QStringLiteral("CREATE EVENT TRIGGER %1 ON ddl_command_start EXECUTE FUNCTION %2()")
                   .arg(trigger, function)) &&
           run(QStringLiteral("ALTER EVENT TRIGGER %1 ENABLE ALWAYS").arg(trigger));
}

// Large objects are made through functions PUBLIC may run, and PostgreSQL keeps no right from
// a single role while PUBLIC holds it. So the first run by a superuser takes them from PUBLIC
// and gives them to every other role that exists (examiner roles of the database's stores,
// the server's predefined pg_ roles and superusers aside, which need no grant), so that those
// keep what they had. Later runs find PUBLIC without them and change nothing. Adds a line for
// the user saying so, to `notices`.
bool take_large_objects_from_public(QSqlQuery& q, const QString& role, QStringList* notices,
                                    QString* error) {
    QStringList makers;
    for (const char* f : large_object_makers) {
        makers << QString::fromLatin1(f);
    }
    const QString held_by_public =
        QStringLiteral(
            "SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_proc p, pg_catalog.aclexplode(coalesce("
            "p.proacl, pg_catalog.acldefault('f', p.proowner))) a WHERE p.oid IN "
            "('%1'::regprocedure, "
            "'%2'::regprocedure, '%3'::regprocedure) AND a.grantee = 0 AND a.privilege_type = "
            "'EXECUTE')")
            .arg(makers[0], makers[1], makers[2]);
    auto run = [&](const QString& sql) {
        if (!q.exec(sql)) {
            *error = store::one_line(q.lastError().text());
            return false;
        }
        return true;
    };
    if (!run(held_by_public) || !q.next()) {
        return false;
    }
    if (!q.value(0).toBool()) {
        return true;
    }
    // A function's rights are one catalogue row of the database: one run at a time writes it.
    q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?, 0)"));
    q.addBindValue(database_rights_key);
    if (!q.exec()) {
        *error = store::one_line(q.lastError().text());
        return false;
    }
    if (!run(held_by_public) || !q.next()) {
        return false;
    }
    if (!q.value(0).toBool()) {
        return true;
    }
    q.prepare(QStringLiteral("SELECT r.rolname FROM pg_catalog.pg_roles r WHERE NOT r.rolsuper "
                             "AND r.rolname NOT LIKE 'pg\\_%' AND r.rolname <> ? AND NOT ") +
              examiner_among(QStringLiteral("r.oid"), QStringLiteral("true")) +
              QStringLiteral(" ORDER BY 1"));
    q.addBindValue(role);
    if (!q.exec()) {
        *error = store::one_line(q.lastError().text());
        return false;
    }
    QStringList others;
    while (q.next()) {
        others << store::quoted(q.value(0).toString());
    }
    const QString functions = makers.join(QStringLiteral(", "));
    if (!others.isEmpty() && !run(QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2")
                                      .arg(functions, others.join(QStringLiteral(", "))))) {
        return false;
    }
    if (!run(QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC").arg(functions))) {
        return false;
    }
    *notices << QStringLiteral(
                    "large objects: PUBLIC may no longer create them in this database; "
                    "the %1 existing roles besides examiner roles and superusers were "
                    "given EXECUTE on lo_creat, lo_create and lo_from_bytea; a role made "
                    "from now on needs that grant to create large objects")
                    .arg(others.size());
    return true;
}

// Every right `role` holds, itself or through a role it belongs to or PUBLIC, beyond the
// examiner's: the role's attributes and memberships, CREATE on the database and the schema,
// and every write on the schema's tables and columns. Empty when it holds exactly the
// examiner's; nullopt (with `error`) when the catalogues cannot be read.
std::optional<QStringList> rights_beyond(QSqlQuery& q, const QString& role, const QString& schema,
                                         QString* error) {
    QStringList beyond;
    auto run = [&](const QString& sql, const QVariantList& binds) {
        q.prepare(sql);
        for (const QVariant& b : binds) {
            q.addBindValue(b);
        }
        if (!q.exec()) {
            *error = store::one_line(q.lastError().text());
            return false;
        }
        return true;
    };
    if (!run(QStringLiteral("SELECT rolsuper, rolcreatedb, rolcreaterole, rolreplication, "
                            "rolbypassrls FROM pg_catalog.pg_roles WHERE rolname = ?"),
             {role})) {
        return std::nullopt;
    }
    if (q.next()) {
        const char* attributes[] = {"SUPERUSER", "CREATEDB", "CREATEROLE", "REPLICATION",
                                    "BYPASSRLS"};
        for (int i = 0; i < 5; ++i) {
            if (q.value(i).toBool()) {
                beyond << QString::fromLatin1(attributes[i]);
            }
        }
    }
    if (!run(QStringLiteral("SELECT r.rolname FROM pg_catalog.pg_auth_members m JOIN "
                            "pg_catalog.pg_roles r ON r.oid = m.roleid JOIN pg_catalog.pg_roles "
                            "u ON u.oid = m.member WHERE u.rolname = ? ORDER BY 1"),
             {role})) {
        return std::nullopt;
    }
    while (q.next()) {
        beyond << QStringLiteral("membership of %1").arg(q.value(0).toString());
    }
    if (!run(QStringLiteral("SELECT has_database_privilege(?, current_database(), 'CREATE'), "
                            "has_schema_privilege(?, ?, 'CREATE')"),
             {role, role, schema})) {
        return std::nullopt;
    }
    if (q.next()) {
        if (q.value(0).toBool()) {
            beyond << QStringLiteral("CREATE on the database");
        }
        if (q.value(1).toBool()) {
            beyond << QStringLiteral("CREATE on schema %1").arg(schema);
        }
    }
    // Temporary objects: TEMPORARY on the database is PUBLIC's, and only the event trigger keeps
    // the role from using it; large objects through PUBLIC's functions.
    if (!run(QStringLiteral(
                 "SELECT has_database_privilege(?, current_database(), 'TEMPORARY') "
                 "AND NOT (%1), has_function_privilege(?, 'pg_catalog.lo_creat(integer)', "
                 "'EXECUTE'), has_function_privilege(?, 'pg_catalog.lo_create(oid)', "
                 "'EXECUTE'), has_function_privilege(?, "
                 "'pg_catalog.lo_from_bytea(oid, bytea)', 'EXECUTE')")
                 .arg(ddl_refused()),
             {role, role, role, role})) {
        return std::nullopt;
    }
    if (q.next()) {
        if (q.value(0).toBool()) {
            beyond << QStringLiteral("TEMPORARY on the database (temporary tables)");
        }
        for (int i = 0; i < 3; ++i) {
            if (q.value(i + 1).toBool()) {
                beyond << QStringLiteral("EXECUTE on %1 (large objects)")
                              .arg(QLatin1String(large_object_makers[i]));
            }
        }
    }
    // Whole-table rights, then the column rights of the columns the examiner may not write.
    if (!run(QStringLiteral(
                 "SELECT c.relname, p.privilege FROM pg_catalog.pg_class c JOIN "
                 "pg_catalog.pg_namespace n ON n.oid = c.relnamespace CROSS JOIN (VALUES "
                 "('INSERT'), ('UPDATE'), ('DELETE'), ('TRUNCATE'), ('REFERENCES'), "
                 "('TRIGGER')) p(privilege) WHERE n.nspname = ? AND c.relkind IN ('r', 'p') "
                 "AND has_table_privilege(?, c.oid, p.privilege) ORDER BY 1, 2"),
             {schema, role})) {
        return std::nullopt;
    }
    while (q.next()) {
        const QString table = q.value(0).toString();
        const QString privilege = q.value(1).toString();
        const bool whole_table = [&] {
            for (const Allowed& a : examiner_writes()) {
                if (table == QLatin1String(a.table) && privilege == QLatin1String(a.privilege)) {
                    return a.columns.isEmpty();
                }
            }
            return false;
        }();
        if (!whole_table) {
            beyond << QStringLiteral("%1 on %2").arg(privilege, table);
        }
    }
    if (!run(QStringLiteral(
                 "SELECT c.relname, a.attname, p.privilege FROM pg_catalog.pg_class c JOIN "
                 "pg_catalog.pg_namespace n ON n.oid = c.relnamespace JOIN "
                 "pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT "
                 "a.attisdropped CROSS JOIN (VALUES ('INSERT'), ('UPDATE'), ('REFERENCES')) "
                 "p(privilege) WHERE n.nspname = ? AND c.relkind IN ('r', 'p') AND NOT "
                 "has_table_privilege(?, c.oid, p.privilege) AND has_column_privilege(?, c.oid, "
                 "a.attnum, p.privilege) ORDER BY 1, 2, 3"),
             {schema, role, role})) {
        return std::nullopt;
    }
    while (q.next()) {
        const QString table = q.value(0).toString();
        const QString column = q.value(1).toString();
        const QString privilege = q.value(2).toString();
        if (!allowed(table, privilege, column)) {
            beyond << QStringLiteral("%1 of %2.%3").arg(privilege, table, column);
        }
    }
    return beyond;
}

// What `role` owns of the store: an owner holds every right, and no REVOKE takes them away.
std::optional<QStringList> owned_by(QSqlQuery& q, const QString& role, const QString& schema,
                                    QString* error) {
    q.prepare(QStringLiteral(
        "SELECT 'the database' FROM pg_catalog.pg_database d WHERE d.datname = "
        "current_database() AND pg_catalog.pg_get_userbyid(d.datdba) = ? UNION ALL SELECT "
        "'schema ' || n.nspname FROM pg_catalog.pg_namespace n WHERE n.nspname = ? AND "
        "pg_catalog.pg_get_userbyid(n.nspowner) = ? UNION ALL SELECT 'table ' || c.relname FROM "
        "pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE "
        "n.nspname = ? AND pg_catalog.pg_get_userbyid(c.relowner) = ?"));
    for (const QString& b : {role, schema, role, schema, role}) {
        q.addBindValue(b);
    }
    if (!q.exec()) {
        *error = store::one_line(q.lastError().text());
        return std::nullopt;
    }
    QStringList owned;
    while (q.next()) {
        owned << q.value(0).toString();
    }
    return owned;
}

} // namespace

bool grant_examiner_role(store::Database& db, const QString& role, QStringList* notices,
                         QString* error) {
    QSqlQuery q(db.connection());
    q.exec(QStringLiteral("SELECT current_schema(), current_database(), (SELECT rolsuper FROM "
                          "pg_catalog.pg_roles WHERE rolname = current_user)"));
    const bool found = q.next();
    const QString schema = found ? q.value(0).toString() : QString();
    const QString database = found ? q.value(1).toString() : QString();
    const bool superuser = found && q.value(2).toBool();
    if (schema.isEmpty()) {
        *error = QStringLiteral("the folder's schema cannot be found");
        return false;
    }
    const QString r = store::quoted(role);
    auto t = [&schema](const char* table) {
        return store::quoted(schema) + u'.' + store::quoted(QString::fromLatin1(table));
    };
    q.prepare(QStringLiteral("SELECT rolsuper, rolcreatedb, rolcreaterole, rolreplication, "
                             "rolbypassrls FROM pg_catalog.pg_roles WHERE rolname = ?"));
    q.addBindValue(role);
    if (!q.exec()) {
        *error = store::one_line(q.lastError().text());
        return false;
    }
    const bool exists = q.next();
    std::vector<bool> on;
    for (int i = 0; exists && i < 5; ++i) {
        on.push_back(q.value(i).toBool());
    }
    QStringList sql;
    // A session of the examiner can hold a lock on a table for as long as it likes (it sets its
    // own time limits back): the command waits a while for it, then names it.
    sql << QStringLiteral("BEGIN") << QStringLiteral("SET LOCAL client_min_messages = warning")
        << store::lock_wait_limit();
    if (exists) {
        const auto owned = owned_by(q, role, schema, error);
        if (!owned) {
            return false;
        }
        if (!owned->isEmpty()) {
            *error = QStringLiteral("role %1 owns %2: the examiner's role owns nothing of the "
                                    "store; choose another role")
                         .arg(role, owned->join(QStringLiteral(", ")));
            return false;
        }
        // An existing role is made exactly the examiner's: its wider attributes are turned off
        // (each only when on, so that no more than the needed right is asked of whoever runs
        // this), its memberships revoked, every right on the database, schema and tables too.
        QString attributes = QStringLiteral("ALTER ROLE %1 LOGIN").arg(r);
        const char* off[] = {"NOSUPERUSER", "NOCREATEDB", "NOCREATEROLE", "NOREPLICATION",
                             "NOBYPASSRLS"};
        for (int i = 0; i < 5; ++i) {
            if (on[static_cast<size_t>(i)]) {
                attributes += u' ' + QString::fromLatin1(off[i]);
            }
        }
        sql << attributes;
        q.prepare(QStringLiteral("SELECT r.rolname FROM pg_catalog.pg_auth_members m JOIN "
                                 "pg_catalog.pg_roles r ON r.oid = m.roleid JOIN "
                                 "pg_catalog.pg_roles u ON u.oid = m.member WHERE u.rolname = ?"));
        q.addBindValue(role);
        if (!q.exec()) {
            *error = store::one_line(q.lastError().text());
            return false;
        }
        while (q.next()) {
            sql << QStringLiteral("REVOKE %1 FROM %2").arg(store::quoted(q.value(0).toString()), r);
        }
    } else {
        sql << QStringLiteral("CREATE ROLE %1 LOGIN").arg(r);
    }
    // The database's rights are one catalogue row that every store on the server shares: it
    // is written only when the role has rights of its own there, or lacks the connection.
    q.prepare(QStringLiteral(
        "SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_database d, aclexplode(d.datacl) a JOIN "
        "pg_catalog.pg_roles r ON r.oid = a.grantee WHERE d.datname = current_database() AND "
        "r.rolname = ? AND a.privilege_type <> 'CONNECT'), EXISTS (SELECT 1 FROM "
        "pg_catalog.pg_database d, aclexplode(coalesce(d.datacl, acldefault('d', d.datdba))) a "
        "WHERE d.datname = current_database() AND a.privilege_type = 'CONNECT' AND (a.grantee "
        "= 0 OR a.grantee IN (SELECT oid FROM pg_catalog.pg_roles WHERE rolname = ?)))"));
    q.addBindValue(role);
    q.addBindValue(role);
    if (!q.exec() || !q.next()) {
        *error = store::one_line(q.lastError().text());
        return false;
    }
    if (q.value(0).toBool()) {
        sql << QStringLiteral("REVOKE ALL ON DATABASE %1 FROM %2").arg(store::quoted(database), r);
    }
    if (q.value(0).toBool() || !q.value(1).toBool()) {
        sql << QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(store::quoted(database), r);
    }
    sql << QStringLiteral("REVOKE ALL ON SCHEMA %1 FROM %2").arg(store::quoted(schema), r)
        << QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA %1 FROM %2")
               .arg(store::quoted(schema), r)
        << QStringLiteral("REVOKE ALL ON ALL SEQUENCES IN SCHEMA %1 FROM %2")
               .arg(store::quoted(schema), r);
    sql << QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(store::quoted(schema), r);
    for (const store::Table& table : store::all_tables()) {
        sql << QStringLiteral("GRANT SELECT ON %1.%2 TO %3")
                   .arg(store::quoted(schema), store::quoted(table.name), r);
    }
    for (const Allowed& a : examiner_writes()) {
        QStringList columns;
        for (const QString& c : a.columns) {
            columns << store::quoted(c);
        }
        sql << QStringLiteral("GRANT %1%2 ON %3 TO %4")
                   .arg(QLatin1String(a.privilege),
                        columns.isEmpty() ? QString()
                                          : QStringLiteral(" (%1)").arg(columns.join(u',')),
                        t(a.table), r);
    }
    // Every other role keeps seeing and writing every row; the examiner's own policies are
    // restrictive, so they narrow only its writes: to the registry row of the examiner station
    // whose claim the session holds, and to a details record for an item that has none.
    auto every_row = [&sql](const QString& table) {
        sql << QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(table)
            << QStringLiteral("DROP POLICY IF EXISTS ffl_every_row ON %1").arg(table)
            << QStringLiteral("CREATE POLICY ffl_every_row ON %1 FOR ALL TO PUBLIC USING (true) "
                              "WITH CHECK (true)")
                   .arg(table);
    };
    auto restrictive = [&](const QString& table, const char* action, const QString& condition) {
        const QString name =
            store::quoted(QStringLiteral("ffl_%1_%2").arg(role, QLatin1String(action)));
        const QString clause = QLatin1String(action) == u"insert" ? QStringLiteral("WITH CHECK %1")
                               : QLatin1String(action) == u"update"
                                   ? QStringLiteral("USING %1 WITH CHECK %1")
                                   : QStringLiteral("USING %1");
        sql << QStringLiteral("DROP POLICY IF EXISTS %1 ON %2").arg(name, table)
            << QStringLiteral("CREATE POLICY %1 ON %2 AS RESTRICTIVE FOR %3 TO %4 ")
                       .arg(name, table, QString::fromLatin1(action).toUpper(), r) +
                   clause.arg(condition);
    };
    const QString machines = t("tavix_machines");
    every_row(machines);
    const QString own = QStringLiteral("(machine LIKE 'ATF-%' AND %1)")
                            .arg(store::registry_claim_held(QStringLiteral("machine")));
    for (const char* action : {"insert", "update", "delete"}) {
        restrictive(machines, action, own);
    }
    // One details record per item, also when two examiner sessions insert one for the same item
    // at the same moment: the check waits for the item's lock, which the other holds until it
    // ends, and only then looks, in a snapshot of its own that sees what the other committed.
    // A transaction whose snapshot is older (repeatable read, serializable) may not insert.
    // Window preferences: those of the examiner station's own computer, the one whose registry
    // row the session claimed; a row of another station can then be neither written nor locked
    // (a held lock would stall that station as it opens its windows).
    const QString preferences = t("form_preferences");
    every_row(preferences);
    const QString own_preferences =
        QStringLiteral("(%1)").arg(store::registry_claim_held(QStringLiteral("'ATF-' || machine")));
    for (const char* action : {"insert", "update"}) {
        restrictive(preferences, action, own_preferences);
    }
    const QString details = t("invt_guns");
    const QString free_item =
        store::quoted(schema) + u'.' + QString::fromLatin1(store::examiner_details_free_function);
    sql << QStringLiteral("CREATE OR REPLACE FUNCTION %1(wanted integer) RETURNS boolean LANGUAGE "
                          "plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $$ BEGIN IF "
                          "current_setting('transaction_isolation') <> 'read committed' THEN "
                          "RETURN false; END IF; PERFORM pg_advisory_xact_lock(%2, wanted); RETURN "
                          "NOT EXISTS (SELECT 1 FROM %3 d WHERE d.item = wanted); END $$")
               .arg(free_item)
               .arg(store::examiner_details_lock_key)
               .arg(details)
        << QStringLiteral("REVOKE ALL ON FUNCTION %1(integer) FROM PUBLIC").arg(free_item)
        << QStringLiteral("GRANT EXECUTE ON FUNCTION %1(integer) TO %2").arg(free_item, r);
    every_row(details);
    restrictive(details, "insert", QStringLiteral("(%1(item))").arg(free_item));
    // The station leaves the registry through a function of the tables' owner that removes
    // only the row the calling session has claimed.
    const QString leave =
        store::quoted(schema) + u'.' + QString::fromLatin1(store::examiner_leave_function);
    sql << QStringLiteral("CREATE OR REPLACE FUNCTION %1(name text) RETURNS integer LANGUAGE sql "
                          "SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$ WITH gone "
                          "AS (DELETE FROM %2 WHERE machine = name AND machine LIKE 'ATF-%' AND "
                          "%3 RETURNING 1) SELECT count(*)::integer FROM gone $$")
               .arg(leave, machines, store::registry_claim_held(QStringLiteral("machine")))
        << QStringLiteral("REVOKE ALL ON FUNCTION %1(text) FROM PUBLIC").arg(leave)
        << QStringLiteral("GRANT EXECUTE ON FUNCTION %1(text) TO %2").arg(leave, r);
    if (superuser) {
        // Made by a superuser, the functions still belong to the tables' owner: the removal
        // runs with no more right than the owner's, and the owner may run this command again.
        q.prepare(QStringLiteral("SELECT pg_catalog.pg_get_userbyid(c.relowner) FROM "
                                 "pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = "
                                 "c.relnamespace WHERE n.nspname = ? AND c.relname = "
                                 "'tavix_machines'"));
        q.addBindValue(schema);
        if (!q.exec() || !q.next()) {
            *error = q.lastError().type() != QSqlError::NoError
                         ? store::one_line(q.lastError().text())
                         : QStringLiteral("the folder's schema holds no tavix_machines table");
            return false;
        }
        const QString owner = store::quoted(q.value(0).toString());
        sql << QStringLiteral("ALTER FUNCTION %1(text) OWNER TO %2").arg(leave, owner)
            << QStringLiteral("ALTER FUNCTION %1(integer) OWNER TO %2").arg(free_item, owner);
    }
    // The station's own statements are short: a lock it waits for or a transaction it leaves
    // open is ended by the server instead of stalling the store's programs.
    sql << QStringLiteral("ALTER ROLE %1 SET lock_timeout = '10s'").arg(r)
        << QStringLiteral("ALTER ROLE %1 SET idle_in_transaction_session_timeout = '60s'").arg(r);
    auto give_up = [&](const QSqlError& e) {
        QSqlQuery(db.connection()).exec(QStringLiteral("ROLLBACK"));
        if (store::gave_up_waiting(e)) {
            // The lock of another run of this command counts too.
            store::LockScope scope;
            scope.schema = schema;
            scope.advisory_key = database_rights_key;
            scope.advisory_item = 0;
            *error = store::lock_wait_refusal(db.connection(), scope);
        } else if (e.type() != QSqlError::NoError) {
            *error = store::one_line(e.text());
        }
        return false;
    };
    for (const QString& statement : sql) {
        if (!q.exec(statement)) {
            return give_up(q.lastError());
        }
    }
    if (superuser && (!refuse_ddl_to_examiners(q, error) ||
                      !take_large_objects_from_public(q, role, notices, error))) {
        return give_up(q.lastError());
    }
    // What is left beyond the examiner's rights came from elsewhere (PUBLIC, a grant of another
    // grantor): the role is refused, and left as it was.
    const auto beyond = rights_beyond(q, role, schema, error);
    if (!beyond || !beyond->isEmpty()) {
        if (beyond) {
            *error = QStringLiteral("role %1 keeps rights beyond the examiner's: %2; revoke them "
                                    "as their grantor or a superuser%3")
                         .arg(role, beyond->join(QStringLiteral(", ")),
                              superuser ? QString()
                                        : QStringLiteral(" (temporary tables and large objects: "
                                                         "run this command as a superuser)"));
        }
        QSqlQuery(db.connection()).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    if (!q.exec(QStringLiteral("COMMIT"))) {
        *error = store::one_line(q.lastError().text());
        QSqlQuery(db.connection()).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

int cmd_examiner_role(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString error;
    auto o = parse_options(args, {QStringLiteral("--data")}, {}, &error);
    if (!o) {
        return fail(err, command, error);
    }
    if (o->positional.size() != 1) {
        return fail(err, command, QStringLiteral("usage: ffl examiner-role [--data DIR] ROLE"));
    }
    const QString role = o->positional.first();
    if (!plain_role(role)) {
        return fail(err, command,
                    QStringLiteral("ROLE must be a plain lower-case name (letters, digits, _)"));
    }
    auto db = open_folder(*o, command, err);
    if (!db) {
        return 1;
    }
    if (db->engine() != store::Engine::postgresql) {
        return fail(err, command,
                    QStringLiteral("an SQLite folder has no roles: the examiner station's "
                                   "connection to it is read-only already"));
    }
    QStringList notices;
    if (!grant_examiner_role(*db, role, &notices, &error)) {
        return fail(err, command, error);
    }
    store::ConnectionSettings settings = db->settings();
    db.reset();
    settings.examiner_user = role;
    if (!store::write_connection_file(o->data_folder(), settings, &error)) {
        return fail(err, command, error);
    }
    out << "role " << role << " holds the examiner station's rights; "
        << store::connection_file_name << " names it as examiner_user\n";
    for (const QString& notice : notices) {
        out << notice << '\n';
    }
    return 0;
}

} // namespace ffl

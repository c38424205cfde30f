#include "ffl/examiner_role.h"

#include "ffl/options.h"
#include "store/examiner_writer.h"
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
        {"form_preferences", "UPDATE", {}},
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

bool grant_examiner_role(store::Database& db, const QString& role, QString* error) {
    QSqlQuery q(db.connection());
    q.exec(QStringLiteral("SELECT current_schema(), current_database()"));
    const bool found = q.next();
    const QString schema = found ? q.value(0).toString() : QString();
    const QString database = found ? q.value(1).toString() : QString();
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
    sql << QStringLiteral("BEGIN") << QStringLiteral("SET LOCAL client_min_messages = warning");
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
    const QString details = t("invt_guns");
    every_row(details);
    restrictive(details, "insert",
                QStringLiteral("(NOT EXISTS (SELECT 1 FROM %1 d WHERE d.item = invt_guns.item))")
                    .arg(details));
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
    // The station's own statements are short: a lock it waits for or a transaction it leaves
    // open is ended by the server instead of stalling the store's programs.
    sql << QStringLiteral("ALTER ROLE %1 SET lock_timeout = '10s'").arg(r)
        << QStringLiteral("ALTER ROLE %1 SET idle_in_transaction_session_timeout = '60s'").arg(r);
    for (const QString& statement : sql) {
        if (!q.exec(statement)) {
            *error = store::one_line(q.lastError().text());
            QSqlQuery(db.connection()).exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    // What is left beyond the examiner's rights came from elsewhere (PUBLIC, a grant of another
    // grantor): the role is refused, and left as it was.
    const auto beyond = rights_beyond(q, role, schema, error);
    if (!beyond || !beyond->isEmpty()) {
        if (beyond) {
            *error = QStringLiteral("role %1 keeps rights beyond the examiner's: %2; revoke them "
                                    "as their grantor or a superuser")
                         .arg(role, beyond->join(QStringLiteral(", ")));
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
    if (!grant_examiner_role(*db, role, &error)) {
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
    return 0;
}

} // namespace ffl

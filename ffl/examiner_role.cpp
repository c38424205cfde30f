/*
 * Prepares a PostgreSQL login role for the examiner station and records it in the data folder's
 * connection file. The command checks the arguments and the role's name, opens the folder and
 * turns away any engine but PostgreSQL, then hands the open database to the grant function. That
 * function first builds a list of SQL statements and then runs them in one transaction. The file
 * is written only after the commit, so it is not made to name a role whose grants failed.
 */
#include "ffl/examiner_role.h"

#include "ffl/options.h"
#include "store/open.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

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

bool grant_examiner_role(store::Database& db, const QString& role, QString* error) {
    QSqlQuery q(db.connection());
    q.exec(QStringLiteral("SELECT current_schema()"));
    // current_schema() is null when no schema on the search path exists; that and a failed query
    // both end as an empty string, refused below.
    const QString schema = q.next() ? q.value(0).toString() : QString();
    if (schema.isEmpty()) {
        *error = QStringLiteral("the folder's schema cannot be found");
        return false;
    }
    const QString r = store::quoted(role);
    auto t = [&schema](const char* table) {
        return store::quoted(schema) + u'.' + store::quoted(QString::fromLatin1(table));
    };
    QStringList sql;
    // SET LOCAL lasts only until the transaction ends; it silences the notices DROP POLICY IF
    // EXISTS gives on a first run, when there is nothing to drop.
    sql << QStringLiteral("BEGIN") << QStringLiteral("SET LOCAL client_min_messages = warning");
    q.prepare(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"));
    q.addBindValue(role);
    if (!q.exec()) {
        *error = store::one_line(q.lastError().text());
        return false;
    }
    // An existing role is stripped of its elevated attributes; a new one lacks them by default.
    // Either way a rerun with the same name works.
    sql << (q.next() ? QStringLiteral("ALTER ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE")
                     : QStringLiteral("CREATE ROLE %1 LOGIN"))
               .arg(r);
    // Must precede the grants: it clears what the role held directly on these tables, column
    // rights included, so only the rights listed below are granted afresh.
    sql << QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA %1 FROM %2")
               .arg(store::quoted(schema), r);
    sql << QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(store::quoted(schema), r);
    for (const store::Table& table : store::all_tables()) {
        sql << QStringLiteral("GRANT SELECT ON %1.%2 TO %3")
                   .arg(store::quoted(schema), store::quoted(table.name), r);
    }
    // Column lists keep the role from setting any other field; likewise UPDATE (status) on
    // tavix_machines stops it from renaming a row's machine.
    sql << QStringLiteral("GRANT UPDATE (atf_review), INSERT (item, atf_review) ON %1 TO %2")
               .arg(t("invt_guns"), r)
        << QStringLiteral("GRANT INSERT ON %1 TO %2").arg(t("errorlog"), r)
        << QStringLiteral("GRANT INSERT, UPDATE ON %1 TO %2").arg(t("form_preferences"), r)
        << QStringLiteral("GRANT INSERT, UPDATE (status), DELETE ON %1 TO %2")
               .arg(t("tavix_machines"), r);
    // Every other role keeps seeing and writing every row; the examiner's own policies are
    // restrictive, so they narrow only its writes, to the rows of examiner stations.
    const QString machines = t("tavix_machines");
    const QString own = QStringLiteral("(machine LIKE 'ATF-%')");
    // With row security on and no permissive policy, roles other than the owner would see no rows,
    // so ffl_every_row has to exist before restrictive policies can narrow anything.
    sql << QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(machines)
        << QStringLiteral("DROP POLICY IF EXISTS ffl_every_row ON %1").arg(machines)
        << QStringLiteral("CREATE POLICY ffl_every_row ON %1 FOR ALL TO PUBLIC USING (true) "
                          "WITH CHECK (true)")
               .arg(machines);
    // There is no policy for SELECT, so the role still reads every row. For writes, machine
    // 'ATF-2' passes, while inserting 'POS1' is an error and deleting it matches no row.
    for (const char* action : {"insert", "update", "delete"}) {
        const QString name =
            store::quoted(QStringLiteral("ffl_%1_%2").arg(role, QLatin1String(action)));
        sql << QStringLiteral("DROP POLICY IF EXISTS %1 ON %2").arg(name, machines);
        // PostgreSQL accepts only WITH CHECK for INSERT and only USING for DELETE; UPDATE takes
        // both, testing the old row and the new one, and arg() fills both %1 marks.
        const QString clause = QLatin1String(action) == u"insert" ? QStringLiteral("WITH CHECK %1")
                               : QLatin1String(action) == u"update"
                                   ? QStringLiteral("USING %1 WITH CHECK %1")
                                   : QStringLiteral("USING %1");
        sql << QStringLiteral("CREATE POLICY %1 ON %2 AS RESTRICTIVE FOR %3 TO %4 ")
                       .arg(name, machines, QString::fromLatin1(action).toUpper(), r) +
                   clause.arg(own);
    }
    sql << QStringLiteral("COMMIT");
    // The first failure stops the run and rolls back, which also undoes CREATE ROLE, since
    // PostgreSQL treats it as transactional.
    for (const QString& statement : sql) {
        if (!q.exec(statement)) {
            *error = store::one_line(q.lastError().text());
            QSqlQuery(db.connection()).exec(QStringLiteral("ROLLBACK"));
            return false;
        }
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
    // Copied before reset() destroys the database object; only examiner_user changes, and the
    // other settings go back as they were read.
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

/*
 * Gives the tests PostgreSQL schemas of their own and the server argument that points the console
 * at them. A ScratchSchema holds only a name; creating, looking into and dropping the schema each
 * open a new connection through admin(). When that fails, the test is marked as failed and the
 * caller goes on with false or an empty list.
 */
#include "tests/ffl/console.h"

#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

namespace ffl_testing {

// A port_override of 0 keeps the server's own port; another number replaces it, as for a port
// where nothing listens.
QString pg_argument(const QString& schema, int port_override) {
    const store::ConnectionSettings s = testing_support::pg_server();
    // The last three values go in by one call, so a percent sign with a digit inside one of them
    // is not filled in again.
    return QStringLiteral("%1:%2/%3?user=%4&schema=%5")
        .arg(s.host)
        .arg(port_override != 0 ? port_override : s.port)
        .arg(s.dbname, s.user, schema);
}

std::unique_ptr<store::Database> admin() {
    QString error;
    auto db = store::Database::open(testing_support::pg_server(), &error);
    if (!db) {
        // This records a failure without ending the test, so callers must check for null.
        ADD_FAILURE() << "PostgreSQL: " << error.toStdString();
    }
    return db;
}

// The name is ffl_ and 20 hexadecimal digits, 24 characters in all, well within PostgreSQL's limit
// of 63 bytes.
ScratchSchema::ScratchSchema(bool create)
    : name_(QStringLiteral("ffl_") + QUuid::createUuid().toString(QUuid::Id128).left(20)) {
    if (create) {
        if (auto db = admin()) {
            db->exec(QStringLiteral("CREATE SCHEMA ") + store::quoted(name_));
        }
    }
}

ScratchSchema::~ScratchSchema() {
    if (auto db = admin()) {
        QSqlQuery q(db->connection());
        // Dropping with CASCADE sends a notice about the objects that go too; this setting
        // silences it for this connection only.
        q.exec(QStringLiteral("SET client_min_messages TO WARNING"));
        // IF EXISTS covers a schema that was never created or is already gone.
        q.exec(QStringLiteral("DROP SCHEMA IF EXISTS ") + store::quoted(name_) +
               QStringLiteral(" CASCADE"));
    }
}

bool ScratchSchema::exists() const {
    auto db = admin();
    if (!db) {
        return false;
    }
    auto q = db->exec(
        QStringLiteral("SELECT 1 FROM information_schema.schemata WHERE schema_name = ?"), {name_});
    // A failed query also counts as a schema that does not exist.
    return q && q->next();
}

QStringList ScratchSchema::tables() const {
    QStringList names;
    auto db = admin();
    if (!db) {
        return names;
    }
    auto q = db->exec(
        QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = ?"),
        {name_});
    while (q && q->next()) {
        names << q->value(0).toString();
    }
    return names;
}

} // namespace ffl_testing

/*
 * Creates a randomly named PostgreSQL database on construction and drops it on destruction, each
 * through its own admin connection.
 */
#include "tests/trust/trust_fixture.h"

#include <QSqlQuery>
#include <QUuid>

namespace trust_testing {

// Keeps 20 of the UUID's 32 hex digits; with the prefix, 22 characters, within PostgreSQL's
// 63-byte name limit.
ScratchDatabase::ScratchDatabase()
    : name_(QStringLiteral("r_") + QUuid::createUuid().toString(QUuid::Id128).left(20)) {
    if (auto db = ffl_testing::admin()) {
        db->exec(QStringLiteral("CREATE DATABASE ") + store::quoted(name_));
    }
}

ScratchDatabase::~ScratchDatabase() {
    if (auto db = ffl_testing::admin()) {
        QSqlQuery q(db->connection());
        // FORCE ends sessions still open on the database, which would otherwise make the drop
        // fail.
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + store::quoted(name_) +
               QStringLiteral(" WITH (FORCE)"));
    }
}

QString ScratchDatabase::argument() const {
    const store::ConnectionSettings s = testing_support::pg_server();
    return QStringLiteral("%1:%2/%3?user=%4").arg(s.host).arg(s.port).arg(name_, s.user);
}

} // namespace trust_testing

#include "tests/trust/trust_fixture.h"

#include <QSqlQuery>
#include <QUuid>

namespace trust_testing {
namespace {
std::unique_ptr<store::Database> admin() {
    QString error;
    auto db = store::Database::open(testing_support::pg_server(), &error);
    if (!db) {
        ADD_FAILURE() << "PostgreSQL: " << error.toStdString();
    }
    return db;
}
} // namespace

ScratchDatabase::ScratchDatabase()
    : name_(QStringLiteral("r_") + QUuid::createUuid().toString(QUuid::Id128).left(20)) {
    if (auto db = admin()) {
        db->exec(QStringLiteral("CREATE DATABASE ") + store::quoted(name_));
    }
}

ScratchDatabase::~ScratchDatabase() {
    if (auto db = admin()) {
        QSqlQuery q(db->connection());
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + store::quoted(name_) +
               QStringLiteral(" WITH (FORCE)"));
    }
}

QString ScratchDatabase::argument() const {
    const store::ConnectionSettings s = testing_support::pg_server();
    return QStringLiteral("%1:%2/%3?user=%4").arg(s.host).arg(s.port).arg(name_, s.user);
}

} // namespace trust_testing

/*
 * Gives each test its own folder and database, and removes the schema it made on a PostgreSQL
 * server. The constructor prepares the store for the chosen engine, then opens the folder by its
 * path, as open() and db() do later, so tests reach either engine the same way. The destructor
 * closes the shared connection before it drops the schema. Failed connections and a failed schema
 * creation are reported as test failures rather than thrown.
 */
#include "tests/support/data_folder.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QFileInfo>
#include <QUuid>
#include <gtest/gtest.h>

namespace testing_support {

std::vector<store::Engine> engines() {
    std::vector<store::Engine> e{store::Engine::sqlite};
    // A variable that is set but empty counts as unset.
    if (!qEnvironmentVariableIsEmpty("TEST_PGHOST")) {
        e.push_back(store::Engine::postgresql);
    }
    return e;
}

std::string engine_name(store::Engine engine) {
    return engine == store::Engine::sqlite ? "sqlite" : "postgresql";
}

store::ConnectionSettings pg_server(const QString& schema) {
    store::ConnectionSettings s;
    s.engine = store::Engine::postgresql;
    s.host = qEnvironmentVariable("TEST_PGHOST");
    s.port = qEnvironmentVariableIntValue("TEST_PGPORT");
    // The integer read gives 0 for a missing or non-numeric port, so both cases fall back to
    // PostgreSQL's usual one.
    if (s.port == 0) {
        s.port = 5432;
    }
    s.dbname = qEnvironmentVariable("TEST_PGDATABASE", QStringLiteral("postgres"));
    s.user = qEnvironmentVariable("TEST_PGUSER", QStringLiteral("postgres"));
    s.schema = schema;
    return s;
}

DataFolder::DataFolder(store::Engine engine, bool with_schema) : engine_(engine) {
    path_ = dir_.path();
    for (const char* sub : {"photos/tavix/signatures", "photos/signatures", "tavix"}) {
        QDir(path_).mkpath(QString::fromLatin1(sub));
    }
    QString error;
    if (engine == store::Engine::sqlite) {
        // SQLite takes a file of zero bytes as an empty database, so the tables can be created in
        // it directly.
        QFile f(file(QString::fromLatin1(store::sqlite_file_name)));
        f.open(QIODevice::WriteOnly);
        f.close();
    } else {
        // Id128 gives 32 hex digits without braces or dashes. Keeping 20 makes a name of 22
        // characters, well under PostgreSQL's limit of 63 bytes.
        schema_ = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128).left(20);
        // Connects without naming a schema, because the new one does not exist yet.
        auto admin = store::Database::open(pg_server({}), &error);
        if (!admin) {
            ADD_FAILURE() << "PostgreSQL: " << error.toStdString();
            return;
        }
        admin->exec(QStringLiteral("CREATE SCHEMA ") + store::quoted(schema_));
        store::write_connection_file(path_, pg_server(schema_), &error);
    }
    if (with_schema) {
        auto db = open();
        if (!db || !db->create_schema(&error)) {
            ADD_FAILURE() << "schema: " << error.toStdString();
        }
    }
}

DataFolder::~DataFolder() {
    // A transaction left open on this connection would hold locks that DROP SCHEMA has to wait
    // for.
    db_.reset();
    if (engine_ == store::Engine::postgresql && !schema_.isEmpty()) {
        QString error;
        if (auto admin = store::Database::open(pg_server({}), &error)) {
            // CASCADE otherwise sends a notice about the dropped objects into the test output.
            admin->exec(QStringLiteral("SET client_min_messages TO warning"));
            admin->exec(QStringLiteral("DROP SCHEMA ") + store::quoted(schema_) +
                        QStringLiteral(" CASCADE"));
        }
    }
}

std::unique_ptr<store::Database> DataFolder::open() const {
    QString error;
    auto db = store::Database::open(path_, &error);
    if (!db) {
        ADD_FAILURE() << "open data folder: " << error.toStdString();
    }
    return db;
}

store::Database& DataFolder::db() {
    if (!db_) {
        db_ = open();
    }
    return *db_;
}

QString DataFolder::file(const QString& relative) const { return QDir(path_).filePath(relative); }

void DataFolder::write_file(const QString& relative, const QByteArray& content) const {
    const QString p = file(relative);
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(content);
}

} // namespace testing_support

#pragma once
// Shared pieces of the trust tests: the console run in-process, a data folder with settings
// files, a signature image and a form PDF, and PostgreSQL databases of a test's own.

#include "store/database.h"
#include "tests/ffl/console.h"
#include "tests/support/data_folder.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <string>

namespace trust_testing {

using ffl_testing::Result;
inline Result console(const QStringList& args) {
    return ffl_testing::run(args);
}

// The files a data folder holds besides its database.
inline void add_folder_files(const testing_support::DataFolder& folder) {
    folder.write_file(QStringLiteral("default.mem"), "d_statelaw = \"TEXAS\"\n");
    folder.write_file(QStringLiteral("theme.mem"), "mtheme_choice = 2\n");
    folder.write_file(QStringLiteral("photos/tavix/signatures/57-ec.jpg"), QByteArray(3000, 'j'));
    folder.write_file(QStringLiteral("tavix/2026/tavix-57.pdf"), "%PDF-1.4 form 57\n");
}

// A database on the test run's PostgreSQL server, dropped at the end.
class ScratchDatabase {
public:
    ScratchDatabase();
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;
    const QString& name() const { return name_; }
    // "--postgres" argument naming it.
    QString argument() const;

private:
    QString name_;
};

// A session of its own through libpq, as any program of a role could open one (it may hold
// locks and set its own time limits); usable from any thread.
class Session {
public:
    Session(const store::ConnectionSettings& at, const QString& user) {
        const QByteArray host = at.host.toUtf8(), port = QByteArray::number(at.port),
                         dbname = at.dbname.toUtf8(), name = user.toUtf8();
        const char* keys[] = {"host", "port", "dbname", "user", nullptr};
        const char* values[] = {host.constData(), port.constData(), dbname.constData(),
                                name.constData(), nullptr};
        conn_ = PQconnectdbParams(keys, values, 0);
        if (!at.schema.isEmpty()) {
            run((QStringLiteral("SET search_path = ") + store::quoted(at.schema))
                    .toUtf8()
                    .constData());
        }
    }
    ~Session() { PQfinish(conn_); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    bool connected() const { return PQstatus(conn_) == CONNECTION_OK; }
    int pid() const { return PQbackendPID(conn_); }
    PGconn* connection() const { return conn_; }
    // The statement's SQLSTATE when it failed, empty when it went through.
    std::string run(const char* sql) {
        PGresult* r = PQexec(conn_, sql);
        const ExecStatusType status = PQresultStatus(r);
        std::string code;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            code = state != nullptr ? state : "no answer";
        }
        PQclear(r);
        return code;
    }

private:
    PGconn* conn_ = nullptr;
};

} // namespace trust_testing

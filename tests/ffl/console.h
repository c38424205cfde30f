#pragma once
// Helpers of the store console's tests: running a command line, and PostgreSQL schemas of the
// tests' own on the server the test run names.

#include "ffl/cli.h"
#include "store/database.h"
#include "tests/support/data_folder.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <memory>

namespace ffl_testing {

struct Result {
    int rc = 0;
    QString out;
    QString err;
};

inline Result run(const QStringList& args) {
    Result r;
    QTextStream out(&r.out), err(&r.err);
    r.rc = ffl::run(args, out, err);
    out.flush();
    err.flush();
    return r;
}

// A connection to the test run's PostgreSQL server itself (no schema).
std::unique_ptr<store::Database> admin();

// "--postgres" argument for the server and schema.
QString pg_argument(const QString& schema, int port_override = 0);

// A uniquely named schema dropped (with what is in it) when the object goes; created at once
// unless `create` is false.
class ScratchSchema {
public:
    explicit ScratchSchema(bool create = true);
    ~ScratchSchema();
    ScratchSchema(const ScratchSchema&) = delete;
    ScratchSchema& operator=(const ScratchSchema&) = delete;
    const QString& name() const { return name_; }
    bool exists() const;
    // Names of the tables in the schema.
    QStringList tables() const;

private:
    QString name_;
};

} // namespace ffl_testing

#pragma once
// A fresh data folder per test, on SQLite or on the PostgreSQL server the test run names
// (TEST_PGHOST, TEST_PGPORT, TEST_PGDATABASE, TEST_PGUSER; each test gets a schema of its own).

#include "store/database.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// The engines this run tests: SQLite always, PostgreSQL when TEST_PGHOST is set.
std::vector<store::Engine> engines();
std::string engine_name(store::Engine engine);
// The PostgreSQL server of the test run; `schema` selects a schema on it.
store::ConnectionSettings pg_server(const QString& schema = {});
// For INSTANTIATE_TEST_SUITE_P(..., name_generator).
struct EngineName {
    template <class Info> std::string operator()(const Info& info) const {
        return engine_name(info.param);
    }
};

class DataFolder {
public:
    // Creates the folder with its sub-folders; `with_schema` also creates every table.
    explicit DataFolder(store::Engine engine, bool with_schema = true);
    ~DataFolder();
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    const QString& path() const { return path_; }
    store::Engine engine() const { return engine_; }
    // A new connection to the folder's database (each call opens its own).
    std::unique_ptr<store::Database> open() const;
    store::Database& db(); // one shared connection for the test body
    QString file(const QString& relative) const;
    // Writes a text file into the folder (creating its folder).
    void write_file(const QString& relative, const QByteArray& content) const;

private:
    QTemporaryDir dir_;
    QString path_;
    store::Engine engine_;
    QString schema_;
    std::unique_ptr<store::Database> db_;
};

} // namespace testing_support

#pragma once
// A fresh SQLite data folder with every table, shared by the benchmarks that seed their own.

#include "store/database.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <memory>

namespace bench_support {

// nullptr, with the reason on stderr, when the folder cannot be made.
inline std::unique_ptr<store::Database> new_sqlite_store(const QString& dir, const char* who) {
    QFile file(QDir(dir).filePath(QString::fromLatin1(store::sqlite_file_name)));
    QString error;
    std::unique_ptr<store::Database> db;
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
    } else {
        file.close();
        db = store::Database::open(dir, &error);
        if (db && !db->create_schema(&error)) {
            db.reset();
        }
    }
    if (!db) {
        std::fprintf(stderr, "%s: %s\n", who, qPrintable(error));
    }
    return db;
}

} // namespace bench_support

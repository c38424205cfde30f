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

} // namespace trust_testing

#include "ffl/cli.h"
#include "store/database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FflInit, CreatesAFolderAndRefusesAnExistingOne) {
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("store"));
    QString out_s, err_s;
    QTextStream out(&out_s), err(&err_s);
    EXPECT_EQ(ffl::run({QStringLiteral("init"), QStringLiteral("--data"), dir}, out, err), 0);
    QString error;
    auto db = store::Database::open(dir, &error);
    ASSERT_TRUE(db) << error.toStdString();
    EXPECT_EQ(db->stored_schema_version(), store::schema_version);
    EXPECT_NE(ffl::run({QStringLiteral("init"), QStringLiteral("--data"), dir}, out, err), 0);
}

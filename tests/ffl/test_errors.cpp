// `ffl errors`: the error log on both engines, oldest first, from a day on, and what a logged
// escape sequence does on the clerk's terminal (nothing).
#include "store/record.h"
#include "tests/ffl/console.h"
#include "tests/support/data_folder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

class FflErrors : public ::testing::TestWithParam<store::Engine> {
protected:
    FflErrors() : folder(GetParam()) {}
    void log(const QDate& day, const char* time, const QString& text) {
        store::Record r(store::table(u"errorlog"));
        r.set(u"date", day);
        r.set(u"time", QString::fromLatin1(time));
        r.set(u"version", QStringLiteral("1.2.3"));
        r.set(u"log", text);
        ASSERT_TRUE(folder.db().insert(r));
    }
    ffl_testing::Result errors(QStringList args) {
        return ffl_testing::run(QStringList{QStringLiteral("errors")} + args +
                                QStringList{QStringLiteral("--data"), folder.path()});
    }
    testing_support::DataFolder folder;
};

TEST_P(FflErrors, ListsTheLogOldestFirstFromADayOn) {
    EXPECT_TRUE(errors({}).out.contains(QStringLiteral("The error log is empty")));
    log(QDate(2026, 3, 2), "09:00:00", QStringLiteral("Error message: second\nProgram: tavix"));
    log(QDate(2026, 3, 1), "17:30:00",
        QStringLiteral("Error message: first \x1b[31mred\x07\nProgram: scrutor"));
    log(QDate(2026, 3, 2), "08:00:00", QStringLiteral("Error message: between"));

    const ffl_testing::Result all = errors({QStringLiteral("--json")});
    ASSERT_EQ(all.rc, 0) << all.err.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(all.out.toUtf8()).array();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("date")).toString(), u"2026-03-01");
    EXPECT_EQ(rows[1].toObject().value(QStringLiteral("time")).toString(), u"08:00:00");
    EXPECT_EQ(rows[2].toObject().value(QStringLiteral("lines")).toArray().at(1).toString(),
              u"Program: tavix");

    const ffl_testing::Result since =
        errors({QStringLiteral("--since"), QStringLiteral("2026-03-02")});
    ASSERT_EQ(since.rc, 0);
    EXPECT_FALSE(since.out.contains(QStringLiteral("first")));
    EXPECT_TRUE(since.out.contains(QStringLiteral("2 entries")));

    const ffl_testing::Result text = errors({});
    EXPECT_FALSE(text.out.contains(QChar(0x1b))) << "an escape sequence reached the terminal";
    EXPECT_FALSE(text.out.contains(QChar(0x07)));
    EXPECT_TRUE(text.out.contains(QStringLiteral("first \\x1b[31mred\\x07")));

    EXPECT_NE(errors({QStringLiteral("--since"), QStringLiteral("yesterday")}).rc, 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, FflErrors, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace

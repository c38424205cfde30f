#include "ffl/data_dir.h"
#include "ffl/lookup_data.h"
#include "store/open.h"
#include "tests/ffl/console.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using ffl_testing::Result;
using ffl_testing::run;
using store::Engine;

namespace {

// Truncating lets a test write the same name again and again, as the import tests do, without
// remains of a longer earlier file.
QString write_file(const QTemporaryDir& dir, const char* name, const QByteArray& content) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(content);
    return path;
}

TEST(FflPostalFile, ReadsAndNormalisesGoodLines) {
    QTemporaryDir tmp;
    QString error;
    // Ten characters longer than a city may be; the third row must come back with the first 30.
    const QByteArray long_city(40, 'x');
    // The input mixes a header, a line ending in carriage return and newline, a row without a
    // county, and a blank line. Header and blank line yield nothing, which leaves three rows.
    auto us = ffl::read_postal_codes(
        write_file(tmp, "us.tsv",
                   "zipcode\tcity\tstate\tcounty\n10001\tNew York\tny\tNew York\r\n"
                   "09001\tAPO\tAA\n\n99999\t" +
                       long_city + "\tAK\tSome Borough\n"),
        false, &error);
    ASSERT_TRUE(us) << error.toStdString();
    ASSERT_EQ(us->size(), 3u);
    // The state "ny" comes back in capitals, and the county has lost the carriage return that
    // ended its line.
    EXPECT_EQ(us->at(0), (QStringList{QStringLiteral("10001"), QStringLiteral("New York"),
                                      QStringLiteral("NY"), QStringLiteral("New York")}));
    // The second line has three fields, yet its row still has a fourth, empty one, so code after
    // the reader can index the county in each US row.
    EXPECT_EQ(us->at(1).at(3), QString());
    EXPECT_EQ(us->at(2).at(1).size(), 30);

    // With true the reader expects three columns. The code is put in capitals and loses its space.
    auto ca =
        ffl::read_postal_codes(write_file(tmp, "ca.tsv", "k1a 0a6\tOttawa\tON\n"), true, &error);
    ASSERT_TRUE(ca) << error.toStdString();
    EXPECT_EQ(ca->at(0), (QStringList{QStringLiteral("K1A0A6"), QStringLiteral("Ottawa"),
                                      QStringLiteral("ON")}));
}

TEST(FflPostalFile, ABadLineFailsTheFileWithItsLineNumber) {
    struct Case {
        const char* content;
        bool canada;
        const char* reason;
    };
    const Case cases[] = {
        {"10001\tNew York\tNY\tNew York\n1234\tShort\tNY\tX\n", false,
         "line 2: 1234 is not a 5-digit"},
        {"10001\tNew York\tNew York\tNew York\n", false, "line 1: NEW YORK is not a two-letter"},
        {"10001\tNew York\n", false, "line 1: expected 4 tab-separated fields, found 2"},
        {"zipcode\tcity\tstate\n123456\tOttawa\tON\n", true, "line 2: 123456 is not a Canadian"},
        {"K1A0A6\tOttawa\tON\tCarleton\n", true, "expected 3 tab-separated fields"},
        {"10001\tNew York\tNY\tNew York\n60601\tChi\x1b[2Jcago\tIL\tCook\n", false,
         "line 2: field 2 cannot hold the control character \\x1b"},
    };
    QTemporaryDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        QString error;
        EXPECT_FALSE(
            ffl::read_postal_codes(write_file(tmp, "bad.tsv", c.content), c.canada, &error));
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
    }
    QString error;
    // This file was never written, so the failure comes from opening it and not from a line.
    EXPECT_FALSE(ffl::read_postal_codes(tmp.filePath(QStringLiteral("none.tsv")), false, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot read")));
}

TEST(FflHelpFile, EveryHelpTopicHasAText) {
    QString error;
    auto rows = ffl::read_help_texts(
        QDir(ffl::data_dir()).filePath(QString::fromLatin1(ffl::help_file)), &error);
    ASSERT_TRUE(rows) << error.toStdString();
    QStringList topics;
    for (const QStringList& r : *rows) {
        topics << r.at(0);
        EXPECT_FALSE(r.at(1).startsWith(u'\n')) << "help text is trimmed";
    }
    // Both lists are sorted because the order of the topics in the file does not matter. Comparing
    // lists, not sets, also catches a topic that appears twice.
    topics.sort();
    QStringList wanted = ffl::help_topics();
    wanted.sort();
    EXPECT_EQ(topics, wanted);

    QTemporaryDir tmp;
    EXPECT_FALSE(
        ffl::read_help_texts(write_file(tmp, "h.toml", "help_1 = \"ok\"\nhelp_6 = 6\n"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("line 2"))) << error.toStdString();
}

class FflImportPostalCodes : public ::testing::TestWithParam<Engine> {
protected:
    // Declared before tmp and built from the test parameter, so each test starts with its own
    // folder on the engine under test.
    testing_support::DataFolder folder{GetParam()};
    QTemporaryDir tmp;

    // Goes through the console instead of calling the reader, so option parsing, reading and the
    // database change are tested together.
    Result import(const QString& file, bool canada) {
        QStringList args{QStringLiteral("import-postal-codes"), file, QStringLiteral("--data"),
                         folder.path()};
        if (canada) {
            args << QStringLiteral("--canada");
        }
        return run(args);
    }
};

TEST_P(FflImportPostalCodes, ReplacesTheTableOrLeavesItAlone) {
    // Both tables are handled in one folder, so the second round runs while the US table already
    // holds its rows.
    for (const bool canada : {false, true}) {
        SCOPED_TRACE(canada ? "canada" : "us");
        const store::Table& t = store::table(canada ? u"zipcode_canada" : u"zipcode");
        const QByteArray good =
            canada ? "zipcode\tcity\tstate\nK1A 0A6\tOttawa\tON\nM5V3L9\tToronto\tON\n"
                   : "10001\tNew York\tNY\tNew York\n60601\tChicago\tIL\tCook\n";
        Result r = import(write_file(tmp, "good.tsv", good), canada);
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        // The same two rows again: a load that appended would give 4, or fail if the code must be
        // unique.
        r = import(write_file(tmp, "good.tsv", good), canada);
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_EQ(folder.db().count(t), 2) << "a second import replaces, never adds";

        // The XXX state and the one-digit code make the first line invalid. The message carries
        // the file name, and the count below shows the two earlier rows are still there.
        r = import(
            write_file(tmp, "bad.tsv", canada ? "H0H0H0\tNorth Pole\tXXX\n" : "1\tX\tNY\tY\n"),
            canada);
        EXPECT_NE(r.rc, 0);
        EXPECT_TRUE(r.err.contains(QStringLiteral("bad.tsv line 1"))) << r.err.toStdString();
        EXPECT_EQ(folder.db().count(t), 2);

        // A file without a single row would empty the table.
        for (const QByteArray& nothing :
             {QByteArray(), QByteArray("zipcode\tcity\tstate\tcounty\n"), QByteArray("\n\r\n\n")}) {
            r = import(write_file(tmp, "empty.tsv", nothing), canada);
            EXPECT_NE(r.rc, 0) << nothing.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("holds no rows"))) << r.err.toStdString();
            EXPECT_EQ(r.err.count(u'\n'), 1);
            EXPECT_EQ(folder.db().count(t), 2);
        }
    }
}

TEST_P(FflImportPostalCodes, LoadsManyRowsInOnePass) {
    QByteArray big = "zipcode\tcity\tstate\tcounty\n";
    // Codes run from 10000 to 11233. The last pass has i = 1233, giving 11233 and "Town 1233", the
    // row looked up below to show that the end of the file was loaded too.
    for (int i = 0; i < 1234; ++i) {
        big += QByteArray::number(10000 + i) + "\tTown " + QByteArray::number(i) + "\tTX\tCounty\n";
    }
    const Result r = import(write_file(tmp, "big.tsv", big), false);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(folder.db().count(store::table(u"zipcode")), 1234);
    auto last = folder.db().find(store::table(u"zipcode"), u"zipcode", QStringLiteral("11233"));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->text(u"city"), QStringLiteral("Town 1233"));
}

INSTANTIATE_TEST_SUITE_P(Engines, FflImportPostalCodes,
                         ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName{});

class FflOpenFolder : public ::testing::TestWithParam<Engine> {};

TEST_P(FflOpenFolder, RefusesAnotherSchemaVersionAndAFolderWithoutTables) {
    testing_support::DataFolder other(GetParam());
    ASSERT_TRUE(other.db().exec(QStringLiteral("UPDATE schema_info SET version = ?"), {99}));
    testing_support::DataFolder empty(GetParam(), false);
    const struct {
        QString dir;
        QString reason;
    } cases[] = {
        {other.path(),
         QStringLiteral("has schema version 99; this program works with version %1 only")
             .arg(store::schema_version)},
        {empty.path(), QStringLiteral("holds no tables")},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(store::open_data_folder(c.dir, &error));
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        const Result r = run({QStringLiteral("info"), QStringLiteral("--data"), c.dir});
        EXPECT_NE(r.rc, 0);
        EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
        EXPECT_EQ(r.err.count(u'\n'), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, FflOpenFolder, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName{});

TEST(FflOpenFolderPlain, RefusesWhatIsNoDataFolder) {
    QTemporaryDir tmp;
    QString error;
    EXPECT_FALSE(store::open_data_folder(tmp.filePath(QStringLiteral("gone")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("does not exist")));
    // The same directory is used in stages: here it exists but is empty, and below it gains a
    // store.db that is not a database. The order matters, because that file changes which check
    // refuses the folder.
    EXPECT_FALSE(store::open_data_folder(tmp.path(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("is not a data folder")));
    write_file(tmp, "store.db", "this is not a database, just some text that fills a page");
    EXPECT_FALSE(store::open_data_folder(tmp.path(), &error));
    // The wording is left open here; what counts is that there is a message and that it fits on
    // one line.
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains(u'\n'));
}

TEST(FflCommands, EveryCommandHasHelpAndUnknownOnesAreRefused) {
    const Result usage = run({QStringLiteral("--help")});
    ASSERT_EQ(usage.rc, 0);
    const QStringList lines = usage.out.section(QStringLiteral("Commands:\n"), 1)
                                  .section(QStringLiteral("\n\n"), 0, 0)
                                  .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("   "))) {
            continue; // a command's sentence going on under its column
        }
        const QString name = line.trimmed().section(u' ', 0, 0);
        const Result help = run({name, QStringLiteral("--help")});
        EXPECT_EQ(help.rc, 0) << name.toStdString();
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("usage: ffl ") + name))
            << help.out.toStdString();
    }
    const Result unknown = run({QStringLiteral("frobnicate")});
    EXPECT_NE(unknown.rc, 0);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("unknown command frobnicate")));
    EXPECT_NE(run({}).rc, 0);
}

} // namespace

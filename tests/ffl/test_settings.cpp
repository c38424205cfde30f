#include "ffl/settings_files.h"
#include "runtime/settings.h"
#include "tests/ffl/console.h"
#include "tests/support/small_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using ffl_testing::Result;
using ffl_testing::run;

namespace {

// A data folder with only what `ffl settings` needs: the settings files and an (empty) store.db.
class FflSettings : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(ffl::write_default_settings(tmp.path(), &error)) << error.toStdString();
        // The file only has to exist for the command to accept the directory as a data folder; no
        // database is read in these tests. It is closed when db leaves scope.
        QFile db(QDir(tmp.path()).filePath(QString::fromLatin1(store::sqlite_file_name)));
        ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    }
    // Adds the command name in front and the folder behind, so each case lists just what differs.
    Result settings(QStringList args) {
        return run(QStringList{QStringLiteral("settings")} + args +
                   QStringList{QStringLiteral("--data"), tmp.path()});
    }
    QString file(const QString& name) const { return QDir(tmp.path()).filePath(name); }

    QTemporaryDir tmp;
};

struct RoundTrip {
    const char* file;
    const char* name;
    const char* typed;
    // The typed value expected in the file: text, logical, number or date. Whole numbers are held
    // as floating point, so "2" is stored as 2.0 but still has to print as 2.
    runtime::MemValue stored;
    const char* shown; // what get prints
    const char* json;  // the value in get --json
};

TEST_F(FflSettings, SetThenGetKeepsTheValueAndItsType) {
    // The type follows the declaration of the setting and not the look of the input, so 12345
    // stays text for one name while 12 becomes a number for another. The company name contains an
    // ampersand and a comma, which have to survive the round trip, and the date is a real leap
    // day.
    const RoundTrip cases[] = {
        {"default", "d_statelaw", "TEXAS", QStringLiteral("TEXAS"), "TEXAS", "\"TEXAS\""},
        // A text setting keeps digits as text: FFL numbers are not numbers.
        {"default", "d_ffl", "12345", QStringLiteral("12345"), "12345", "\"12345\""},
        {"default", "d_ignore_fax", "false", false, "false", "false"},
        {"default", "d_closed_dow_1", "true", true, "true", "true"},
        {"gun", "g_ad_type", "2", 2.0, "2", "2"},
        {"gun", "g_3310_copies", "12", 12.0, "12", "12"},
        {"gun", "g_date", "2024-02-29", QDate(2024, 2, 29), "2024-02-29", "\"2024-02-29\""},
        {"company", "c_company", "Pawn & Gun, Inc.", QStringLiteral("Pawn & Gun, Inc."),
         "Pawn & Gun, Inc.", "\"Pawn & Gun, Inc.\""},
        {"theme", "mtheme_choice", "Office Black", QStringLiteral("Office Black"), "Office Black",
         "\"Office Black\""},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = QString::fromLatin1(c.file);
        const QString name = QString::fromLatin1(c.name);
        const Result set =
            settings({QStringLiteral("set"), file, name, QString::fromUtf8(c.typed)});
        ASSERT_EQ(set.rc, 0) << set.err.toStdString();

        runtime::MemError error;
        // Reads the file without going through get. If set and get shared the same mistake about a
        // type, comparing their output alone would not show it.
        auto values = runtime::read_mem_file(ffl::settings_path(tmp.path(), file), &error);
        ASSERT_TRUE(values) << error.text().toStdString();
        ASSERT_TRUE(values->count(name));
        EXPECT_EQ(values->at(name), c.stored);
        // The other values of the file are still there.
        EXPECT_GT(values->size(), 1u - (file == u"theme" ? 1u : 0u));

        const Result get = settings({QStringLiteral("get"), file, name});
        ASSERT_EQ(get.rc, 0) << get.err.toStdString();
        EXPECT_EQ(get.out, QString::fromUtf8(c.shown) + u'\n');
        const Result json = settings({QStringLiteral("get"), file, name, QStringLiteral("--json")});
        ASSERT_EQ(json.rc, 0) << json.err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
        // The expected text is wrapped in brackets because QJsonDocument parses a whole array or
        // object, not a bare value. "2" becomes [2] and its first element is compared. The
        // comparison includes the type, so the text "12345" does not equal the number 12345.
        EXPECT_EQ(QJsonDocument::fromJson("[" + QByteArray(c.json) + "]").array().at(0),
                  o.value(u"value"));
        EXPECT_TRUE(o.value(u"in_file").toBool());
    }
}

TEST_F(FflSettings, SetCreatesAMissingFileWithTheDefaults) {
    // With the file gone, set has to build it from the declared defaults and then apply the one
    // change.
    ASSERT_TRUE(QFile::remove(file(QStringLiteral("gun.mem"))));
    const Result set = settings({QStringLiteral("set"), QStringLiteral("gun"),
                                 QStringLiteral("g_first"), QStringLiteral("Dana")});
    ASSERT_EQ(set.rc, 0) << set.err.toStdString();
    runtime::MemError error;
    auto values = runtime::read_mem_file(file(QStringLiteral("gun.mem")), &error);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->at(QStringLiteral("g_first")), runtime::MemValue(QStringLiteral("Dana")));
    // A setting nobody touched has its default, so the new file holds more than the name that was
    // set.
    EXPECT_EQ(values->at(QStringLiteral("g_ad_item")), runtime::MemValue(false));
}

struct Refusal {
    // Shown in the trace when a case fails; it is not passed to the command.
    const char* name;
    QStringList args;
    const char* reason;
};

TEST_F(FflSettings, RefusesWithAOneLineReason) {
    // A settings file is a few kilobytes: one of two megabytes is nothing of ours.
    QFile big(file(QStringLiteral("theme.mem")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
    big.write(QByteArray(2 << 20, '#'));
    big.close();
    QFile damaged(file(QStringLiteral("company.mem")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("c_company = \"Acme\"\nc_rcity = [\n");
    damaged.close();
    ASSERT_TRUE(QFile::remove(file(QStringLiteral("gun.mem"))));
    const auto s = [](const char* t) { return QString::fromLatin1(t); };
    const Refusal cases[] = {
        {"logical", {s("set"), s("default"), s("d_ignore_fax"), s("yes")}, "give true or false"},
        {"number",
         {s("set"), s("gun"), s("g_ad_type"), s("two")},
         "g_ad_type must be a whole number"},
        {"date", {s("set"), s("gun"), s("g_date"), s("2023-02-29")}, "YYYY-MM-DD"},
        {"unknown name",
         {s("get"), s("default"), s("d_nothing")},
         "is not a setting of default.mem"},
        {"unknown file", {s("get"), s("store"), s("d_ffl")}, "unknown settings file store"},
        {"missing file", {s("get"), s("gun"), s("g_first")}, "gun.mem: the file is missing"},
        {"damaged file", {s("get"), s("company"), s("c_company")}, "company.mem line 2"},
        {"huge file", {s("get"), s("theme"), s("mtheme_choice")}, "theme.mem is larger than"},
        {"damaged file kept",
         {s("set"), s("company"), s("c_company"), s("X")},
         "repair or remove it first"},
        {"no value", {s("set"), s("default"), s("d_ffl")}, "expected"},
        {"json on set",
         {s("set"), s("default"), s("d_ffl"), s("1"), s("--json")},
         "--json goes with get"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = settings(c.args);
        EXPECT_NE(r.rc, 0);
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.reason))) << r.err.toStdString();
        EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // The damaged file was left as it was.
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    EXPECT_EQ(damaged.readAll(), QByteArray("c_company = \"Acme\"\nc_rcity = [\n"));
}

// A settings file the store shares between data folders by a link stays shared.
TEST_F(FflSettings, SetWritesThroughALinkAndKeepsIt) {
    QTemporaryDir shared;
    const QString target = QDir(shared.path()).filePath(QStringLiteral("default.mem"));
    ASSERT_TRUE(QFile::rename(file(QStringLiteral("default.mem")), target));
    ASSERT_TRUE(QFile::link(target, file(QStringLiteral("default.mem"))));
    const Result r = settings({QStringLiteral("set"), QStringLiteral("default"),
                               QStringLiteral("d_statelaw"), QStringLiteral("OHIO")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("default.mem"))).isSymLink());
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("OHIO"));
}

TEST_F(FflSettings, ListShowsEverySettingWithItsTypeAndWhereItsValueComesFrom) {
    ASSERT_EQ(settings({"set", "gun", "g_3310_copies", "3"}).rc, 0);
    // A file without the setting: the default shows, marked as such.
    {
        QFile f(file("company.mem"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("c_company = \"BIG RIVER PAWN\"\nnot_ours = 1\n");
    }
    const Result json = settings({"list", "company", "--json"});
    ASSERT_EQ(json.rc, 0) << json.err.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(doc.value(QStringLiteral("file")).toString(), QStringLiteral("company"));
    const QJsonArray rows = doc.value(QStringLiteral("settings")).toArray();
    ASSERT_EQ(rows.size(), qsizetype(ffl::declared_settings(QStringLiteral("company")).size()));
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("name")).toString(), u"c_company");
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("value")).toString(), u"BIG RIVER PAWN");
    EXPECT_TRUE(rows[0].toObject().value(QStringLiteral("in_file")).toBool());
    EXPECT_FALSE(rows[1].toObject().value(QStringLiteral("in_file")).toBool());
    EXPECT_FALSE(json.out.contains(QStringLiteral("not_ours")));

    const Result text = settings({"list", "gun"});
    ASSERT_EQ(text.rc, 0);
    const QStringList lines = text.out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("name"))); // a header row
    EXPECT_TRUE(
        text.out.contains(QRegularExpression(QStringLiteral("g_3310_copies +number +file +3"))))
        << text.out.toStdString();
    EXPECT_NE(settings({"list", "nonsense"}).rc, 0);
    EXPECT_NE(settings({"list"}).rc, 0);
}

TEST(FflSettingsFullDisk, ASetThatDoesNotFitKeepsTheWholeOldFile) {
    QTemporaryDir tmp;
    QString why;
    // Runs the lambda on a disk of 256 KiB placed at the directory. When that cannot be set up,
    // the call returns false and gives the reason, and the test is skipped below instead of
    // failing.
    const bool mounted = testing_support::on_small_disk(
        tmp.path(), 256 * 1024,
        [&] {
            QString error;
            // The files have to be written inside the lambda, because the small disk is in place
            // only then. An ASSERT here leaves the lambda, not the whole test.
            ASSERT_TRUE(ffl::write_default_settings(tmp.path(), &error)) << error.toStdString();
            QFile db(QDir(tmp.path()).filePath(QString::fromLatin1(store::sqlite_file_name)));
            ASSERT_TRUE(db.open(QIODevice::WriteOnly));
            db.close();
            const QString path = ffl::settings_path(tmp.path(), QStringLiteral("default"));
            QFile before_file(path);
            ASSERT_TRUE(before_file.open(QIODevice::ReadOnly));
            // The old content is kept in memory before the disk is filled, to be compared byte for
            // byte after the failed write.
            const QByteArray before = before_file.readAll();
            before_file.close();
            testing_support::fill_disk(tmp.path());

            const QStringList set{QStringLiteral("settings"),
                                  QStringLiteral("set"),
                                  QStringLiteral("default"),
                                  QStringLiteral("d_statelaw"),
                                  QStringLiteral("TEXAS"),
                                  QStringLiteral("--data"),
                                  tmp.path()};
            const Result r = run(set);
            EXPECT_NE(r.rc, 0);
            EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("default.mem"))) << r.err.toStdString();
            ASSERT_TRUE(before_file.open(QIODevice::ReadOnly));
            // A set that shortened or overwrote the file in place before running out of room would
            // fail here.
            EXPECT_EQ(before_file.readAll(), before);
            before_file.close();

            // Removing the filler makes room again. The same command then succeeds, so lack of
            // space was the cause of the refusal, and the failed attempt left nothing that blocks
            // the next one.
            ASSERT_TRUE(QFile::remove(QDir(tmp.path()).filePath(QStringLiteral("fill"))));
            EXPECT_EQ(run(set).rc, 0);
            runtime::MemError read_error;
            auto values = runtime::read_mem_file(path, &read_error);
            ASSERT_TRUE(values) << read_error.text().toStdString();
            EXPECT_EQ(values->at(QStringLiteral("d_statelaw")),
                      runtime::MemValue(QStringLiteral("TEXAS")));
            // Exactly as many settings as are declared: the rewrite kept the others and added
            // none.
            EXPECT_EQ(values->size(), runtime::declared_names(u"default").size());
        },
        &why);
    if (!mounted) {
        GTEST_SKIP() << why.toStdString();
    }
}

TEST_F(FflSettings, RefusesAFolderThatIsNoDataFolder) {
    QTemporaryDir other;
    const Result r =
        run({QStringLiteral("settings"), QStringLiteral("get"), QStringLiteral("default"),
             QStringLiteral("d_ffl"), QStringLiteral("--data"), other.path()});
    EXPECT_NE(r.rc, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("is not a data folder"))) << r.err.toStdString();
    // Asking for a value in an unrelated directory must not leave a settings file there.
    EXPECT_FALSE(QFile::exists(QDir(other.path()).filePath(QStringLiteral("default.mem"))));
}

TEST(FflSettingsDeclared, NamesMatchWhatTheProgramsRead) {
    for (const QString& file : runtime::settings_file_names()) {
        QStringList ours;
        for (const ffl::MemSetting& s : ffl::declared_settings(file)) {
            ours << s.name;
        }
        // List comparison covers the order as well as the names, so moving a declaration in one
        // module alone also makes this fail.
        EXPECT_EQ(ours, runtime::declared_names(file)) << file.toStdString();
    }
}

} // namespace

#include "ffl/data_dir.h"
#include "ffl/init.h"
#include "ffl/lookup_data.h"
#include "ffl/settings_files.h"
#include "runtime/shipped_files.h"
#include "store/open.h"
#include "tests/ffl/console.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using ffl_testing::Result;
using ffl_testing::run;
using ffl_testing::ScratchSchema;
using store::Engine;

namespace {

// A data folder made by `ffl init --demo`, on one engine.
struct InitialisedFolder {
    // Must stay the first member: dir is computed from it during construction, and since members
    // are destroyed in reverse order, schema goes before the temporary directory does.
    QTemporaryDir tmp;
    QString dir = tmp.filePath(QStringLiteral("store"));
    // Stays null on engines other than PostgreSQL. postgres_args and the refusal test use that to
    // tell the engines apart.
    std::unique_ptr<ScratchSchema> schema;
    Result init;

    // Runs init without --demo unless extra passes it. The exit code is only stored, not checked,
    // because a constructor cannot stop a test; a test has to assert init.rc itself before using
    // the folder.
    explicit InitialisedFolder(Engine engine, const QStringList& extra = {}) {
        QStringList args{QStringLiteral("init"), QStringLiteral("--data"), dir};
        if (engine == Engine::postgresql) {
            // The schema has to exist as an object before the command runs, since its name becomes
            // part of the --postgres argument.
            schema = std::make_unique<ScratchSchema>();
            args << QStringLiteral("--postgres") << ffl_testing::pg_argument(schema->name());
        }
        init = run(args + extra);
    }
    // The options that point a further init at the same schema. The list is empty without a
    // schema, so callers can append it on either engine.
    QStringList postgres_args() const {
        return schema ? QStringList{QStringLiteral("--postgres"),
                                    ffl_testing::pg_argument(schema->name())}
                      : QStringList{};
    }
    // Rows of a table, -1 when the folder cannot be opened.
    qint64 count(const char* table) const {
        // open has already recorded a test failure when it returns null, so -1 never passes
        // quietly, even where the caller does not compare it.
        auto db = open();
        return db ? db->count(store::table(QString::fromLatin1(table))) : -1;
    }
    // Opens a new connection on each call and hands it to the caller. A failure is recorded
    // without ending the test, and null is returned, so callers must test the pointer before using
    // it.
    std::unique_ptr<store::Database> open() const {
        QString error;
        auto db = store::open_data_folder(dir, &error);
        EXPECT_TRUE(db) << error.toStdString();
        return db;
    }
};

// Hidden entries are listed too, so a leftover whose name starts with a dot also makes a
// comparison fail.
QStringList entries_of(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

class FflInit : public ::testing::TestWithParam<Engine> {
protected:
    // A full init loads every ZIP code; the tests that only look share one folder per engine.
    static InitialisedFolder& shared(Engine engine) {
        // Indexing the map creates a null pointer for an engine seen for the first time, and that
        // null is the signal to build the folder. Later calls find the pointer set and skip init.
        // If init failed, the failed folder is kept as well, which is why each test that uses it
        // asserts init.rc again.
        auto& slot = folders()[engine];
        if (!slot) {
            slot = std::make_unique<InitialisedFolder>(engine);
        }
        return *slot;
    }
    // Destroys the shared folders, and with them their temporary directories and scratch schemas,
    // when the suite ends instead of during static destruction at process exit.
    static void TearDownTestSuite() { folders().clear(); }

private:
    // A static local is created on first use, so it does not depend on the order in which globals
    // of different files are initialised.
    static std::map<Engine, std::unique_ptr<InitialisedFolder>>& folders() {
        static std::map<Engine, std::unique_ptr<InitialisedFolder>> f;
        return f;
    }
};

TEST_P(FflInit, MakesEveryTableSettingsFileAndFolder) {
    InitialisedFolder& f = shared(GetParam());
    ASSERT_EQ(f.init.rc, 0) << f.init.err.toStdString();
    auto db = f.open();
    ASSERT_TRUE(db);
    EXPECT_EQ(db->stored_schema_version(), store::schema_version);
    for (const store::Table& t : store::all_tables()) {
        EXPECT_TRUE(db->table_exists(t.name)) << t.name.toStdString();
    }
    for (const char* sub : {"photos/tavix/signatures", "photos/signatures", "tavix"}) {
        EXPECT_TRUE(QDir(f.dir).exists(QString::fromLatin1(sub))) << sub;
    }
    for (const QString& file : runtime::settings_file_names()) {
        // A fresh error object for each file, so the text shown on failure belongs to the file
        // being read.
        runtime::MemError error;
        auto values = runtime::read_mem_file(ffl::settings_path(f.dir, file), &error);
        ASSERT_TRUE(values) << error.text().toStdString();
        for (const ffl::MemSetting& s : ffl::declared_settings(file)) {
            // A setting declared without a default is skipped, so the test makes no demand on
            // whether init writes it. With a default, the name must be in the file and the value
            // must match; the ASSERT comes first because at() throws for a missing name.
            if (s.default_value) {
                ASSERT_TRUE(values->count(s.name)) << s.name.toStdString();
                EXPECT_EQ(values->at(s.name), *s.default_value) << s.name.toStdString();
            }
        }
    }
    runtime::MemError theme_error;
    EXPECT_EQ(runtime::load_theme_choice(f.dir, &theme_error), QStringLiteral("Office Aqua"));
    EXPECT_TRUE(QFile::exists(QDir(f.dir).filePath(QStringLiteral("theme.mem"))));
    // Nothing of the build is left beside the folder.
    EXPECT_EQ(entries_of(f.tmp.path()), QStringList{QStringLiteral("store")});
}

TEST_P(FflInit, LoadsTheLookupData) {
    InitialisedFolder& f = shared(GetParam());
    ASSERT_EQ(f.init.rc, 0) << f.init.err.toStdString();
    auto db = f.open();
    ASSERT_TRUE(db);
    // Lower bounds rather than exact counts let the shipped lists grow or shrink a little without
    // breaking the test.
    EXPECT_GE(db->count(store::table(u"zipcode")), 40000);
    EXPECT_GE(db->count(store::table(u"countries")), 240);
    EXPECT_GT(db->count(store::table(u"zipcode_canada")), 0);
    // A plain init brings no customers. DemoAddsTheDemoStore checks the opposite, so it cannot use
    // the shared folder.
    EXPECT_EQ(db->count(store::table(u"cust")), 0);

    auto nyc = db->find(store::table(u"zipcode"), u"zipcode", QStringLiteral("10001"));
    ASSERT_TRUE(nyc);
    EXPECT_EQ(nyc->text(u"city"), QStringLiteral("New York"));
    EXPECT_EQ(nyc->text(u"state"), QStringLiteral("NY"));
    EXPECT_EQ(nyc->text(u"county"), QStringLiteral("New York"));
    // Military post offices carry their AA/AE/AP code as the state.
    EXPECT_GT(
        db->count(store::table(u"zipcode"), QStringLiteral("state = ?"), {QStringLiteral("AE")}),
        0);
    // The key is looked up without a space, the form read_postal_codes gives a Canadian code: "k1a
    // 0a6" is stored as K1A0A6.
    EXPECT_TRUE(db->find(store::table(u"zipcode_canada"), u"zipcode", QStringLiteral("K1A0A6")));
    EXPECT_TRUE(db->find(store::table(u"countries"), u"country", QStringLiteral("United States")));

    const store::Table& help = store::table(u"tavix_help");
    // The equal count together with the lookup of each topic below rules out both a missing topic
    // and a surplus row.
    EXPECT_EQ(db->count(help), ffl::help_topics().size());
    for (const QString& topic : ffl::help_topics()) {
        auto r = db->find(help, u"topic", topic);
        ASSERT_TRUE(r) << topic.toStdString();
        EXPECT_GT(r->text(u"help_text").size(), 40) << topic.toStdString();
    }
}

TEST_P(FflInit, InfoReportsTheFolder) {
    InitialisedFolder& f = shared(GetParam());
    ASSERT_EQ(f.init.rc, 0) << f.init.err.toStdString();
    const Result r =
        run({QStringLiteral("info"), QStringLiteral("--data"), f.dir, QStringLiteral("--json")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // Text that is not valid JSON parses to an empty object here, so broken output shows up as
    // failed comparisons rather than as a parse error.
    const QJsonObject info = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(info.value(u"schema_version").toInt(), store::schema_version);
    EXPECT_EQ(info.value(u"engine").toString(),
              QString::fromStdString(testing_support::engine_name(GetParam())));
    // Keyed by name, so a table reported twice would collapse into one entry and make the size
    // comparison below fail.
    std::map<QString, double> rows;
    for (const QJsonValue& t : info.value(u"tables").toArray()) {
        rows[t.toObject().value(u"name").toString()] = t.toObject().value(u"rows").toDouble();
    }
    EXPECT_EQ(rows.size(), store::all_tables().size());
    // Indexing adds a zero for an absent name, so a report without this table fails the bound
    // instead of reading a missing element.
    EXPECT_GE(rows[QStringLiteral("zipcode")], 40000);
    const QJsonArray settings = info.value(u"settings").toArray();
    // One entry per settings file: default, gun, company and theme.
    ASSERT_EQ(settings.size(), 4);
    for (const QJsonValue& s : settings) {
        // The report marks a settings file it could not use with an error member; after a fresh
        // init none may carry one.
        EXPECT_FALSE(s.toObject().contains(u"error"))
            << s.toObject().value(u"file").toString().toStdString();
    }
    const Result text = run({QStringLiteral("info"), QStringLiteral("--data"), f.dir});
    EXPECT_TRUE(text.out.contains(QStringLiteral("zipcode"))) << text.out.toStdString();
}

TEST_P(FflInit, DemoAddsTheDemoStore) {
    InitialisedFolder f(GetParam(), {QStringLiteral("--demo")});
    ASSERT_EQ(f.init.rc, 0) << f.init.err.toStdString();
    auto db = f.open();
    ASSERT_TRUE(db);
    EXPECT_GT(db->count(store::table(u"cust")), 0);
    EXPECT_GE(db->count(store::table(u"zipcode")), 40000);
    // Its certified forms are sealed as a station seals them: the demo's chain holds.
    const Result verified = run({QStringLiteral("verify"), QStringLiteral("--data"), f.dir});
    EXPECT_EQ(verified.rc, 0) << verified.out.toStdString() << verified.err.toStdString();
    EXPECT_TRUE(verified.out.contains(QStringLiteral("every seal holds")))
        << verified.out.toStdString();
}

TEST_P(FflInit, RefusesAnExistingFolderUnlessForced) {
    InitialisedFolder f(GetParam());
    ASSERT_EQ(f.init.rc, 0) << f.init.err.toStdString();
    {
        // The inner scope closes this connection before init runs again on the same folder. The
        // inserted customer is the marker that later shows whether the data survived.
        auto db = f.open();
        ASSERT_TRUE(db);
        store::Record c(store::table(u"cust"));
        c.set(u"ss", QStringLiteral("900-00-0001"));
        ASSERT_TRUE(db->insert(c));
    }
    // Repeats the options of the first init, schema included, so the existing folder is what the
    // command has to object to.
    const QStringList again =
        QStringList{QStringLiteral("init"), QStringLiteral("--data"), f.dir} + f.postgres_args();
    const Result refused = run(again);
    EXPECT_NE(refused.rc, 0);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--force"))) << refused.err.toStdString();
    EXPECT_EQ(refused.err.count(u'\n'), 1);
    EXPECT_EQ(f.count("cust"), 1) << "refusal changed the folder";
    // The case below needs tables that live outside the data folder, which is so only on
    // PostgreSQL.
    if (f.schema) {
        // A new folder on a schema that already holds the tables is refused as well, and the
        // tables are left alone.
        const Result same_schema = run(QStringList{QStringLiteral("init"), QStringLiteral("--data"),
                                                   f.tmp.filePath(QStringLiteral("second"))} +
                                       f.postgres_args());
        EXPECT_NE(same_schema.rc, 0);
        EXPECT_TRUE(same_schema.err.contains(QStringLiteral("already holds the store's tables")))
            << same_schema.err.toStdString();
        EXPECT_EQ(f.count("cust"), 1);
    }

    // With --force the same arguments succeed and the folder is built anew: the customer inserted
    // above is gone, the ZIP codes are loaded again, and the parent directory holds nothing but
    // the new folder.
    const Result forced = run(again + QStringList{QStringLiteral("--force")});
    ASSERT_EQ(forced.rc, 0) << forced.err.toStdString();
    auto db = f.open();
    ASSERT_TRUE(db);
    EXPECT_EQ(db->count(store::table(u"cust")), 0);
    EXPECT_GE(db->count(store::table(u"zipcode")), 40000);
    EXPECT_EQ(entries_of(f.tmp.path()), QStringList{QStringLiteral("store")});
}

TEST_P(FflInit, AFailureLeavesNothingBehind) {
    // Every row is checked before anything is kept: a bad line at the end fails the load late.
    QTemporaryDir lookup;
    // Copies the four shipped files into a private directory so that one of them can be spoiled.
    // The other three stay intact, which leaves the added line as the one cause of failure.
    for (const char* file :
         {ffl::zipcodes_us_file, ffl::zipcodes_canada_file, ffl::countries_file, ffl::help_file}) {
        ASSERT_TRUE(QFile::copy(QDir(ffl::data_dir()).filePath(QString::fromLatin1(file)),
                                lookup.filePath(QString::fromLatin1(file))));
    }
    QFile bad(lookup.filePath(QString::fromLatin1(ffl::countries_file)));
    // Append keeps the good rows in front, so the reader gets through the whole list before it
    // meets the bad line.
    ASSERT_TRUE(bad.open(QIODevice::Append));
    bad.write("Ruritania\textra\n");
    bad.close();

    // The flag matters on PostgreSQL alone, where init may find the schema there or have to make
    // it. The other engine runs once, with true, and skips the second round, which would repeat
    // the first.
    for (const bool schema_exists : {true, false}) {
        QTemporaryDir parent;
        // Calls the library function instead of the command because the request can name its own
        // lookup directory.
        ffl::InitRequest r;
        r.data_dir = parent.filePath(QStringLiteral("store"));
        r.lookup_dir = lookup.path();
        std::unique_ptr<ScratchSchema> schema;
        if (GetParam() == Engine::postgresql) {
            // The argument decides whether the schema is there before init starts; the last check
            // of the loop compares against the same flag.
            schema = std::make_unique<ScratchSchema>(schema_exists);
            r.postgres = testing_support::pg_server(schema->name());
        } else if (!schema_exists) {
            continue;
        }
        QString log_text, error;
        QTextStream log(&log_text);
        EXPECT_FALSE(ffl::init_data_folder(r, log, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("countries.tsv line"))) << error.toStdString();
        EXPECT_TRUE(entries_of(parent.path()).isEmpty())
            << entries_of(parent.path()).join(u' ').toStdString();
        if (schema) {
            // In both rounds no table may remain. Whether the schema itself remains depends on who
            // made it: with schema_exists true it must still be there, with false it must be gone.
            EXPECT_EQ(schema->tables(), QStringList{});
            EXPECT_EQ(schema->exists(), schema_exists)
                << "a schema init made must go, another stay";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, FflInit, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName{});

// One command line that init must refuse, with the text its error has to contain.
struct RefusedInit {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything. They receive
    // the path as an argument because the temporary directory does not exist until the test runs.
    QStringList (*args)(const QString& dir);
    const char* reason;
};

class FflInitRefused : public ::testing::TestWithParam<RefusedInit> {};

TEST_P(FflInitRefused, SaysWhyAndLeavesNothing) {
    QTemporaryDir parent;
    const QString dir = parent.filePath(QStringLiteral("store"));
    const Result r = run(GetParam().args(dir));
    EXPECT_NE(r.rc, 0);
    EXPECT_TRUE(r.err.contains(QString::fromLatin1(GetParam().reason))) << r.err.toStdString();
    // The error is one line with its newline, so scripts and terminals get a single message
    // whatever the cause.
    EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    const QStringList left = entries_of(parent.path());
    // A folder named store is tolerated because ForeignFolderEvenWithForce creates it before the
    // command runs. The check below then makes sure that init put no settings file into it.
    EXPECT_TRUE(left.isEmpty() || left == QStringList{QStringLiteral("store")})
        << left.join(u' ').toStdString();
    if (left == QStringList{QStringLiteral("store")}) {
        EXPECT_FALSE(QFile::exists(QDir(dir).filePath(QStringLiteral("default.mem"))));
    }
}

const RefusedInit refused_inits[] = {
    {"UnreachableServer",
     [](const QString& dir) {
         // Points at port 1 of the local machine, where no server is expected to listen, so the
         // attempt fails without relying on a network.
         return QStringList{QStringLiteral("init"), QStringLiteral("--data"), dir,
                            QStringLiteral("--postgres"),
                            QStringLiteral("127.0.0.1:1/postgres?user=postgres&schema=s")};
     },
     "cannot reach PostgreSQL at 127.0.0.1:1"},
    {"PasswordInTheUrl",
     [](const QString& dir) {
         // The expected text concerns the password, so the argument has to be turned down before a
         // missing server at that address could become the reported reason.
         return QStringList{QStringLiteral("init"), QStringLiteral("--data"), dir,
                            QStringLiteral("--postgres"), QStringLiteral("u:secret@db:5432/store")};
     },
     "password does not belong"},
    {"MissingParent",
     [](const QString& dir) {
         // dir itself is never created, so the parent of the requested folder, dir/deeper, is
         // missing and init must not create the chain.
         return QStringList{QStringLiteral("init"), QStringLiteral("--data"),
                            dir + QStringLiteral("/deeper/store")};
     },
     "does not exist"},
    {"ForeignFolderEvenWithForce",
     [](const QString& dir) {
         // Building the arguments has a side effect here: the folder is made and given an
         // unrelated file. --force may replace a data folder but not a directory holding something
         // else.
         QDir().mkpath(dir);
         QFile f(QDir(dir).filePath(QStringLiteral("notes.txt")));
         f.open(QIODevice::WriteOnly);
         return QStringList{QStringLiteral("init"), QStringLiteral("--data"), dir,
                            QStringLiteral("--force")};
     },
     "is not a data folder"},
    {"UnknownOption",
     [](const QString& dir) {
         // One letter away from --demo, so a parser that ignored unknown options or accepted
         // prefixes loosely would let it through.
         return QStringList{QStringLiteral("init"), QStringLiteral("--data"), dir,
                            QStringLiteral("--demos")};
     },
     "unknown option --demos"},
};

// The names become part of the test names, so googletest needs them to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FflInitRefused, ::testing::ValuesIn(refused_inits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FflPostgresArgument, ParsesServerDatabaseUserAndSchema) {
    QString error;
    auto s =
        ffl::parse_postgres(QStringLiteral("db.local:6543/store?user=clerk&schema=shop_1"), &error);
    ASSERT_TRUE(s) << error.toStdString();
    EXPECT_EQ(s->host, QStringLiteral("db.local"));
    EXPECT_EQ(s->port, 6543);
    EXPECT_EQ(s->dbname, QStringLiteral("store"));
    EXPECT_EQ(s->user, QStringLiteral("clerk"));
    EXPECT_EQ(s->schema, QStringLiteral("shop_1"));
    // The first entries lack a port, give port 0, lack the database part, and end in a slash with
    // an empty database name.
    for (const char* bad : {"db.local/store", "db.local:0/store", "db.local:6543", "db.local:6543/",
                            "db.local/store?password=x", "db.local/store?schema=a;drop",
                            "db.local/store?sslmode=disable"}) {
        EXPECT_FALSE(ffl::parse_postgres(QString::fromLatin1(bad), &error)) << bad;
    }
}

TEST(FflDataDir, FindsTheCopyInstalledBesideTheProgramOnly) {
    QTemporaryDir install;
    const QString bin = install.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    // No fallback to the tree the program was built from: an installed program without its
    // data says so.
    EXPECT_EQ(ffl::data_dir(bin), QString());
    // shipped_dir maps the bin directory to a place under share in the same installation, so the
    // program and its data can be moved together.
    const QString data = QDir(runtime::shipped_dir(bin)).filePath(QStringLiteral("data"));
    EXPECT_TRUE(data.startsWith(install.path() + QStringLiteral("/share/")));
    QDir().mkpath(data);
    // The directory is recognised by this marker file, and its presence is enough: it is left
    // empty, and the lookup lists themselves are not there.
    QFile marker(QDir(data).filePath(QString::fromLatin1(ffl::lookup_marker_file)));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_EQ(ffl::data_dir(bin), data);
    // The build tree is laid out the same way.
    EXPECT_FALSE(ffl::data_dir().isEmpty());
}

} // namespace

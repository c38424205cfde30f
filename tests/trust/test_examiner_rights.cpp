// The examiner can only read: through its own store objects every write but its registry row,
// review tags, error log records and window preferences is refused; on PostgreSQL the role that
// `ffl examiner-role` makes refuses the same at the server.
#include "coordination/launch.h"
#include "coordination/registry.h"
#include "runtime/form_preferences.h"
#include "scrutor/ad_browser.h"
#include "store/open.h"
#include "tavix/numbering.h"
#include "tests/trust/trust_fixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <functional>
#include <future>
#include <libpq-fe.h>

using testing_support::DataFolder;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// The first string is the machine name under which the tests register the examiner's own registry
// row. Window preferences are saved below under "pc7", in lower case, and still pass with "PC7"
// here.
const store::ExaminerRights rights{s("ATF-PC7"), s("PC7")};

// Counts the failures the store reports instead of asking anyone.
class FailureCount {
public:
    // The hook captures this object, so the counter has to stay where it was built until its
    // destructor runs. Replying ignore lets the refused call return to the test, which then judges
    // its result.
    FailureCount() {
        store::set_error_hook([this](const store::Failure& f) {
            ++count;
            last = f.message;
            return store::Reply::ignore;
        });
    }
    // Clears the hook instead of putting back an earlier one, so two counters must not overlap:
    // once the inner one ended, the outer one would count nothing more.
    ~FailureCount() { store::set_error_hook({}); }
    int count = 0;
    QString last;
};

using trust_testing::Session;

class ExaminerRights : public ::testing::TestWithParam<store::Engine> {
protected:
    ExaminerRights() : folder(GetParam()) {
        coordination::Registry(folder.db()).register_station(s("COUNTER1"), s("READY"));
        store::Record form(store::table(u"tavix_forms"));
        form.set(u"event", 1);
        form.set(u"tavix_num", 57);
        form.set(u"e9_last", s("Smith"));
        EXPECT_TRUE(folder.db().insert(form));
        for (const char* name : {"invt", "invt_guns"}) {
            store::Record item(store::table(QString::fromLatin1(name)));
            item.set(u"item", 100);
            EXPECT_TRUE(folder.db().insert(item));
        }
    }
    void TearDown() override {
        if (!role.isEmpty()) {
            drop_role(folder.db(), role);
        }
    }
    // A role's name of its own for each test, so that tests running at once never share one.
    static QString fresh_role() {
        return s("examiner_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    }
    // Clean-up only: a role with rights in another database cannot be dropped from this one (a
    // run of the command on another test's scratch database at the same time grants some).
    static void drop_role(store::Database& db, const QString& name) {
        db.exec(s("DROP OWNED BY ") + store::quoted(name));
        db.exec(s("DROP ROLE ") + store::quoted(name));
    }
    // On PostgreSQL the examiner connects as a role of its own, as a store sets it up.
    void make_role() {
        if (GetParam() != store::Engine::postgresql) {
            return;
        }
        if (role.isEmpty()) {
            role = fresh_role();
        }
        const trust_testing::Result r =
            trust_testing::console({s("examiner-role"), s("--data"), folder.path(), role});
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    }
    std::unique_ptr<store::Database> examiner() { return examiner_as(rights); }
    std::unique_ptr<store::Database> examiner_as(const store::ExaminerRights& as) {
        QString error;
        auto db = store::open_examiner_folder(folder.path(), as, &error);
        EXPECT_TRUE(db) << error.toStdString();
        return db;
    }
    QString stored_last_name() {
        return folder.db().find(store::table(u"tavix_forms"), u"event", 1)->text(u"e9_last");
    }

    DataFolder folder;
    QString role;
};

TEST_P(ExaminerRights, ItsOwnWritesGoThrough) {
    make_role();
    auto db = examiner();
    ASSERT_TRUE(db);
    // Created once the examiner's store is open, so it counts failures of the writes below and not
    // of the opening.
    FailureCount failures;
    coordination::Registry registry(*db);
    EXPECT_TRUE(registry.register_station(s("ATF-PC7"), s("EXAMINER")));
    EXPECT_TRUE(registry.set_status(s("ATF-PC7"), s("AUTHORIZED")));
    EXPECT_EQ(registry.poll(s("ATF-PC7")).status, s("AUTHORIZED"));
    runtime::FormPreferences preferences(*db, s("pc7"));
    // This result is ignored because nothing has been saved for the window yet; the load after the
    // save has to succeed. The count of 1 further down shows that all of this leaves a single row.
    preferences.load(s("frm_scrutor_main"), 800, 600);
    preferences.save(s("frm_scrutor_main"), {900, 700, 10, 20, runtime::window_normal});
    EXPECT_TRUE(preferences.load(s("frm_scrutor_main"), 800, 600));
    const store::Table& details = store::table(u"invt_guns");
    EXPECT_TRUE(db->update(details, {{s("atf_review"), true}}, s("item = ?"), {100}));
    // A details row holding nothing but its item number may be added; the next test shows that the
    // same insert with a serial is refused.
    store::Record fresh(details);
    fresh.set(u"item", 200);
    EXPECT_TRUE(db->insert(fresh));
    // The A & D browser's review tag, in its own transaction, for a firearm without details.
    EXPECT_TRUE(scrutor::write_review_tag(*db, 500, true));
    store::Record log(store::table(u"errorlog"));
    log.set(u"log", s("Error message: test"));
    EXPECT_TRUE(db->insert(log));
    EXPECT_TRUE(registry.unregister(s("ATF-PC7")));
    // Also catches writes whose result was not looked at, such as saving the preferences.
    EXPECT_EQ(failures.count, 0) << failures.last.toStdString();

    // Read back on the other connection, which shows that the writes were committed. Item 500 had
    // no details row before, so the review tag must have made one.
    EXPECT_TRUE(folder.db().find(details, u"item", 100)->logical(u"atf_review"));
    EXPECT_TRUE(folder.db().find(details, u"item", 200));
    EXPECT_TRUE(folder.db().find(details, u"item", 500)->logical(u"atf_review"));
    EXPECT_EQ(folder.db().count(store::table(u"form_preferences")), 1);
    EXPECT_EQ(folder.db().count(store::table(u"errorlog")), 1);
    EXPECT_EQ(folder.db().count(store::table(u"tavix_machines")), 1) << "only COUNTER1 is left";

    // The error log's own connection is the examiner's too.
    auto log_db = coordination::open_examiner_log(folder.path());
    ASSERT_TRUE(log_db);
    // SQLite has no users to ask about, so the identity of the connection is checked on PostgreSQL
    // alone.
    if (GetParam() == store::Engine::postgresql) {
        auto q = log_db->exec(s("SELECT current_user"));
        ASSERT_TRUE(q && q->next());
        EXPECT_EQ(q->value(0).toString(), role);
    }
}

TEST_P(ExaminerRights, EveryOtherWriteIsRefused) {
    make_role();
    auto db = examiner();
    ASSERT_TRUE(db);
    const store::Table& forms = store::table(u"tavix_forms");
    const store::Table& details = store::table(u"invt_guns");
    const std::vector<std::pair<const char*, std::function<bool(store::Database&)>>> writes = {
        {"an answer of a form",
         [&](store::Database& d) {
             return d.update(forms, {{s("e9_last"), s("Smyth")}}, s("event = ?"), {1});
         }},
        {"an inventory record",
         [](store::Database& d) {
             return d.update(store::table(u"invt"), {{s("desc"), s("x")}}, s("item = ?"), {100});
         }},
        {"another column of the firearm details",
         [&](store::Database& d) {
             return d.update(details, {{s("serial"), s("X1")}}, s("item = ?"), {100});
         }},
        {"details with more than an item number",
         [&](store::Database& d) {
             store::Record r(details);
             r.set(u"item", 300);
             r.set(u"serial", s("X2"));
             return d.insert(r);
         }},
        {"a new form", [&](store::Database& d) { return d.insert(store::Record(forms)); }},
        {"a deleted form", [&](store::Database& d) { return d.remove(forms, {}, {}) >= 0; }},
        {"deleted details", [&](store::Database& d) { return d.remove(details, {}, {}) >= 0; }},
        {"a second details record of an item",
         [&](store::Database& d) {
             store::Record r(details);
             r.set(u"item", 100);
             return d.insert(r);
         }},
        {"another station's row",
         [](store::Database& d) {
             return coordination::Registry(d).register_station(s("COUNTER9"), s("READY"));
         }},
        {"a control record",
         [](store::Database& d) { return coordination::Control(d).set_status(1, s("FFL2")); }},
        {"the form-number counter",
         [](store::Database& d) { return tavix::next_real_number(d) != 0; }},
        {"a statement of its own",
         [](store::Database& d) {
             return d.exec(s("UPDATE tavix_forms SET e9_last = 'Smyth'")).has_value();
         }},
    };
    for (const auto& [what, write] : writes) {
        SCOPED_TRACE(what);
        FailureCount failures;
        EXPECT_FALSE(write(*db));
        EXPECT_GE(failures.count, 1);
    }
    // Another station's row cannot be changed or removed either: those writes find no row.
    coordination::Registry registry(*db);
    registry.set_status(s("COUNTER1"), s("SHUTDOWN"));
    registry.unregister(s("COUNTER1"));
    EXPECT_EQ(coordination::Registry(folder.db()).poll(s("COUNTER1")).status, s("READY"));
    EXPECT_EQ(stored_last_name(), s("Smith"));
    EXPECT_EQ(folder.db().count(details), 1);
}

// Statements run as the role itself, past the station's own writer.
TEST_P(ExaminerRights, TheServerRoleRefusesWhatTheExaminerMayNotWrite) {
    if (GetParam() != store::Engine::postgresql) {
        const trust_testing::Result r =
            trust_testing::console({s("examiner-role"), s("--data"), folder.path(), s("examiner")});
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(r.err.contains(s("read-only already"))) << r.err.toStdString();
        return;
    }
    make_role();
    make_role(); // a second run updates the same role
    QString error;
    auto settings = store::connection_settings(folder.path(), &error);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->examiner_user, role);
    settings->user = role;
    auto as_role = store::Database::open(*settings, &error);
    ASSERT_TRUE(as_role) << error.toStdString();
    auto run = [&](const QString& sql) {
        QSqlQuery q(as_role->connection());
        const bool ok = q.exec(sql);
        return std::pair{ok, ok ? QString() : q.lastError().nativeErrorCode()};
    };
    for (const store::Table& t : store::all_tables()) {
        EXPECT_TRUE(run(s("SELECT * FROM ") + store::quoted(t.name)).first) << t.name.toStdString();
    }
    const char* refused[] = {
        "UPDATE tavix_forms SET e9_last = 'Smyth'",
        "UPDATE invt SET \"desc\" = 'x'",
        "UPDATE invt_guns SET serial = 'X1'",
        "INSERT INTO invt_guns(item, serial) VALUES (300, 'X2')",
        "INSERT INTO tavix_machines(machine, status, event) VALUES ('COUNTER9', 'READY', 0)",
        "UPDATE tavix_machines SET event = 5",
        "UPDATE next4473 SET next4473 = 1",
        "DELETE FROM tavix_forms",
        "DELETE FROM invt",
        "DELETE FROM invt_guns",
        "DELETE FROM errorlog",
        "DELETE FROM form_preferences",
        "DELETE FROM tavix_seals",
        "DELETE FROM tavix_control",
        // A row lock needs UPDATE of some column, so a form or a counter row cannot be held.
        "SELECT * FROM tavix_forms FOR SHARE",
        "SELECT * FROM next4473 FOR KEY SHARE",
        "UPDATE form_preferences SET machine = 'COUNTER1'",
    };
    runtime::FormPreferences(folder.db(), s("COUNTER1"))
        .save(s("frm_tavix_main"), {900, 700, 10, 20, runtime::window_normal});
    // Another examiner station, running: its row is claimed by its own session.
    auto other = examiner_as(store::ExaminerRights{s("ATF-PC8"), s("PC8")});
    ASSERT_TRUE(other);
    ASSERT_TRUE(coordination::Registry(*other).register_station(s("ATF-PC8"), s("EXAMINER")));
    const char* refused_too[] = {
        // A second details record of an item that has one (the firearm would show blank).
        "INSERT INTO invt_guns(item, atf_review) VALUES (100, true)",
        // Two records of one new item in one statement.
        "INSERT INTO invt_guns(item) VALUES (401), (401)",
        // A row of its own name, before the session claims it.
        "INSERT INTO tavix_machines(machine, status, event) VALUES ('ATF-PC7', 'EXAMINER', 0)",
        // Another examiner station's name.
        "INSERT INTO tavix_machines(machine, status, event) VALUES ('ATF-PC9', 'EXAMINER', 0)",
        // What could stall every other program: whole-table locks.
        "LOCK TABLE invt_guns IN ACCESS EXCLUSIVE MODE",
        "LOCK TABLE tavix_machines IN ACCESS EXCLUSIVE MODE",
        "LOCK TABLE form_preferences IN ACCESS EXCLUSIVE MODE",
        // Window preferences of another computer, and of its own before the claim.
        "INSERT INTO form_preferences(formname, machine) VALUES ('FRM_X', 'COUNTER1')",
        "INSERT INTO form_preferences(formname, machine) VALUES ('FRM_X', 'PC7')",
        // Its row goes through the function only.
        "DELETE FROM tavix_machines",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        const auto [ok, code] = run(s(sql));
        EXPECT_FALSE(ok) << sql;
        EXPECT_EQ(code, s("42501")) << sql;
    }
    for (const char* sql : refused_too) {
        run(s("BEGIN"));
        const auto [ok, code] = run(s(sql));
        run(s("ROLLBACK"));
        EXPECT_FALSE(ok) << sql;
        EXPECT_EQ(code, s("42501")) << sql;
    }
    const char* allowed[] = {
        "UPDATE invt_guns SET atf_review = true WHERE item = 100",
        "INSERT INTO invt_guns(item) VALUES (400)",
        "INSERT INTO errorlog(log) VALUES ('Error message: x')",
        "SELECT pg_advisory_lock(4473, hashtext('ATF-PC7') & 2147483647)",
        "INSERT INTO tavix_machines(machine, status, event) VALUES ('ATF-PC7', 'EXAMINER', 0)",
        "UPDATE tavix_machines SET status = 'AUTHORIZED' WHERE machine = 'ATF-PC7'",
        "UPDATE tavix_machines SET status = 'SHUTDOWN'",
        "INSERT INTO form_preferences(formname, machine) VALUES ('FRM_X', 'PC7')",
        "UPDATE form_preferences SET width = 1",
        "SELECT ffl_examiner_leave('ATF-PC8')",
        "SELECT ffl_examiner_leave('ATF-PC7')",
    };
    for (const char* sql : allowed) {
        EXPECT_TRUE(run(s(sql)).first) << sql;
    }
    // The update and the delete of every row reached the session's own row only: neither the
    // store's station nor the other examiner station, whose claim its own session holds.
    EXPECT_EQ(coordination::Registry(folder.db()).poll(s("COUNTER1")).status, s("READY"));
    EXPECT_EQ(coordination::Registry(folder.db()).poll(s("ATF-PC8")).status, s("EXAMINER"));
    EXPECT_EQ(folder.db().count(store::table(u"tavix_machines")), 2) << "ATF-PC7 is gone";
    EXPECT_EQ(folder.db().count(store::table(u"invt_guns")), 2) << "item 100 and item 400";
    EXPECT_EQ(stored_last_name(), s("Smith"));
    auto width_of = [&](const char* machine) {
        auto q = folder.db().exec(s("SELECT width FROM form_preferences WHERE machine = ?"),
                                  {s(machine)});
        return q && q->next() ? q->value(0).toInt() : -1;
    };
    EXPECT_EQ(width_of("COUNTER1"), 900) << "another station's window preferences";
    EXPECT_EQ(width_of("PC7"), 1);
    // The role's waits and idle transactions are limited by the server.
    QSqlQuery shown(as_role->connection());
    ASSERT_TRUE(shown.exec(s("SELECT current_setting('lock_timeout'), "
                             "current_setting('idle_in_transaction_session_timeout')")) &&
                shown.next());
    EXPECT_EQ(shown.value(0).toString(), s("10s"));
    EXPECT_EQ(shown.value(1).toString(), s("1min"));
}

// Two sessions of the role insert a details record of the same item at the same moment: the
// second waits for the first, sees its record, and is refused; a transaction reading an older
// snapshot may not insert one at all.
// Another session of the role keeps a firearm's details record locked, or keeps inserting the
// record of a firearm that has none: the station's review tag gives up after the role's limit,
// and what the examiner is told names that session. Once it has ended the tag goes through.
TEST_P(ExaminerRights, AReviewTagHeldUpByAnotherSessionNamesIt) {
    if (GetParam() != store::Engine::postgresql) {
        GTEST_SKIP() << "an SQLite folder has no roles";
    }
    make_role();
    QString error;
    auto settings = store::connection_settings(folder.path(), &error);
    ASSERT_TRUE(settings) << error.toStdString();
    struct Case {
        qint64 item;
        const char* holds;
    };
    for (const Case& c : {Case{100, "SELECT item FROM invt_guns WHERE item = 100 FOR UPDATE"},
                          Case{700, "INSERT INTO invt_guns (item) VALUES (700)"}}) {
        SCOPED_TRACE(c.holds);
        Session hostile(*settings, role);
        ASSERT_TRUE(hostile.connected());
        for (const char* sql : {"SET lock_timeout = 0",
                                "SET idle_in_transaction_session_timeout = 0", "BEGIN", c.holds}) {
            ASSERT_EQ(hostile.run(sql), std::string()) << sql;
        }
        auto db = examiner();
        ASSERT_TRUE(db);
        {
            FailureCount failures;
            QElapsedTimer clock;
            clock.start();
            EXPECT_FALSE(scrutor::write_review_tag(*db, c.item, true));
            EXPECT_LT(clock.elapsed(), 30000);
            EXPECT_TRUE(
                failures.last.contains(s("session %1 of role %2").arg(hostile.pid()).arg(role)))
                << failures.last.toStdString();
        }
        hostile.run("ROLLBACK");
        FailureCount failures;
        EXPECT_TRUE(scrutor::write_review_tag(*db, c.item, true)) << failures.last.toStdString();
        EXPECT_TRUE(
            folder.db().find(store::table(u"invt_guns"), u"item", c.item)->logical(u"atf_review"));
    }
}

TEST_P(ExaminerRights, TwoSessionsInsertingOneItemsDetailsAtOnceMakeOneRecord) {
    if (GetParam() != store::Engine::postgresql) {
        GTEST_SKIP() << "SQLite has one writer at a time";
    }
    make_role();
    QString error;
    auto settings = store::connection_settings(folder.path(), &error);
    ASSERT_TRUE(settings) << error.toStdString();
    Session first(*settings, role);
    Session second(*settings, role);
    ASSERT_TRUE(first.connected() && second.connected());
    ASSERT_EQ(first.run("BEGIN"), std::string());
    ASSERT_EQ(first.run("INSERT INTO invt_guns(item) VALUES (700)"), std::string());
    auto inserted = std::async(
        std::launch::async, [&] { return second.run("INSERT INTO invt_guns(item) VALUES (700)"); });
    // The second insert is under way: it waits for the first (or, unsound, has gone through).
    auto waiting = [&] {
        auto q = folder.db().exec(s("SELECT count(*) FROM pg_locks WHERE pid = ? AND NOT granted"),
                                  {second.pid()});
        return q && q->next() && q->value(0).toInt() > 0;
    };
    QElapsedTimer clock;
    clock.start();
    while (inserted.wait_for(std::chrono::milliseconds(20)) == std::future_status::timeout &&
           !waiting() && clock.elapsed() < 10000) {
    }
    ASSERT_EQ(first.run("COMMIT"), std::string());
    ASSERT_EQ(inserted.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(inserted.get(), "42501");
    auto count = [&](int item) {
        auto q = folder.db().exec(s("SELECT count(*) FROM invt_guns WHERE item = ?"), {item});
        return q && q->next() ? q->value(0).toInt() : -1;
    };
    EXPECT_EQ(count(700), 1);

    // An older snapshot would not see the other's record even after waiting for it.
    for (const char* level : {"REPEATABLE READ", "SERIALIZABLE"}) {
        SCOPED_TRACE(level);
        ASSERT_EQ(second.run((s("BEGIN ISOLATION LEVEL ") + QLatin1String(level)).toUtf8()),
                  std::string());
        EXPECT_EQ(second.run("INSERT INTO invt_guns(item) VALUES (701)"), "42501");
        second.run("ROLLBACK");
    }
    EXPECT_EQ(count(701), 0);
    // The store's own programs are not held to one record.
    store::Record again(store::table(u"invt_guns"));
    again.set(u"item", 700);
    EXPECT_TRUE(folder.db().insert(again));
    EXPECT_EQ(count(700), 2);
}

// A session of the role holds a lock as long as it likes, its time limits set back, and a run
// of `ffl examiner-role` that needs the table waits a limited time and names that session.
TEST_P(ExaminerRights, ARunHeldUpByTheRolesLockNamesTheSessionInsteadOfWaiting) {
    if (GetParam() != store::Engine::postgresql) {
        GTEST_SKIP() << "an SQLite folder has no roles";
    }
    make_role();
    QString error;
    auto settings = store::connection_settings(folder.path(), &error);
    ASSERT_TRUE(settings) << error.toStdString();
    runtime::FormPreferences(folder.db(), s("COUNTER1"))
        .save(s("frm_tavix_main"), {900, 700, 10, 20, runtime::window_normal});
    Session hostile(*settings, role);
    ASSERT_TRUE(hostile.connected());
    // PostgreSQL lets any session change its own limits: the role's defaults are only defaults.
    for (const char* sql :
         {"SET lock_timeout = 0", "SET idle_in_transaction_session_timeout = 0", "BEGIN",
          "SELECT item FROM invt_guns FOR UPDATE", "SELECT * FROM form_preferences FOR UPDATE"}) {
        ASSERT_EQ(hostile.run(sql), std::string()) << sql;
    }
    // A station opening a window writes its preferences at once: the lock reached no row of
    // another computer.
    Session station(*settings, settings->user);
    ASSERT_EQ(station.run("SET lock_timeout = '2s'"), std::string());
    EXPECT_EQ(station.run("UPDATE form_preferences SET width = 800 WHERE machine = 'COUNTER1'"),
              std::string());
    QProcess again;
    again.start(qEnvironmentVariable("TEST_BIN_DIR") + s("/ffl"),
                {s("examiner-role"), s("--data"), folder.path(), role});
    ASSERT_TRUE(again.waitForStarted(5000));
    QElapsedTimer clock;
    clock.start();
    const bool ended = again.waitForFinished(40000);
    const qint64 took = clock.elapsed();
    hostile.run("ROLLBACK");
    if (!ended) {
        again.waitForFinished(20000);
    }
    ASSERT_TRUE(ended) << "ffl examiner-role waited for the lock";
    EXPECT_LT(took, 30000);
    EXPECT_EQ(again.exitCode(), 1);
    const QString err = QString::fromUtf8(again.readAllStandardError());
    EXPECT_TRUE(err.contains(s("waited 10 s for a lock"))) << err.toStdString();
    EXPECT_TRUE(err.contains(s("session %1 of role %2").arg(hostile.pid()).arg(role)))
        << err.toStdString();
    EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
    // Once the lock is gone the same run goes through.
    const trust_testing::Result after =
        trust_testing::console({s("examiner-role"), s("--data"), folder.path(), role});
    EXPECT_EQ(after.rc, 0) << after.err.toStdString();
}

// No temporary table and no large object for the role, through SQL or through libpq's own
// large-object calls; a role of the store's own keeps both; a second run changes nothing.
TEST_P(ExaminerRights, TheRoleMakesNoTemporaryOrLargeObjectsAndOtherRolesKeepThem) {
    if (GetParam() != store::Engine::postgresql) {
        GTEST_SKIP() << "an SQLite folder has no roles";
    }
    role = fresh_role();
    const QString other = role + s("_other");
    auto admin = ffl_testing::admin();
    ASSERT_TRUE(admin);
    ASSERT_TRUE(admin->exec(s("CREATE ROLE ") + store::quoted(other) + s(" LOGIN")));
    {
        // A database of its own, where PUBLIC still holds what every new database gives it.
        trust_testing::ScratchDatabase scratch;
        QTemporaryDir dir;
        const QString data = dir.path() + s("/store");
        const trust_testing::Result made =
            trust_testing::console({s("init"), s("--data"), data, s("--postgres"),
                                    scratch.argument() + s("&schema=shop")});
        ASSERT_EQ(made.rc, 0) << made.err.toStdString();
        const trust_testing::Result first =
            trust_testing::console({s("examiner-role"), s("--data"), data, role});
        ASSERT_EQ(first.rc, 0) << first.err.toStdString();
        EXPECT_TRUE(first.out.contains(s("a role made from now on needs that grant")))
            << first.out.toStdString();
        QString error;
        auto settings = store::connection_settings(data, &error);
        ASSERT_TRUE(settings) << error.toStdString();
        Session owner(*settings, settings->user);
        auto rights_of_functions = [&] {
            PGresult* r =
                PQexec(owner.connection(),
                       "SELECT string_agg(coalesce(proacl::text, ''), ';' ORDER BY oid) FROM "
                       "pg_proc WHERE proname IN ('lo_creat', 'lo_create', 'lo_from_bytea')");
            const QString text = QString::fromUtf8(PQgetvalue(r, 0, 0));
            PQclear(r);
            return text;
        };
        const QString before = rights_of_functions();
        const trust_testing::Result second =
            trust_testing::console({s("examiner-role"), s("--data"), data, role});
        ASSERT_EQ(second.rc, 0) << second.err.toStdString();
        EXPECT_FALSE(second.out.contains(s("large objects"))) << second.out.toStdString();
        EXPECT_EQ(rights_of_functions(), before);

        const char* statements[] = {
            "CREATE TEMP TABLE scratch (x int)",
            "SELECT 1 AS x INTO TEMP TABLE picked",
            "CREATE TEMP VIEW seen AS SELECT 1",
            "DO $$ BEGIN CREATE TEMP TABLE hidden (x int); END $$",
            "SELECT lo_create(0)",
            "SELECT lo_creat(-1)",
            "SELECT lo_from_bytea(0, 'x')",
        };
        for (const auto& [who, may] : {std::pair{role, false}, std::pair{other, true}}) {
            SCOPED_TRACE(who.toStdString());
            Session session(*settings, who);
            ASSERT_TRUE(session.connected()) << PQerrorMessage(session.connection());
            for (const char* sql : statements) {
                EXPECT_EQ(session.run(sql), may ? std::string() : "42501") << sql;
            }
            // libpq's own calls: the function is run by the fast-path protocol.
            session.run("BEGIN");
            const Oid made_object = lo_creat(session.connection(), 0x20000 /* INV_WRITE */);
            EXPECT_EQ(made_object != InvalidOid, may) << PQerrorMessage(session.connection());
            session.run("COMMIT");
        }
    }
    // Clean-up only, as for the other roles of these tests: a run of the command on another
    // test's scratch database at the same time gives this role the large-object functions there,
    // and a role with rights in another database cannot be dropped from this one.
    drop_role(*admin, other);
}

// Run by the owner of the store's tables who is no superuser, the command cannot keep the role
// from temporary tables and large objects, so it refuses the role, naming both; once a
// superuser has run it on the database, the owner's run goes through.
TEST_P(ExaminerRights, RunByAnOwnerWhoIsNoSuperuserTheRoleIsRefusedUntilASuperuserRanIt) {
    if (GetParam() != store::Engine::postgresql) {
        GTEST_SKIP() << "an SQLite folder has no roles";
    }
    role = fresh_role();
    const QString owner = role + s("_owner");
    auto admin = ffl_testing::admin();
    ASSERT_TRUE(admin);
    ASSERT_TRUE(admin->exec(s("CREATE ROLE ") + store::quoted(owner) + s(" LOGIN CREATEROLE")));
    {
        trust_testing::ScratchDatabase scratch;
        store::ConnectionSettings server = testing_support::pg_server();
        server.dbname = scratch.name();
        {
            Session superuser(server, server.user);
            ASSERT_EQ(
                superuser.run((s("GRANT CREATE ON DATABASE ") + store::quoted(scratch.name()) +
                               s(" TO ") + store::quoted(owner))
                                  .toUtf8()),
                std::string());
        }
        QTemporaryDir dir;
        const QString data = dir.path() + s("/store");
        const QString at = QStringLiteral("%1:%2/%3?user=%4&schema=shop")
                               .arg(server.host)
                               .arg(server.port)
                               .arg(scratch.name(), owner);
        const trust_testing::Result made =
            trust_testing::console({s("init"), s("--data"), data, s("--postgres"), at});
        ASSERT_EQ(made.rc, 0) << made.err.toStdString();
        const QStringList run{s("examiner-role"), s("--data"), data, role};
        const trust_testing::Result refused = trust_testing::console(run);
        EXPECT_EQ(refused.rc, 1);
        for (const char* named : {"TEMPORARY on the database", "lo_creat", "lo_create",
                                  "lo_from_bytea", "run this command as a superuser"}) {
            EXPECT_TRUE(refused.err.contains(QLatin1String(named)))
                << named << ": " << refused.err.toStdString();
        }
        // The same folder, as a superuser.
        QString error;
        auto settings = store::connection_settings(data, &error);
        ASSERT_TRUE(settings) << error.toStdString();
        auto as = [&](const QString& user) {
            store::ConnectionSettings changed = *settings;
            changed.user = user;
            ASSERT_TRUE(store::write_connection_file(data, changed, &error)) << error.toStdString();
        };
        as(server.user);
        const trust_testing::Result by_superuser = trust_testing::console(run);
        ASSERT_EQ(by_superuser.rc, 0) << by_superuser.err.toStdString();
        as(owner);
        const trust_testing::Result by_owner = trust_testing::console(run);
        EXPECT_EQ(by_owner.rc, 0) << by_owner.err.toStdString();
        Session examiner(*settings, role);
        EXPECT_EQ(examiner.run("CREATE TEMP TABLE scratch (x int)"), "42501");
        EXPECT_EQ(examiner.run("SELECT lo_create(0)"), "42501");
    }
    drop_role(*admin, owner);
}

// An existing role with wider rights: every one of them is taken away, or, where they cannot
// be (an owner, a right of PUBLIC), the role is refused, named, and left as it was.
TEST_P(ExaminerRights, AnExistingRoleIsMadeExactlyTheExaminersOrRefused) {
    if (GetParam() != store::Engine::postgresql) {
        GTEST_SKIP() << "an SQLite folder has no roles";
    }
    role = fresh_role();
    const QString r = store::quoted(role);
    const QString wide = role + s("_wide");
    const QString schema = folder.db().settings().schema;
    auto admin = [&](const QString& sql) {
        QSqlQuery q(folder.db().connection());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    };
    admin(s("CREATE ROLE ") + r + s(" LOGIN BYPASSRLS REPLICATION CREATEDB"));
    admin(s("CREATE ROLE ") + store::quoted(wide));
    admin(s("GRANT UPDATE ON tavix_forms, next4473 TO ") + store::quoted(wide));
    admin(s("GRANT ") + store::quoted(wide) + s(" TO ") + r);
    admin(s("GRANT pg_write_all_data TO ") + r);
    admin(s("GRANT CREATE ON DATABASE ") + store::quoted(folder.db().settings().dbname) +
          s(" TO ") + r);
    admin(s("GRANT CREATE ON SCHEMA ") + store::quoted(schema) + s(" TO ") + r);
    admin(s("GRANT UPDATE, DELETE ON invt_guns TO ") + r);

    const trust_testing::Result made =
        trust_testing::console({s("examiner-role"), s("--data"), folder.path(), role});
    ASSERT_EQ(made.rc, 0) << made.err.toStdString();
    auto q = folder.db().exec(
        s("SELECT rolbypassrls OR rolreplication OR rolcreatedb, (SELECT count(*) FROM "
          "pg_auth_members m WHERE m.member = r.oid) FROM pg_roles r WHERE rolname = '") +
        role + u'\'');
    ASSERT_TRUE(q && q->next());
    EXPECT_FALSE(q->value(0).toBool()) << "an attribute is left";
    EXPECT_EQ(q->value(1).toInt(), 0) << "a membership is left";

    QString error;
    auto settings = store::connection_settings(folder.path(), &error);
    ASSERT_TRUE(settings) << error.toStdString();
    settings->user = role;
    auto as_role = store::Database::open(*settings, &error);
    ASSERT_TRUE(as_role) << error.toStdString();
    for (const char* sql : {"UPDATE tavix_forms SET e9_last = 'Smyth'",
                            "UPDATE next4473 SET next4473 = 1", "DELETE FROM invt_guns",
                            "UPDATE invt_guns SET serial = 'X'", "CREATE TABLE taken (x int)"}) {
        QSqlQuery w(as_role->connection());
        EXPECT_FALSE(w.exec(s(sql))) << sql;
        EXPECT_EQ(w.lastError().nativeErrorCode(), s("42501")) << sql;
    }
    as_role.reset();
    EXPECT_EQ(stored_last_name(), s("Smith"));

    // What the command cannot take away is refused, named, and nothing is changed.
    admin(s("GRANT UPDATE ON tavix_forms TO PUBLIC"));
    admin(s("ALTER ROLE ") + r + s(" CREATEDB"));
    const trust_testing::Result public_right =
        trust_testing::console({s("examiner-role"), s("--data"), folder.path(), role});
    admin(s("REVOKE UPDATE ON tavix_forms FROM PUBLIC"));
    EXPECT_EQ(public_right.rc, 1);
    EXPECT_TRUE(public_right.err.contains(s("UPDATE on tavix_forms")))
        << public_right.err.toStdString();
    auto still =
        folder.db().exec(s("SELECT rolcreatedb FROM pg_roles WHERE rolname = '") + role + u'\'');
    ASSERT_TRUE(still && still->next());
    EXPECT_TRUE(still->value(0).toBool()) << "a refused role is left as it was";

    admin(s("CREATE TABLE own_table (x int)"));
    admin(s("ALTER TABLE own_table OWNER TO ") + r);
    const trust_testing::Result owner =
        trust_testing::console({s("examiner-role"), s("--data"), folder.path(), role});
    EXPECT_EQ(owner.rc, 1);
    EXPECT_TRUE(owner.err.contains(s("owns table own_table"))) << owner.err.toStdString();
    EXPECT_EQ(owner.err.count(u'\n'), 1);
    admin(s("DROP TABLE own_table"));
    admin(s("DROP OWNED BY ") + store::quoted(wide));
    admin(s("DROP ROLE ") + store::quoted(wide));
}

INSTANTIATE_TEST_SUITE_P(Engines, ExaminerRights, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName{});

} // namespace

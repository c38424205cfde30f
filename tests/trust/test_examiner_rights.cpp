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

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <functional>

using testing_support::DataFolder;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

const store::ExaminerRights rights{s("ATF-PC7"), s("PC7")};

// Counts the failures the store reports instead of asking anyone.
class FailureCount {
public:
    FailureCount() {
        store::set_error_hook([this](const store::Failure& f) {
            ++count;
            last = f.message;
            return store::Reply::ignore;
        });
    }
    ~FailureCount() { store::set_error_hook({}); }
    int count = 0;
    QString last;
};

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
            folder.db().exec(s("DROP OWNED BY ") + store::quoted(role));
            folder.db().exec(s("DROP ROLE ") + store::quoted(role));
        }
    }
    // On PostgreSQL the examiner connects as a role of its own, as a store sets it up.
    void make_role() {
        if (GetParam() != store::Engine::postgresql) {
            return;
        }
        if (role.isEmpty()) {
            role = s("examiner_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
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
    FailureCount failures;
    coordination::Registry registry(*db);
    EXPECT_TRUE(registry.register_station(s("ATF-PC7"), s("EXAMINER")));
    EXPECT_TRUE(registry.set_status(s("ATF-PC7"), s("AUTHORIZED")));
    EXPECT_EQ(registry.poll(s("ATF-PC7")).status, s("AUTHORIZED"));
    runtime::FormPreferences preferences(*db, s("pc7"));
    preferences.load(s("frm_scrutor_main"), 800, 600);
    preferences.save(s("frm_scrutor_main"), {900, 700, 10, 20, runtime::window_normal});
    EXPECT_TRUE(preferences.load(s("frm_scrutor_main"), 800, 600));
    const store::Table& details = store::table(u"invt_guns");
    EXPECT_TRUE(db->update(details, {{s("atf_review"), true}}, s("item = ?"), {100}));
    store::Record fresh(details);
    fresh.set(u"item", 200);
    EXPECT_TRUE(db->insert(fresh));
    // The A & D browser's review tag, in its own transaction, for a firearm without details.
    EXPECT_TRUE(scrutor::write_review_tag(*db, 500, true));
    store::Record log(store::table(u"errorlog"));
    log.set(u"log", s("Error message: test"));
    EXPECT_TRUE(db->insert(log));
    EXPECT_TRUE(registry.unregister(s("ATF-PC7")));
    EXPECT_EQ(failures.count, 0) << failures.last.toStdString();

    EXPECT_TRUE(folder.db().find(details, u"item", 100)->logical(u"atf_review"));
    EXPECT_TRUE(folder.db().find(details, u"item", 200));
    EXPECT_TRUE(folder.db().find(details, u"item", 500)->logical(u"atf_review"));
    EXPECT_EQ(folder.db().count(store::table(u"form_preferences")), 1);
    EXPECT_EQ(folder.db().count(store::table(u"errorlog")), 1);
    EXPECT_EQ(folder.db().count(store::table(u"tavix_machines")), 1) << "only COUNTER1 is left";

    // The error log's own connection is the examiner's too.
    auto log_db = coordination::open_examiner_log(folder.path());
    ASSERT_TRUE(log_db);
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
    };
    // Another examiner station, running: its row is claimed by its own session.
    auto other = examiner_as(store::ExaminerRights{s("ATF-PC8"), s("PC8")});
    ASSERT_TRUE(other);
    ASSERT_TRUE(coordination::Registry(*other).register_station(s("ATF-PC8"), s("EXAMINER")));
    const char* refused_too[] = {
        // A second details record of an item that has one (the firearm would show blank).
        "INSERT INTO invt_guns(item, atf_review) VALUES (100, true)",
        // A row of its own name, before the session claims it.
        "INSERT INTO tavix_machines(machine, status, event) VALUES ('ATF-PC7', 'EXAMINER', 0)",
        // Another examiner station's name.
        "INSERT INTO tavix_machines(machine, status, event) VALUES ('ATF-PC9', 'EXAMINER', 0)",
        // What could stall every other program: whole-table locks.
        "LOCK TABLE invt_guns IN ACCESS EXCLUSIVE MODE",
        "LOCK TABLE tavix_machines IN ACCESS EXCLUSIVE MODE",
        // Its row goes through the function only.
        "DELETE FROM tavix_machines",
    };
    for (const char* sql : refused) {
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
    // The role's waits and idle transactions are limited by the server.
    QSqlQuery shown(as_role->connection());
    ASSERT_TRUE(shown.exec(s("SELECT current_setting('lock_timeout'), "
                             "current_setting('idle_in_transaction_session_timeout')")) &&
                shown.next());
    EXPECT_EQ(shown.value(0).toString(), s("10s"));
    EXPECT_EQ(shown.value(1).toString(), s("1min"));
}

// An existing role with wider rights: every one of them is taken away, or, where they cannot
// be (an owner, a right of PUBLIC), the role is refused, named, and left as it was.
TEST_P(ExaminerRights, AnExistingRoleIsMadeExactlyTheExaminersOrRefused) {
    if (GetParam() != store::Engine::postgresql) {
        GTEST_SKIP() << "an SQLite folder has no roles";
    }
    role = s("examiner_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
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

// Commands that drop, alter or lock the store's tables, held up by another session's open
// transaction (any session may keep one open and set its own time limits back): each gives up
// within its limit with one line naming that session, leaves the store as it was, and goes
// through once the session has ended.

#include "coordination/registry.h"
#include "store/open.h"
#include "tests/trust/older_store.h"
#include "tests/trust/trust_fixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <functional>

using testing_support::DataFolder;
using trust_testing::Session;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

struct ProcessRun {
    bool ended = false;
    qint64 ms = 0;
    int rc = -1;
    QString err;
};

// ffl as its own process; killed when it has not ended after `limit_ms`.
ProcessRun ffl_process(const QStringList& args, int limit_ms) {
    QProcess p;
    p.start(qEnvironmentVariable("TEST_BIN_DIR") + s("/ffl"), args);
    ProcessRun r;
    if (!p.waitForStarted(5000)) {
        return r;
    }
    QElapsedTimer clock;
    clock.start();
    r.ended = p.waitForFinished(limit_ms);
    r.ms = clock.elapsed();
    if (!r.ended) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.rc = p.exitCode();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

struct Case {
    const char* command;
    // What the other session does in the transaction it keeps open.
    const char* holds;
    std::function<void(DataFolder&)> prepare;
    std::function<QStringList(const DataFolder&, const store::ConnectionSettings&)> args;
    // The store as it was before the refused run (checked on a connection of its own).
    std::function<void(store::Database&)> unchanged;
};

TEST(LockWait, ACommandHeldUpByAnotherSessionsLockNamesItChangesNothingAndRunsOnceItEnds) {
    const auto engines = testing_support::engines();
    if (std::find(engines.begin(), engines.end(), store::Engine::postgresql) == engines.end()) {
        GTEST_SKIP() << "only a PostgreSQL session holds a table lock across statements";
    }
    const std::vector<Case> cases = {
        {"init --force", "SELECT count(*) FROM tavix_forms", [](DataFolder&) {},
         [](const DataFolder& f, const store::ConnectionSettings& at) {
             return QStringList{s("init"),
                                s("--force"),
                                s("--data"),
                                f.path(),
                                s("--postgres"),
                                s("%1:%2/%3?user=%4&schema=%5")
                                    .arg(at.host)
                                    .arg(at.port)
                                    .arg(at.dbname, at.user, at.schema)};
         },
         [](store::Database& db) {
             for (const store::Table& t : store::all_tables()) {
                 EXPECT_TRUE(db.table_exists(t.name)) << t.name.toStdString() << " is gone";
             }
         }},
        {"migrate", "SELECT count(*) FROM tavix_machines",
         [](DataFolder& f) { ASSERT_TRUE(trust_testing::make_older_store(f.db(), 3)); },
         [](const DataFolder& f, const store::ConnectionSettings&) {
             return QStringList{s("migrate"), s("--data"), f.path()};
         },
         [](store::Database& db) { EXPECT_EQ(db.stored_schema_version(), 3); }},
        {"event start", "UPDATE tavix_control SET event = event WHERE false",
         [](DataFolder& f) {
             coordination::Registry(f.db()).register_station(s("COUNTER1"), s("READY"));
         },
         [](const DataFolder& f, const store::ConnectionSettings&) {
             return QStringList{s("event"),  s("start"), s("--station"), s("COUNTER1"),
                                s("--type"), s("S"),     s("--status"),  s("CUST"),
                                s("--data"), f.path()};
         },
         [](store::Database& db) { EXPECT_EQ(db.count(store::table(u"tavix_control")), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        DataFolder folder(store::Engine::postgresql);
        store::Record form(store::table(u"tavix_forms"));
        form.set(u"event", 4242);
        form.set(u"e9_last", s("Livestore"));
        ASSERT_TRUE(folder.db().insert(form));
        c.prepare(folder);
        QString error;
        auto at = store::connection_settings(folder.path(), &error);
        ASSERT_TRUE(at) << error.toStdString();
        Session holder(*at, at->user);
        ASSERT_TRUE(holder.connected());
        for (const char* sql : {"SET lock_timeout = 0",
                                "SET idle_in_transaction_session_timeout = 0", "BEGIN", c.holds}) {
            ASSERT_EQ(holder.run(sql), std::string()) << sql;
        }
        const QStringList args = c.args(folder, *at);
        const ProcessRun held = ffl_process(args, 40000);
        holder.run("ROLLBACK");
        if (!held.ended) {
            ADD_FAILURE() << "ffl " << c.command << " waited for the lock";
            continue;
        }
        EXPECT_LT(held.ms, 30000);
        EXPECT_EQ(held.rc, 1);
        EXPECT_TRUE(held.err.contains(s("waited 10 s for a lock"))) << held.err.toStdString();
        EXPECT_TRUE(held.err.contains(s("session %1 of role %2").arg(holder.pid()).arg(at->user)))
            << held.err.toStdString();
        EXPECT_EQ(held.err.count(u'\n'), 1) << held.err.toStdString();
        {
            auto db = folder.open();
            ASSERT_TRUE(db);
            c.unchanged(*db);
            const auto kept =
                db->select_first(store::table(u"tavix_forms"), s("event = ?"), {4242});
            ASSERT_TRUE(kept) << "the store's form is gone";
            EXPECT_EQ(kept->text(u"e9_last"), s("Livestore"));
        }
        const ProcessRun after = ffl_process(args, 40000);
        EXPECT_EQ(after.rc, 0) << after.err.toStdString();
    }
}

} // namespace

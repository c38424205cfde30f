// A PostgreSQL session ended under a transaction: the store makes the connection again and runs
// the whole transaction once more, never half of it, and a COMMIT whose answer was lost is
// checked with the server, never applied twice. The server is the test's own (its settings are
// changed to hold a COMMIT).
#include "store/database.h"
#include "tests/support/data_folder.h"
#include "tests/support/own_server.h"

#include <QSqlQuery>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

class Reconnect : public ::testing::Test {
protected:
    void SetUp() override {
        if (testing_support::engines().size() < 2) {
            GTEST_SKIP() << "PostgreSQL is not part of this run";
        }
        own = std::make_unique<testing_support::OwnServer>();
        ASSERT_TRUE(server().ok());
        admin = server().admin();
        ASSERT_TRUE(admin);
        // The admin's own commits never wait for a standby (see the lost-answer case).
        ASSERT_TRUE(admin->exec(s("SET synchronous_commit = local")));
        ASSERT_TRUE(admin->exec(s("DROP TABLE IF EXISTS lines")));
        ASSERT_TRUE(admin->exec(s("CREATE TABLE lines (n INTEGER)")));
        QString error;
        store::ConnectionSettings c = admin->settings();
        db = store::Database::open(c, &error);
        ASSERT_TRUE(db) << error.toStdString();
        store::set_error_hook([this](const store::Failure& f) {
            reported.push_back(f.message);
            return store::Reply::ignore;
        });
    }
    void TearDown() override { store::set_error_hook({}); }

    qint64 lines() {
        auto q = admin->exec(s("SELECT COUNT(*) FROM lines"));
        return q && q->next() ? q->value(0).toLongLong() : -1;
    }
    // The session of `db` as the server knows it.
    qint64 backend() {
        auto q = db->exec(s("SELECT pg_backend_pid()"));
        return q && q->next() ? q->value(0).toLongLong() : 0;
    }

    testing_support::OwnServer& server() { return *own; }
    std::unique_ptr<testing_support::OwnServer> own; // started once the test runs
    std::unique_ptr<store::Database> admin;
    std::unique_ptr<store::Database> db;
    std::vector<QString> reported;
};

TEST_F(Reconnect, ATransactionCutInTheMiddleRunsAgainWhole) {
    int runs = 0;
    const bool ok = db->exclusive_retried([&] {
        ++runs;
        if (!db->exec(s("INSERT INTO lines VALUES (1)"))) {
            return false;
        }
        if (runs == 1) {
            // An administrator ends the session between the transaction's two writes.
            const qint64 pid = backend();
            admin->exec(s("SELECT pg_terminate_backend(?)"), {pid});
        }
        return db->exec(s("INSERT INTO lines VALUES (2)")).has_value();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(lines(), 2) << "half of the first run stayed, or the second was lost";
    EXPECT_EQ(db->reconnections(), 1);
    EXPECT_TRUE(reported.empty()) << reported.front().toStdString();
}

TEST_F(Reconnect, ACommitCutBeforeItWasMadeRunsAgainWhole) {
    // A deferred trigger ends its own session inside COMMIT, before the commit is made.
    ASSERT_TRUE(admin->exec(s("CREATE FUNCTION cut_once() RETURNS trigger LANGUAGE plpgsql AS $$ "
                              "BEGIN IF NOT EXISTS (SELECT 1 FROM lines WHERE n = 99) THEN "
                              "PERFORM pg_terminate_backend(pg_backend_pid()); END IF; "
                              "RETURN NULL; END $$")));
    ASSERT_TRUE(admin->exec(s("CREATE CONSTRAINT TRIGGER cut_once AFTER INSERT ON lines "
                              "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION "
                              "cut_once()")));
    int runs = 0;
    const bool ok = db->exclusive_retried([&] {
        ++runs;
        return db
            ->exec(runs == 1 ? s("INSERT INTO lines VALUES (1)")
                             : s("INSERT INTO lines VALUES (99)"))
            .has_value();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(lines(), 1) << "the cut commit was taken as made, or made twice";
}

TEST_F(Reconnect, ACommitMadeWhoseAnswerWasLostIsNotAppliedAgain) {
    // Every commit now waits for a standby that does not exist, after it was made on the
    // server: ending the session then loses the answer to a COMMIT that was made.
    ASSERT_TRUE(server().hold_commits()) << "commits never waited for the standby";
    std::atomic<bool> cut{false};
    std::thread cutter([&] { cut = server().end_waiting_commit(500); });
    int runs = 0;
    const bool ok = db->exclusive_retried([&] {
        ++runs;
        return db->exec(s("INSERT INTO lines VALUES (1)")).has_value();
    });
    cutter.join();
    server().release_commits();
    ASSERT_TRUE(cut) << "the COMMIT never waited";
    EXPECT_TRUE(ok) << "a commit that was made was reported as failed: "
                    << (reported.empty() ? std::string() : reported.front().toStdString());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(lines(), 1) << "the transaction was applied twice";
}

TEST_F(Reconnect, ACallersOwnTransactionCutIsGivenUpWholeWithItsReason) {
    ASSERT_TRUE(db->begin_exclusive());
    ASSERT_TRUE(db->exec(s("INSERT INTO lines VALUES (1)")));
    admin->exec(s("SELECT pg_terminate_backend(?)"), {backend()});
    EXPECT_FALSE(db->exec(s("INSERT INTO lines VALUES (2)")));
    EXPECT_FALSE(db->exec(s("INSERT INTO lines VALUES (3)"))) << "ran outside its transaction";
    // A caller that goes on without its rollback still finds the store usable afterwards.
    EXPECT_FALSE(db->commit());
    EXPECT_EQ(lines(), 0) << "part of the transaction was applied";
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_TRUE(reported.front().contains(s("none of it was saved")))
        << reported.front().toStdString();
    EXPECT_TRUE(reported.front().contains(s("terminat")) ||
                reported.front().contains(s("server closed")))
        << "the reason is missing: " << reported.front().toStdString();
    // The next statement finds a connection again.
    EXPECT_TRUE(db->exec(s("INSERT INTO lines VALUES (4)")));
    EXPECT_EQ(lines(), 1);
}

} // namespace

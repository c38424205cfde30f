// A station stopped (SIGSTOP) while it holds the form-number counter. On PostgreSQL the server
// ends its session after the drawing's idle limit and the other stations' drawing goes on (the
// holder, continued, draws again whole on a new connection);
// on SQLite nothing can take a file lock from a stopped process, so the others wait until it
// goes on or is killed, and a killed holder leaves the counter as it was.
#include "tavix/numbering.h"
#include "tests/trust/trust_fixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <csignal>
#include <future>

using testing_support::DataFolder;

namespace {

class FrozenHolder : public ::testing::TestWithParam<store::Engine> {
protected:
    FrozenHolder() : folder(GetParam()) {
        store::Record counter(store::table(u"next4473"));
        counter.set(u"next4473", 1);
        EXPECT_TRUE(folder.db().insert(counter));
    }
    ~FrozenHolder() override {
        if (holder.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
            holder.waitForFinished(5000);
        }
    }
    // Starts the stopped holder: it has the lock once it said so.
    void start_holder(int idle_ms, int lock_ms) {
        holder.start(qEnvironmentVariable("TEST_BIN_DIR") + QStringLiteral("/lock_holder"),
                     {folder.path(), QString::number(idle_ms), QString::number(lock_ms)});
        ASSERT_TRUE(holder.waitForStarted(5000));
        QByteArray said;
        QElapsedTimer t;
        t.start();
        while (!said.contains("locked") && t.elapsed() < 10000) {
            holder.waitForReadyRead(100);
            said += holder.readAllStandardOutput();
        }
        ASSERT_TRUE(said.contains("locked")) << holder.readAllStandardError().toStdString();
    }
    // Another station's drawing, on a connection of its own.
    std::future<qint64> draw() {
        return std::async(std::launch::async, [this] {
            auto db = folder.open();
            db->set_lock_guard(1000, 300);
            return tavix::next_real_number(*db);
        });
    }
    qint64 counter() {
        return folder.db().select_first(store::table(u"next4473"), {}, {})->integer(u"next4473");
    }

    DataFolder folder;
    QProcess holder;
};

TEST_P(FrozenHolder, TheOthersDrawWhileItIsStoppedOrOnceItIsKilled) {
    start_holder(1000, 300);
    QElapsedTimer stall;
    stall.start();
    std::future<qint64> other = draw();
    if (GetParam() == store::Engine::sqlite) {
        // The limit of one file's lock: the others wait for as long as the holder is stopped.
        EXPECT_EQ(other.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
        ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
    }
    ASSERT_EQ(other.wait_for(std::chrono::seconds(15)), std::future_status::ready);
    EXPECT_LT(stall.elapsed(), 10000);
    EXPECT_EQ(other.get(), 1);
    if (GetParam() == store::Engine::postgresql) {
        // Continued, the holder finds its session ended with its transaction, connects again
        // and draws again from the start: the next number, never the one the other took.
        ::kill(static_cast<pid_t>(holder.processId()), SIGCONT);
        ASSERT_TRUE(holder.waitForFinished(10000));
        EXPECT_EQ(holder.readAllStandardOutput().trimmed().split('\n').last(), "2");
        EXPECT_EQ(counter(), 3);
        return;
    }
    EXPECT_EQ(counter(), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, FrozenHolder, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName{});

} // namespace

// The stations' wake-up on both engines: another party's write wakes at once, a burst wakes
// once, the station's own writes never, and a poll switched off stays off.
#include "coordination/registry.h"
#include "coordination/wake_up.h"
#include "tests/support/data_folder.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace coordination;
using testing_support::DataFolder;

namespace {

class WakeUpTest : public ::testing::TestWithParam<store::Engine> {
protected:
    WakeUpTest()
        : folder(GetParam()), other_db(folder.open()), other(*other_db), wake(folder.db()),
          woken(&wake, &WakeUp::woken) {}

    // Lets every notification reach the socket or the log before the event loop runs, so a
    // burst arrives as one.
    void let_it_land() { QThread::msleep(100); }

    store::Record control(qint64 event) {
        store::Record c(store::table(u"tavix_control"));
        c.set(u"event", event);
        c.set(u"status", control_cust);
        return c;
    }

    DataFolder folder;
    std::unique_ptr<store::Database> other_db;
    Registry other;
    WakeUp wake;
    QSignalSpy woken;
};

TEST_P(WakeUpTest, AnotherPartysWriteToEitherTableWakesTheStation) {
    ASSERT_TRUE(wake.listening());
    ASSERT_TRUE(other.register_station(QStringLiteral("COUNTER2"), status_ready));
    EXPECT_TRUE(woken.wait(3000)) << "registry write";
    ASSERT_TRUE(other_db->insert(control(7)));
    EXPECT_TRUE(woken.wait(3000)) << "control record write";
}

TEST_P(WakeUpTest, EveryWriteBetweenTheStationsPollsWakesIt) {
    Registry mine(folder.db());
    ASSERT_TRUE(other.register_station(QStringLiteral("COUNTER2"), status_ready));
    ASSERT_TRUE(woken.wait(3000));
    for (int event = 1; event <= 4; ++event) {
        const int before = static_cast<int>(woken.count());
        mine.poll(QStringLiteral("COUNTER2")); // the tick the last wake-up ran
        ASSERT_TRUE(other.set_event(QStringLiteral("COUNTER2"), event));
        EXPECT_TRUE(woken.wait(3000)) << "write " << event;
        EXPECT_EQ(woken.count(), before + 1);
    }
}

TEST_P(WakeUpTest, ABurstOfWritesWakesOnce) {
    ASSERT_TRUE(other.register_station(QStringLiteral("COUNTER2"), status_ready));
    for (int event = 1; event <= 20; ++event) {
        ASSERT_TRUE(other.set_event(QStringLiteral("COUNTER2"), event));
    }
    let_it_land();
    ASSERT_TRUE(woken.wait(3000));
    QTest::qWait(300);
    EXPECT_EQ(woken.count(), 1);
}

TEST_P(WakeUpTest, TheStationsOwnWritesDoNotWakeIt) {
    Registry mine(folder.db());
    ASSERT_TRUE(mine.register_station(QStringLiteral("COUNTER2"), status_ready));
    ASSERT_TRUE(mine.set_event(QStringLiteral("COUNTER2"), 5));
    let_it_land();
    QTest::qWait(300);
    EXPECT_EQ(woken.count(), 0);
}

TEST_P(WakeUpTest, ItRunsThePollTickOnlyWhileThePollRuns) {
    QTimer poll;
    poll.setInterval(60000); // the test's wake-ups, never the timer, run the tick
    int ticks = 0;
    wake.drive(&poll, [&ticks] { ++ticks; });

    poll.start();
    ASSERT_TRUE(other.register_station(QStringLiteral("COUNTER2"), status_ready));
    ASSERT_TRUE(woken.wait(3000));
    EXPECT_EQ(ticks, 1);

    // Switched off around a dialog or a save: a wake-up must not run a poll in the middle.
    poll.stop();
    ASSERT_TRUE(other.set_event(QStringLiteral("COUNTER2"), 3));
    ASSERT_TRUE(woken.wait(3000));
    EXPECT_EQ(ticks, 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, WakeUpTest, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace

// The hand-over of a certified form and its seal are one write: a real customer station killed
// (SIGKILL) while it writes them leaves both or neither, and `ffl verify` holds only then. The
// seal's insert is slowed down by a trigger of the test's own, so the kill lands inside it.
#include "coordination/registry.h"
#include "store/open.h"
#include "tests/trust/trust_fixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <csignal>

using testing_support::DataFolder;
using trust_testing::console;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

const QString machine = s("HANDOVER1");

class SealedHandOver : public ::testing::TestWithParam<store::Engine> {
protected:
    SealedHandOver() : folder(GetParam()) {
        EXPECT_TRUE(coordination::Registry(folder.db()).register_station(machine, s("READY")));
        const trust_testing::Result r = console(
            {s("event"), s("start"), s("--station"), machine, s("--type"), s("S"), s("--status"),
             s("CUST"), s("--gun"), s("Glock|19|ABC|PISTOL|9MM|1001"), s("--data"), folder.path()});
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        event = r.out.trimmed().toLongLong();
    }
    ~SealedHandOver() override { kill_station(); }

    // Every seal written from now on takes seconds: long enough to be killed in.
    void slow_down_seals() {
        store::Database& db = folder.db();
        if (GetParam() == store::Engine::sqlite) {
            ASSERT_TRUE(db.exec(s("CREATE TABLE slow_down(x INTEGER)")));
            ASSERT_TRUE(db.exec(s("INSERT INTO slow_down WITH RECURSIVE c(x) AS (SELECT 1 UNION "
                                  "ALL SELECT x + 1 FROM c WHERE x < 1000) SELECT x FROM c")));
            ASSERT_TRUE(db.exec(s("CREATE TRIGGER slow_seal BEFORE INSERT ON tavix_seals BEGIN "
                                  "SELECT count(*) FROM slow_down a, slow_down b, slow_down c; "
                                  "END")));
        } else {
            ASSERT_TRUE(db.exec(s("CREATE FUNCTION slow_seal() RETURNS trigger LANGUAGE plpgsql "
                                  "AS $$ BEGIN PERFORM pg_sleep(3); RETURN NEW; END $$")));
            ASSERT_TRUE(db.exec(s("CREATE TRIGGER slow_seal BEFORE INSERT ON tavix_seals FOR "
                                  "EACH ROW EXECUTE FUNCTION slow_seal()")));
        }
    }
    void normal_seals() {
        ASSERT_TRUE(folder.db().exec(GetParam() == store::Engine::sqlite
                                         ? s("DROP TRIGGER slow_seal")
                                         : s("DROP FUNCTION slow_seal() CASCADE")));
    }

    // Whether the station is inside the seal's insert now: on PostgreSQL its session sleeps in
    // the trigger; SQLite's write lock is held (a probe cannot begin a write at once).
    bool inside_seal_insert() {
        if (GetParam() == store::Engine::postgresql) {
            // The driver sends prepared statements, so the insert shows as an EXECUTE: the
            // sleep is what marks it (this server is the test run's own).
            auto q = folder.db().exec(s("SELECT count(*) FROM pg_stat_activity WHERE wait_event = "
                                        "'PgSleep' AND pid <> pg_backend_pid()"));
            return q && q->next() && q->value(0).toInt() > 0;
        }
        const QString name = QUuid::createUuid().toString();
        bool locked = false;
        {
            QSqlDatabase probe = QSqlDatabase::addDatabase(s("QSQLITE"), name);
            probe.setDatabaseName(folder.file(QString::fromLatin1(store::sqlite_file_name)));
            probe.setConnectOptions(s("QSQLITE_BUSY_TIMEOUT=0"));
            if (probe.open()) {
                QSqlQuery q(probe);
                locked = !q.exec(s("BEGIN IMMEDIATE"));
                if (!locked) {
                    q.exec(s("ROLLBACK"));
                }
                probe.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return locked;
    }

    void start_station() {
        station.start(qEnvironmentVariable("TEST_BIN_DIR") + s("/scripted_station"),
                      {folder.path(), machine});
        ASSERT_TRUE(station.waitForStarted(5000));
    }
    void kill_station() {
        if (station.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(station.processId()), SIGKILL);
            station.waitForFinished(5000);
        }
        output += station.readAllStandardOutput();
    }
    // Until `done` or `ms` pass, polling every 10 ms.
    template <typename Done> bool wait_for(Done done, int ms) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms) {
                return false;
            }
            station.waitForReadyRead(10);
            output += station.readAllStandardOutput();
        }
        return true;
    }

    std::optional<store::Record> form() {
        return folder.db().find(store::table(u"tavix_forms"), u"event", event);
    }
    QString control_status() {
        const auto c = coordination::Control(folder.db()).read(event);
        return c ? c->text(u"status").trimmed() : QString();
    }
    qint64 seals_of(qint64 number) {
        return folder.db().count(store::table(u"tavix_seals"), s("tavix_num = ?"), {number});
    }
    trust_testing::Result verify() { return console({s("verify"), s("--data"), folder.path()}); }

    DataFolder folder;
    QProcess station;
    qint64 event = 0;
    QByteArray output;
};

TEST_P(SealedHandOver, AStationKilledWhileHandingOverLeavesBothOrNeither) {
    ASSERT_GT(event, 0);
    slow_down_seals();
    start_station();
    // The number is drawn and written before the hand-over; then the buyer signs, and the
    // hand-over and seal follow.
    ASSERT_TRUE(wait_for([&] { return form() && form()->integer(u"tavix_num") > 0; }, 30000))
        << output.toStdString();
    const qint64 number = form()->integer(u"tavix_num");
    // Inside the seal's insert for a good while: not one of the station's quick writes.
    QElapsedTimer held;
    ASSERT_TRUE(wait_for(
        [&] {
            if (!inside_seal_insert()) {
                held.invalidate();
                return false;
            }
            if (!held.isValid()) {
                held.start();
            }
            return held.elapsed() >= 300;
        },
        20000));
    kill_station();
    if (GetParam() == store::Engine::postgresql) {
        // The server ends the killed station's session once its statement returns.
        ASSERT_TRUE(wait_for([&] { return !inside_seal_insert(); }, 10000));
        QThread::msleep(200);
    }

    const QString status = control_status();
    const bool handed_over = status == u"FFL2";
    EXPECT_EQ(handed_over, seals_of(number) == 1)
        << "control " << status.toStdString() << ", " << seals_of(number) << " seals of form "
        << number;
    EXPECT_FALSE(handed_over) << "killed before the transaction committed";
    trust_testing::Result r = verify();
    EXPECT_EQ(r.rc, 0) << r.out.toStdString();
    EXPECT_TRUE(
        r.out.contains(s("not handed over yet (still at the buyer's station): %1").arg(number)))
        << r.out.toStdString();

    // What a hand-over without its seal would have left is caught.
    ASSERT_TRUE(folder.db().update(store::table(u"tavix_control"), {{s("status"), s("FFL2")}},
                                   s("event = ?"), {event}));
    r = verify();
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.out.contains(s("form %1 was certified on ").arg(number)) &&
                r.out.contains(s("but has no seal")))
        << r.out.toStdString();
    ASSERT_TRUE(folder.db().update(store::table(u"tavix_control"), {{s("status"), s("CUST")}},
                                   s("event = ?"), {event}));

    // Started again, the station certifies the form again and hands it over with its seal.
    normal_seals();
    output.clear();
    start_station();
    ASSERT_TRUE(
        wait_for([&] { return output.contains("certified " + QByteArray::number(event)); }, 30000))
        << output.toStdString();
    kill_station();
    const qint64 final_number = form()->integer(u"tavix_num");
    EXPECT_EQ(control_status(), s("FFL2"));
    EXPECT_EQ(seals_of(final_number), 1);
    r = verify();
    EXPECT_EQ(r.rc, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(s("1 seals of 1 forms: every seal holds"))) << r.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, SealedHandOver, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName{});

} // namespace

// The store's PostgreSQL server goes away in the middle of a sale and comes back: its sessions
// ended by an administrator, the server restarted, the server down for 45 s. The customer
// station (its own logic, run as the real one runs: a poll each second and the wake-up) carries
// on with the sale and certifies it with every answer and one form number; the wake-up works
// again; the station waits without spinning and says so in a handful of lines, each with its
// reason; the examiner's browser searches again. Each case runs a server of its own, so the
// shared test server is never disturbed.
#include "coordination/registry.h"
#include "scrutor/tavix_browser.h"
#include "store/open.h"
#include "tavix/numbering.h"
#include "tests/support/own_server.h"
#include "tests/trust/trust_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <set>
#include <thread>
#include <unistd.h>

using testing_support::OwnServer;
using trust_testing::console;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

const QString machine = s("OUTAGE1");

enum class Cut { sessions_ended, server_restarted, server_down };

struct CutCase {
    const char* name;
    Cut cut;
};

// CPU seconds (user and system, all threads) a process has used.
double cpu_seconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray line = stat.readAll();
    const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Fields 14 and 15 of the line, counted after the name.
    return static_cast<double>(f.value(11).toLongLong() + f.value(12).toLongLong()) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

class Outage : public ::testing::TestWithParam<CutCase> {
protected:
    void SetUp() override {
        if (testing_support::engines().size() < 2) {
            GTEST_SKIP() << "PostgreSQL is not part of this run";
        }
        own = std::make_unique<OwnServer>();
        ASSERT_TRUE(server().ok()) << "the test's own PostgreSQL server did not start";
        ASSERT_TRUE(dir.isValid());
        const trust_testing::Result init =
            console({s("init"), s("--data"), dir.path(), s("--postgres"), server().argument()});
        ASSERT_EQ(init.rc, 0) << init.err.toStdString();
    }
    void TearDown() override {
        if (station.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(station.processId()), SIGKILL);
            station.waitForFinished(5000);
        }
    }

    qint64 start_event() {
        const trust_testing::Result r = console(
            {s("event"), s("start"), s("--station"), machine, s("--type"), s("S"), s("--status"),
             s("CUST"), s("--gun"), s("Glock|19|ABC|PISTOL|9MM|1001"), s("--data"), dir.path()});
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        return r.out.trimmed().toLongLong();
    }
    void start_station() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(s("STATION_ANSWER_MS"), s("60"));
        station.setProcessEnvironment(env);
        station.start(qEnvironmentVariable("TEST_BIN_DIR") + s("/scripted_station"),
                      {dir.path(), machine});
        ASSERT_TRUE(station.waitForStarted(5000));
    }
    // Reads the station's lines until `done` says so or `ms` pass; false on the time-out.
    bool read_until(const std::function<bool()>& done, int ms) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            pending += station.readAllStandardOutput();
            qsizetype cut;
            while ((cut = pending.indexOf('\n')) >= 0) {
                const QList<QByteArray> w = pending.left(cut).split(' ');
                pending.remove(0, cut + 1);
                if (w.size() == 3 && w[0] == "saved") {
                    saved.insert(QString::fromLatin1(w[2]));
                    ++saves;
                    if (first_save_after_return < 0 && returned.isValid()) {
                        first_save_after_return = returned.elapsed();
                    }
                } else if (w.size() == 3 && w[0] == "certified") {
                    certified.push_back(w[2].toLongLong());
                } else if (w.size() == 3 && w[0] == "state") {
                    states.push_back(QString::fromLatin1(w[1] + ' ' + w[2]));
                }
            }
            errors += station.readAllStandardError();
            if (done()) {
                return true;
            }
            if (t.elapsed() > ms) {
                return false;
            }
            station.waitForReadyRead(5);
        }
    }
    // Milliseconds from a command of the store to the station's reaching `state`.
    qint64 reaction(const std::function<void()>& command, const QString& state) {
        states.clear();
        command();
        QElapsedTimer t;
        t.start();
        const bool reached = read_until(
            [&] {
                return std::any_of(states.begin(), states.end(),
                                   [&](const QString& seen) { return seen.endsWith(state); });
            },
            5000);
        return reached ? t.elapsed() : -1;
    }

    OwnServer& server() { return *own; }
    std::unique_ptr<OwnServer> own; // started once the test runs
    QTemporaryDir dir;
    QProcess station;
    QByteArray pending;
    QByteArray errors;
    std::set<QString> saved;
    int saves = 0;
    std::vector<qint64> certified;
    std::vector<QString> states;
    QElapsedTimer returned; // since the server answered again
    qint64 first_save_after_return = -1;
    qint64 server_start_ms = 0; // how long pg_ctl took to bring the server back
};

TEST_P(Outage, TheSaleCarriesOnAndTheStationWaitsQuietly) {
    const Cut cut = GetParam().cut;
    std::unique_ptr<store::Database> examiner_db;
    {
        QString why;
        examiner_db = store::open_examiner_folder(dir.path(), {s("ATF-") + machine, machine}, &why);
        ASSERT_TRUE(examiner_db) << why.toStdString();
    }
    scrutor::TavixBrowserLogic browser({*examiner_db, dir.path(), runtime::DefaultSettings{},
                                        s("DEMO PAWN & GUN"), [] { return QDate::currentDate(); }});
    ASSERT_TRUE(browser.fill());

    start_station();
    ASSERT_TRUE(read_until([&] { return !states.empty(); }, 10000)) << errors.toStdString();
    const qint64 event = start_event();
    ASSERT_TRUE(read_until([&] { return saves >= 12; }, 20000)) << errors.toStdString();

    double cpu_waiting = -1;
    switch (cut) {
    case Cut::sessions_ended: {
        // As an administrator or an idle timeout does: every session of the station ends.
        auto admin = server().admin();
        ASSERT_TRUE(admin);
        ASSERT_TRUE(admin->exec(s("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                  "WHERE pid <> pg_backend_pid() AND backend_type = 'client "
                                  "backend'")));
        returned.start();
        break;
    }
    case Cut::server_restarted:
        returned.start();
        ASSERT_TRUE(server().restart());
        server_start_ms = returned.elapsed();
        break;
    case Cut::server_down: {
        ASSERT_TRUE(server().halt());
        QElapsedTimer down;
        down.start();
        read_until([] { return false; }, 1000);
        const double cpu_before = cpu_seconds(station.processId());
        const qint64 from = down.elapsed();
        read_until([] { return false; }, 44000 - static_cast<int>(from));
        cpu_waiting = (cpu_seconds(station.processId()) - cpu_before) /
                      (static_cast<double>(down.elapsed() - from) / 1000.0);
        EXPECT_TRUE(certified.empty()) << "certified while the server was down";
        read_until([] { return false; }, 45000 - static_cast<int>(down.elapsed()));
        // From the start of the server on: pg_ctl tells it is ready later than the station,
        // trying every two seconds at most by now, may already have found it.
        returned.start();
        ASSERT_TRUE(server().resume());
        server_start_ms = returned.elapsed();
        break;
    }
    }

    ASSERT_TRUE(read_until([&] { return !certified.empty(); }, 60000))
        << "the sale was not certified; station said: " << errors.toStdString();
    // Certified at all means complete (the certification checks it); each answer once.
    EXPECT_EQ(saves, static_cast<int>(saved.size())) << "the buyer had to give an answer twice";
    ASSERT_EQ(certified.size(), 1u);
    EXPECT_EQ(certified.front(), 1) << "the first sale of the folder takes number 1";

    // What the store holds: every answer, and one number on the form, its firearm and its
    // control record, drawn once.
    auto db = store::open_data_folder(dir.path(), nullptr);
    ASSERT_TRUE(db);
    const auto form = db->find(store::table(u"tavix_forms"), u"event", event);
    ASSERT_TRUE(form);
    for (const QString& f : saved) {
        const QString v = form->value(f).toString();
        EXPECT_TRUE(!v.trimmed().isEmpty() && v != u"0" && v != u"false")
            << "the answer " << f.toStdString() << " was lost";
    }
    EXPECT_EQ(form->integer(u"tavix_num"), 1);
    EXPECT_EQ(db->count(store::table(u"tavix_forms"), s("tavix_num <> 0")), 1);
    EXPECT_EQ(db->count(store::table(u"tavix_guns"), s("tavix_num = 1")), 1);
    const auto control = coordination::Control(*db).read(event);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->integer(u"tavix_num"), 1);
    EXPECT_EQ(control->text(u"status"), s("FFL2"));
    const auto counter = db->select(store::table(u"next4473"));
    ASSERT_EQ(counter.size(), 1u);
    EXPECT_EQ(counter.front().integer(u"next4473"), 2) << "a number was drawn twice";

    // The wake-up works again: the store's commands reach the station at once, not at the
    // next poll.
    const qint64 to_ready = reaction(
        [&] {
            ASSERT_EQ(
                console({s("event"), s("end"), s("--station"), machine, s("--data"), dir.path()})
                    .rc,
                0);
        },
        s(" READY"));
    const qint64 to_cust = reaction([&] { start_event(); }, s(" CUST"));
    EXPECT_GE(to_ready, 0);
    EXPECT_LT(to_ready, 100) << "the end of the event waited for the poll";
    EXPECT_GE(to_cust, 0);
    EXPECT_LT(to_cust, 100) << "the next event waited for the poll";

    // A handful of lines, each with its reason; the error box only for the long outage.
    ::kill(static_cast<pid_t>(station.processId()), SIGKILL);
    station.waitForFinished(5000);
    errors += station.readAllStandardError();
    const QList<QByteArray> lines = errors.trimmed().split('\n');
    EXPECT_LE(lines.size(), 6) << errors.toStdString();
    int boxes = 0;
    for (const QByteArray& line : lines) {
        EXPECT_GT(line.trimmed().size(), 20) << "a line without its reason: " << line.data();
        if (line.startsWith("error: ")) {
            ++boxes;
            EXPECT_GT(line.mid(7).trimmed().size(), 20) << line.data();
        }
    }
    EXPECT_EQ(boxes, cut == Cut::server_down ? 1 : 0) << errors.toStdString();
    const auto log = db->select(store::table(u"errorlog"));
    EXPECT_GE(log.size(), 2u) << "the outage's two lines are logged once the server is back";
    EXPECT_LE(log.size(), 6u);
    for (const store::Record& r : log) {
        const QString text = r.text(u"log");
        const qsizetype at = text.indexOf(s("Error message: "));
        ASSERT_GE(at, 0);
        EXPECT_GT(text.mid(at + 15, text.indexOf(u'\r', at) - at - 15).trimmed().size(), 20)
            << text.toStdString();
    }
    if (cpu_waiting >= 0) {
        EXPECT_LT(cpu_waiting, 0.01)
            << "the waiting station used " << cpu_waiting * 100 << " % of a core";
    }

    // The examiner's browser, on the connections it had before: searches again, and its
    // reading connection is still read-only.
    EXPECT_TRUE(browser.fill());
    browser.leave_number(1);
    EXPECT_TRUE(browser.filled());
    EXPECT_FALSE(examiner_db->exec(s("UPDATE tavix_forms SET tavix_sub = 7")))
        << "the examiner's connection came back writable";
    EXPECT_TRUE(coordination::Registry(*examiner_db)
                    .register_station(s("ATF-") + machine, coordination::status_examiner));

    std::printf("[ outage ] %s: first save %lld ms after the server was started again (pg_ctl "
                "took %lld ms); wake-ups %lld ms and %lld ms; CPU while waiting %.2f %% of a "
                "core; the station wrote:\n%s\n",
                GetParam().name, static_cast<long long>(first_save_after_return),
                static_cast<long long>(server_start_ms), static_cast<long long>(to_ready),
                static_cast<long long>(to_cust), cpu_waiting * 100, errors.constData());
}

INSTANTIATE_TEST_SUITE_P(Cuts, Outage,
                         ::testing::Values(CutCase{"SessionsEnded", Cut::sessions_ended},
                                           CutCase{"ServerRestarted", Cut::server_restarted},
                                           CutCase{"ServerDown45s", Cut::server_down}),
                         [](const auto& info) { return std::string(info.param.name); });

// The form number's drawing committed on the server, its answer lost with the session (the
// COMMIT held waiting for a standby that does not exist, and the session ended there): the
// station asks the server whether it was made, and keeps the number instead of drawing another.
TEST(OutageDraw, ADrawMadeBeforeTheCutKeepsItsNumber) {
    if (testing_support::engines().size() < 2) {
        GTEST_SKIP() << "PostgreSQL is not part of this run";
    }
    OwnServer server;
    ASSERT_TRUE(server.ok());
    QTemporaryDir dir;
    ASSERT_EQ(console({s("init"), s("--data"), dir.path(), s("--postgres"), server.argument()}).rc,
              0);
    QString why;
    auto db = store::open_data_folder(dir.path(), &why);
    ASSERT_TRUE(db) << why.toStdString();
    ASSERT_TRUE(server.hold_commits()) << "commits never waited for the standby";
    std::atomic<bool> cut{false};
    std::thread cutter([&] { cut = server.end_waiting_commit(1500); });
    const qint64 number = tavix::next_real_number(*db);
    cutter.join();
    ASSERT_TRUE(server.release_commits());
    ASSERT_TRUE(cut) << "the drawing's COMMIT never waited";
    EXPECT_EQ(number, 1);
    auto q = server.admin()->exec(s("SELECT next4473 FROM next4473"));
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(q->value(0).toLongLong(), 2) << "the number was drawn again after the cut";
}

} // namespace

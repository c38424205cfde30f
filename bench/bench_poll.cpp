// The cost of the customer station's poll: one tick's CPU time (idle and during an event), and
// with --idle SECONDS the CPU share of a real `tavix` process on a complete data folder, READY
// and then waiting in a sale, read from /proc.
#include "bench/bench_store.h"
#include "coordination/registry.h"
#include "runtime/dialogs.h"
#include "store/database.h"
#include "tavix/station_logic.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

std::unique_ptr<store::Database> new_folder(const QTemporaryDir& dir) {
    auto db = bench_support::new_sqlite_store(dir.path(), "bench_poll");
    if (!db) {
        std::exit(1);
    }
    return db;
}

void poll_tick(benchmark::State& bench, bool in_event) {
    QTemporaryDir dir;
    auto db = new_folder(dir);
    runtime::ScriptedDialogs dialogs;
    tavix::StationState state;
    tavix::StationLogic logic(*db, dialogs, state, dir.path(), QStringLiteral("BENCH"));
    logic.start();
    if (in_event) {
        store::Record c(store::table(u"tavix_control"));
        c.set(u"event", 1);
        c.set(u"status", coordination::control_cust);
        c.set(u"type", QStringLiteral("S"));
        db->insert(c);
        store::Record f(store::table(u"tavix_forms"));
        f.set(u"event", 1);
        db->insert(f);
        store::Record g(store::table(u"tavix_guns"));
        g.set(u"event", 1);
        g.set(u"gunline", 1);
        db->insert(g);
        coordination::Registry(*db).set_event(QStringLiteral("BENCH"), 1);
    }
    logic.poll_tick();
    for (auto _ : bench) {
        logic.poll_tick();
    }
}

void BM_poll_tick_ready(benchmark::State& s) {
    poll_tick(s, false);
}
void BM_poll_tick_in_event(benchmark::State& s) {
    poll_tick(s, true);
}
BENCHMARK(BM_poll_tick_ready)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_poll_tick_in_event)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// CPU time of every thread of a process, in nanoseconds (schedstat is exact, unlike the clock
// ticks of /proc/PID/stat); -1 once the process is gone.
long long cpu_ns(qint64 pid) {
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList tids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (tids.isEmpty()) {
        return -1;
    }
    long long total = 0;
    for (const QString& tid : tids) {
        QFile f(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (f.open(QIODevice::ReadOnly)) {
            total += f.readAll().split(' ').value(0).toLongLong();
        }
    }
    return total;
}

// The station runs in a process namespace of its own where the system allows it, so the
// single-instance rule cannot make it quit because some other customer station runs here; the
// measured process is then the child of `unshare`.
qint64 station_pid(const QProcess& p, bool isolated) {
    if (!isolated) {
        return p.processId();
    }
    for (int i = 0; i < 100; ++i) {
        QFile f(QStringLiteral("/proc/%1/task/%1/children").arg(p.processId()));
        if (f.open(QIODevice::ReadOnly)) {
            const qint64 child = f.readAll().trimmed().split(' ').value(0).toLongLong();
            if (child > 0) {
                return child;
            }
        }
        QThread::msleep(50);
    }
    return -1;
}

struct Console {
    QString bin;
    QString data;
    QProcessEnvironment env;
    // Exit code and standard output of one `ffl` command.
    std::pair<int, QString> run(QStringList args) const {
        args << QStringLiteral("--data") << data;
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QDir(bin).filePath(QStringLiteral("ffl")), args);
        if (!p.waitForFinished(60000)) {
            return {-1, {}};
        }
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
    }
};

bool wait_until(const std::function<bool()>& ok, int ms) {
    for (int waited = 0; waited < ms; waited += 100) {
        if (ok()) {
            return true;
        }
        QThread::msleep(100);
    }
    return ok();
}

// The CPU share of a real station on a complete data folder: READY with no event, then waiting
// in Section B of a sale. Fails loudly when the station is not polling.
int idle_run(int seconds) {
    QTemporaryDir dir;
    const QString bin = QCoreApplication::applicationDirPath();
    const QString data = QDir(dir.path()).filePath(QStringLiteral("store"));
    const QString station = QStringLiteral("BENCHPC");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("COMPUTERNAME"), station);
    const Console ffl{bin, data, env};
    if (ffl.run({QStringLiteral("init")}).first != 0) {
        std::fprintf(stderr, "bench_poll: ffl init failed in %s\n", qPrintable(data));
        return 1;
    }
    const bool isolated =
        QProcess::execute(QStringLiteral("unshare"),
                          {QStringLiteral("--pid"), QStringLiteral("--fork"),
                           QStringLiteral("--mount-proc"), QStringLiteral("true")}) == 0;
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString tavix = QDir(bin).filePath(QStringLiteral("tavix"));
    const QStringList station_args{QStringLiteral("--data"), data};
    if (isolated) {
        // --kill-child: the station goes with unshare whatever happens to the run.
        p.start(QStringLiteral("unshare"),
                QStringList{QStringLiteral("--pid"), QStringLiteral("--fork"),
                            QStringLiteral("--kill-child"), QStringLiteral("--mount-proc"), tavix} +
                    station_args);
    } else {
        std::fprintf(stderr, "bench_poll: no process namespace; another tavix here would "
                             "stop the station\n");
        p.start(tavix, station_args);
    }
    const qint64 pid = p.waitForStarted(10000) ? station_pid(p, isolated) : -1;
    const auto status_is = [&](const char* status) {
        const QString out = ffl.run({QStringLiteral("stations")}).second;
        for (const QString& line : out.split(u'\n')) {
            if (line.contains(station) && line.contains(QLatin1String(status))) {
                return true;
            }
        }
        return false;
    };
    const auto fail = [&](const char* why) {
        std::fprintf(stderr, "bench_poll: %s\n", why);
        p.kill();
        p.waitForFinished(5000);
        return 1;
    };
    if (pid < 0 || !wait_until([&] { return status_is("READY"); }, 20000)) {
        return fail("the station did not come up READY (is a settings file missing?)");
    }
    const auto measure = [&](const char* what) {
        QThread::sleep(2); // settle after the change of state
        const long long before = cpu_ns(pid);
        QThread::sleep(static_cast<unsigned long>(seconds));
        const long long after = cpu_ns(pid);
        if (before < 0 || after < 0 || p.state() != QProcess::Running) {
            return false;
        }
        const double share = 100.0 * double(after - before) / (double(seconds) * 1e9);
        std::printf("%s: %.1f ms CPU in %d s = %.3f %% of a core\n", what,
                    double(after - before) / 1e6, seconds, share);
        return true;
    };
    if (!measure("READY station, no event")) {
        return fail("the station ended while READY");
    }
    QString event;
    wait_until(
        [&] {
            const auto [rc, out] =
                ffl.run({QStringLiteral("event"), QStringLiteral("start"),
                         QStringLiteral("--station"), station, QStringLiteral("--type"),
                         QStringLiteral("S"), QStringLiteral("--status"), QStringLiteral("CUST")});
            event = rc == 0 ? out.trimmed() : QString();
            return !event.isEmpty();
        },
        20000);
    // The station shows it took the sale by naming its page in the control record.
    const auto page_shown = [&] {
        const QString out =
            ffl.run({QStringLiteral("event"), QStringLiteral("show"), event}).second;
        for (const QString& line : out.split(u'\n')) {
            if (line.trimmed().startsWith(u"custpage:") && line.trimmed().size() > 9) {
                return true;
            }
        }
        return false;
    };
    if (event.isEmpty() || !wait_until(page_shown, 20000)) {
        return fail("the station did not take the sale");
    }
    if (!measure("station waiting in Section B")) {
        return fail("the station ended during the sale");
    }
    // A station holding an event ignores a shut-down: end the sale first.
    ffl.run({QStringLiteral("event"), QStringLiteral("end"), QStringLiteral("--station"), station});
    ffl.run({QStringLiteral("shutdown"), station});
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--idle") == 0) {
            return idle_run(std::atoi(argv[i + 1]));
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

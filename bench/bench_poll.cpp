// The cost of the customer station's poll: one tick's CPU time (idle and during an event), and
// with --idle SECONDS the CPU share of a waiting `tavix` process read from /proc.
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
#include <unistd.h>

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

// utime + stime of a process in clock ticks.
long long cpu_ticks(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray line = f.readAll();
    // Fields after the command name, which may hold blanks, closed by the last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

int idle_run(int seconds) {
    QTemporaryDir dir;
    new_folder(dir);
    const QString tavix =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tavix"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("COMPUTERNAME"), QStringLiteral("benchpc"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(tavix, {QStringLiteral("--data"), dir.path()});
    if (!p.waitForStarted(10000)) {
        std::fprintf(stderr, "bench_poll: cannot start %s\n", qPrintable(tavix));
        return 1;
    }
    QThread::sleep(3); // start-up is not idling
    const long long before = cpu_ticks(p.processId());
    QThread::sleep(static_cast<unsigned long>(seconds));
    const long long after = cpu_ticks(p.processId());
    p.kill();
    p.waitForFinished(5000);
    if (before < 0 || after < 0) {
        std::fprintf(stderr, "bench_poll: the station ended early\n");
        return 1;
    }
    const double cpu_s = double(after - before) / double(sysconf(_SC_CLK_TCK));
    std::printf("idle station: %.3f s CPU in %d s = %.3f %%\n", cpu_s, seconds,
                100.0 * cpu_s / seconds);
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

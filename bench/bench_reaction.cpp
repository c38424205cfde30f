// How soon the customer station follows the store: the time from `ffl event start` committing
// a sale in CUST to the station's control record showing the first page ("PAGE_B_1"), over a
// number of events, with the wake-up (default) or with the one-second poll alone.
//
//   bench_reaction [--events 50] [--no-wake-up] [--postgres HOST:PORT/DB?user=U&schema=S]
//
// The station is the real `tavix` program beside this one, offscreen, in a process namespace
// of its own when one can be made. Events start at a random moment of the station's second, as
// a store's would.
#include "coordination/registry.h"
#include "ffl/cli.h"
#include "store/open.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

// The station takes this name from COMPUTERNAME, and the registry and the ffl commands address it
// by the same name, so all must use this constant.
const QString station = QStringLiteral("BENCHPC");

struct Options {
    int events = 50;
    bool wake_up = true;
    QString postgres;
};

// Runs an ffl command inside this process, so its timing includes no program start. The trimmed
// output is handed over even on failure; the error text is printed only then. args must not be
// empty, as its first entry names the command in that message.
int console(const QStringList& args, QString* output = nullptr) {
    QString out_text;
    QString err_text;
    QTextStream out(&out_text);
    QTextStream err(&err_text);
    const int rc = ffl::run(args, out, err);
    out.flush();
    err.flush();
    if (output != nullptr) {
        *output = out_text.trimmed();
    }
    if (rc != 0) {
        std::fprintf(stderr, "ffl %s: %s", qPrintable(args.first()), qPrintable(err_text));
    }
    return rc;
}

// Tests the condition before the time limit, so a condition already true succeeds at once. The
// step bounds the precision of what is timed with it: by default, about half a millisecond plus
// the cost of one check.
bool wait_until(const std::function<bool()>& done, int ms, int step_us = 500) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) {
            return false;
        }
        QThread::usleep(step_us);
    }
    return true;
}

// Nearest rank on a sorted copy, leaving the caller's order alone. With 50 values, p = 0.9 gives
// 0.9 * 49 + 0.5 = 44.6, so index 44, the 45th smallest. v must not be empty, because size() - 1
// would wrap.
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const auto i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--events" && i + 1 < args.size()) {
            // Text that is not a number gives 0 and is raised to 1; the mean and the percentiles
            // need at least one sample.
            o.events = std::max(1, args[++i].toInt());
        } else if (args[i] == u"--no-wake-up") {
            o.wake_up = false;
        } else if (args[i] == u"--postgres" && i + 1 < args.size()) {
            o.postgres = args[++i];
        } else {
            // An option that lacks its value ends up here too, not just an unknown one.
            std::fprintf(stderr, "usage: bench_reaction [--events N] [--no-wake-up] "
                                 "[--postgres HOST:PORT/DB?user=U&schema=S]\n");
            return 2;
        }
    }

    QTemporaryDir tmp;
    const QString data = QDir(tmp.path()).filePath(QStringLiteral("store"));
    QStringList init{QStringLiteral("init"), QStringLiteral("--data"), data};
    if (!o.postgres.isEmpty()) {
        init << QStringLiteral("--postgres") << o.postgres << QStringLiteral("--force");
    }
    if (console(init) != 0) {
        return 1;
    }
    QString error;
    // The benchmark's own connection, used to watch the registry and the control record while the
    // ffl commands and the station work on the same store.
    auto db = store::open_data_folder(data, &error);
    if (!db) {
        std::fprintf(stderr, "bench_reaction: %s\n", qPrintable(error));
        return 1;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("COMPUTERNAME"), station);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TAVIX_SIGNATURE_PAD"), QStringLiteral("off"));
    // Passed to the station through its environment, so it must be set before the process starts.
    env.insert(QStringLiteral("TAVIX_WAKE_UP"),
               o.wake_up ? QStringLiteral("on") : QStringLiteral("off"));
    const QString tavix =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tavix"));
    QStringList command{tavix, QStringLiteral("window"), QStringLiteral("--data"), data};
    // A trial run of `true` shows whether a namespace can be made. If unshare is absent or
    // refused, the result is not 0 and tavix is started directly.
    if (QProcess::execute(QStringLiteral("unshare"),
                          {QStringLiteral("--pid"), QStringLiteral("--fork"),
                           QStringLiteral("--mount-proc"), QStringLiteral("true")}) == 0) {
        command = QStringList{QStringLiteral("--pid"), QStringLiteral("--fork"),
                              QStringLiteral("--mount-proc")} +
                  command;
        // The list now reads unshare, its options, tavix, then the arguments of tavix.
        command.prepend(QStringLiteral("unshare"));
    }
    QProcess station_process;
    station_process.setProcessEnvironment(env);
    station_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // start() takes the list by reference, so it sees it without the program name whichever
    // argument is evaluated first.
    station_process.start(command.takeFirst(), command);
    coordination::Registry registry(*db);
    // Start-up is not part of the measurement, so a coarse step of 20 ms is enough, for up to 20
    // s.
    if (!wait_until([&] { return registry.poll(station).status == coordination::status_ready; },
                    20000, 20000)) {
        std::fprintf(stderr, "bench_reaction: the station did not register\n");
        return 1;
    }

    coordination::Control control(*db);
    std::vector<double> reaction_ms;
    std::vector<double> command_ms;
    int refused = 0;
    // Each round waits, starts a sale, times the page and ends the sale, which frees the station
    // for the next round. The wait is 1,100 to 2,099 ms, as bounded(1000) yields 0 to 999: always
    // longer than one poll, and ending anywhere within the next.
    for (int i = 0; i < o.events; ++i) {
        // The station must see READY at one poll between two events; then a random moment.
        QThread::msleep(1100 + QRandomGenerator::global()->bounded(1000));
        QString out;
        QElapsedTimer t;
        t.start();
        int rc = 0;
        while ((rc = console({QStringLiteral("event"), QStringLiteral("start"),
                              QStringLiteral("--station"), station, QStringLiteral("--type"),
                              QStringLiteral("S"), QStringLiteral("--status"),
                              QStringLiteral("CUST"), QStringLiteral("--gun"),
                              QStringLiteral("Maker|Model|S%1|Pistol|9mm|%1").arg(i + 1),
                              QStringLiteral("--data"), data},
                             &out)) != 0 &&
               t.elapsed() < 5000) {
            // Refused starts are counted for the summary but add no sample. The clock restarts
            // after each, so the command time covers only the start that succeeded.
            ++refused;
            QThread::msleep(100);
            t.restart();
        }
        if (rc != 0) {
            return 1;
        }
        // Read as soon as ffl returns, when the sale is committed. The reaction is a later reading
        // of the same clock minus this one: 12.0 ms here and 20.5 ms at the page give 8.5 ms.
        const qint64 committed_ns = t.nsecsElapsed();
        const qint64 event = out.toLongLong();
        // A record that cannot be read yet, or that names another page, counts as not shown and is
        // tried again.
        const bool seen = wait_until(
            [&] {
                const auto c = control.read(event);
                return c && c->text(u"custpage").trimmed() == u"PAGE_B_1";
            },
            5000);
        if (!seen) {
            std::fprintf(stderr, "bench_reaction: event %lld was not shown within 5 s\n",
                         static_cast<long long>(event));
            return 1;
        }
        reaction_ms.push_back(static_cast<double>(t.nsecsElapsed() - committed_ns) / 1e6);
        command_ms.push_back(static_cast<double>(committed_ns) / 1e6);
        if (console({QStringLiteral("event"), QStringLiteral("end"), QStringLiteral("--station"),
                     station, QStringLiteral("--data"), data}) != 0) {
            return 1;
        }
    }
    // A station still holding the last event ignores a shut-down, so it first gets more than one
    // poll to see that the sale has ended.
    QThread::msleep(1100);
    console({QStringLiteral("shutdown"), station, QStringLiteral("--data"), data});
    if (!station_process.waitForFinished(10000)) {
        station_process.kill();
        station_process.waitForFinished();
    }

    // The 0.0 matters: an integer 0 would make accumulate cut every partial sum to a whole number.
    const double mean = std::accumulate(reaction_ms.begin(), reaction_ms.end(), 0.0) /
                        static_cast<double>(reaction_ms.size());
    std::printf("engine %s, wake-up %s, %d events (%d starts retried)\n",
                db->engine() == store::Engine::sqlite ? "SQLite" : "PostgreSQL",
                o.wake_up ? "on" : "off", o.events, refused);
    // p = 0 and p = 1 pick the first and last sorted values, so percentile() also gives the
    // minimum and maximum.
    std::printf("  commit -> custpage PAGE_B_1: median %.1f ms, mean %.1f ms, p90 %.1f ms, "
                "min %.1f ms, max %.1f ms\n",
                percentile(reaction_ms, 0.5), mean, percentile(reaction_ms, 0.9),
                percentile(reaction_ms, 0.0), percentile(reaction_ms, 1.0));
    std::printf("  ffl event start itself: median %.1f ms\n", percentile(command_ms, 0.5));
    return 0;
}

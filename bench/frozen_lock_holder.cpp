// How long a station stopped (SIGSTOP) in the middle of a drawing stalls another station's
// drawing: once with the drawing's guard switched off (as before) and once with it on. The
// unguarded holder is killed after --hold seconds, which is then the stall.
//
//   frozen_lock_holder --data DIR [--hold 20]    (lock_holder must be beside this program)

#include "store/database.h"
#include "tavix/numbering.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <future>

namespace {

// Milliseconds another drawing took while a holder with this guard was stopped.
qint64 stall(const QString& data, int idle_ms, int lock_ms, int hold_s) {
    QProcess holder;
    holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/lock_holder"),
                 {data, QString::number(idle_ms), QString::number(lock_ms)});
    QByteArray said;
    while (!said.contains("locked") && holder.waitForReadyRead(10000)) {
        said += holder.readAllStandardOutput();
    }
    if (!said.contains("locked")) {
        std::fprintf(stderr, "the holder did not lock: %s\n",
                     holder.readAllStandardError().constData());
        return -1;
    }
    QElapsedTimer t;
    t.start();
    auto other = std::async(std::launch::async, [&data] {
        QString error;
        auto db = store::Database::open(data, &error);
        return db ? tavix::next_real_number(*db) : 0;
    });
    const pid_t pid = static_cast<pid_t>(holder.processId());
    if (other.wait_for(std::chrono::seconds(hold_s)) != std::future_status::ready) {
        ::kill(pid, SIGKILL);
    }
    other.wait();
    const qint64 ms = t.elapsed();
    ::kill(pid, SIGKILL);
    holder.waitForFinished(5000);
    return other.get() > 0 ? ms : -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString data;
    int hold = 20;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--data") {
            data = args[i + 1];
        } else if (args[i] == u"--hold") {
            hold = args[i + 1].toInt();
        }
    }
    if (data.isEmpty() || hold < 1) {
        std::fprintf(stderr, "usage: frozen_lock_holder --data DIR [--hold SECONDS]\n");
        return 2;
    }
    store::set_error_hook([](const store::Failure& f) {
        std::fprintf(stderr, "database error: %s\n", qPrintable(f.message));
        return store::Reply::abort;
    });
    const qint64 before = stall(data, 0, 0, hold);
    const qint64 after = stall(data, 5000, 2000, hold);
    std::printf("stall of another station's drawing while a holder is stopped:\n"
                "  without the guard: %lld ms (the holder was killed after %d s)\n"
                "  with the guard:    %lld ms\n",
                static_cast<long long>(before), hold, static_cast<long long>(after));
    return before < 0 || after < 0 ? 1 : 0;
}

// A station stopped while it draws a form number: opens the data folder, takes the counter's
// lock the way the drawing does, says "locked" on stdout and stops itself (SIGSTOP). When it is
// continued it finishes the drawing (run again whole when the server ended its session) and
// prints the number (0 when none was drawn).
// Usage: lock_holder DATA_DIR IDLE_MS LOCK_MS   (0 0: the guard of the drawing switched off)
#include "store/database.h"
#include "tavix/numbering.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: lock_holder DATA_DIR IDLE_MS LOCK_MS\n");
        return 2;
    }
    QString error;
    auto db = store::Database::open(QString::fromLocal8Bit(argv[1]), &error);
    if (!db) {
        std::fprintf(stderr, "lock_holder: %s\n", qPrintable(error));
        return 1;
    }
    db->set_lock_guard(std::atoi(argv[2]), std::atoi(argv[3]));
    store::set_error_hook([](const store::Failure& f) {
        std::fprintf(stderr, "lock_holder: %s\n", qPrintable(f.message));
        return store::Reply::abort;
    });
    bool stopped = false;
    qint64 number = 0;
    db->exclusive_retried([&] {
        if (db->engine() == store::Engine::postgresql &&
            !db->exec(QStringLiteral("LOCK TABLE next4473 IN EXCLUSIVE MODE"))) {
            return false;
        }
        if (!stopped) {
            stopped = true;
            std::printf("locked\n");
            std::fflush(stdout);
            std::raise(SIGSTOP);
        }
        auto q = db->exec(QStringLiteral("SELECT next4473 FROM next4473"));
        if (!q || !q->next()) {
            return false;
        }
        number = q->value(0).toLongLong();
        return db->exec(QStringLiteral("UPDATE next4473 SET next4473 = ?"), {number + 1})
            .has_value();
    });
    std::printf("%lld\n", static_cast<long long>(number));
    return number != 0 ? 0 : 1;
}

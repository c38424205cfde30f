#include "tests/support/own_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>
#include <atomic>
#include <thread>

namespace testing_support {

OwnServer::OwnServer() {
    // Above the ports the test run's own server is drawn from (20000-39999).
    for (int attempt = 0; attempt < 3 && !ok_; ++attempt) {
        port_ = 40000 + static_cast<int>(QRandomGenerator::global()->bounded(20000));
        dir_ = QDir::temp().filePath(
            QStringLiteral("ftr-own-pg.%1.%2").arg(QCoreApplication::applicationPid()).arg(port_));
        ok_ = pg({QStringLiteral("start"), dir_, QString::number(port_)});
        if (!ok_) {
            pg({QStringLiteral("stop"), dir_});
        }
    }
}

OwnServer::~OwnServer() {
    pg({QStringLiteral("stop"), dir_});
}

bool OwnServer::halt() const {
    return pg({QStringLiteral("halt"), dir_});
}

bool OwnServer::resume() const {
    return pg({QStringLiteral("resume"), dir_, QString::number(port_)});
}

bool OwnServer::restart() const {
    return pg({QStringLiteral("restart"), dir_});
}

QString OwnServer::argument() const {
    return QStringLiteral("127.0.0.1:%1/postgres?user=postgres").arg(port_);
}

std::unique_ptr<store::Database> OwnServer::admin() const {
    store::ConnectionSettings c;
    c.engine = store::Engine::postgresql;
    c.host = QStringLiteral("127.0.0.1");
    c.port = port_;
    c.dbname = QStringLiteral("postgres");
    c.user = QStringLiteral("postgres");
    QString error;
    return store::Database::open(c, &error);
}

bool OwnServer::hold_commits() const {
    auto settings = admin();
    auto probe = admin();
    if (!settings || !probe ||
        !settings->exec(QStringLiteral("ALTER SYSTEM SET synchronous_standby_names = 'nobody'")) ||
        !settings->exec(QStringLiteral("SELECT pg_reload_conf()"))) {
        return false;
    }
    auto q = probe->exec(QStringLiteral("SELECT pg_backend_pid()"));
    if (!q || !q->next()) {
        return false;
    }
    const qint64 pid = q->value(0).toLongLong();
    // The probe writes only a message to the log, so a cancelled wait leaves nothing behind.
    std::atomic<bool> waited{false};
    std::atomic<bool> done{false};
    std::thread canceller([&] {
        auto watcher = admin(); // a connection belongs to the thread that made it
        while (!done && watcher) {
            auto c = watcher->exec(QStringLiteral("SELECT pg_cancel_backend(pid) FROM "
                                                  "pg_stat_activity WHERE pid = ? AND "
                                                  "wait_event = 'SyncRep'"),
                                   {pid});
            if (c && c->next() && c->value(0).toBool()) {
                waited = true;
            }
            QThread::msleep(10);
        }
    });
    for (int i = 0; i < 1000 && !waited; ++i) {
        probe->exec(QStringLiteral("SELECT pg_logical_emit_message(true, 'probe', '')"));
        if (!waited) {
            QThread::msleep(20);
        }
    }
    done = true;
    canceller.join();
    return waited;
}

bool OwnServer::release_commits() const {
    auto settings = admin();
    return settings &&
           settings->exec(QStringLiteral("ALTER SYSTEM RESET synchronous_standby_names")) &&
           settings->exec(QStringLiteral("SELECT pg_reload_conf()"));
}

bool OwnServer::end_waiting_commit(int tries) const {
    auto watcher = admin();
    for (int i = 0; watcher && i < tries; ++i) {
        auto q = watcher->exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM "
                                              "pg_stat_activity WHERE wait_event = 'SyncRep'"));
        if (q && q->next() && q->value(0).toBool()) {
            return true;
        }
        QThread::msleep(10);
    }
    return false;
}

bool OwnServer::pg(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("bash"),
            QStringList{QStringLiteral(SOURCE_ROOT "/scripts/pg.sh")} + args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace testing_support

#include "tests/support/own_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>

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

bool OwnServer::pg(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("bash"),
            QStringList{QStringLiteral(SOURCE_ROOT "/scripts/pg.sh")} + args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace testing_support

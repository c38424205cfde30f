#include "coordination/wake_up.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSqlDriver>
#include <QSqlQuery>

namespace coordination {

WakeUp::WakeUp(store::Database& db, QObject* parent) : QObject(parent), db_(db) {
    gather_.setSingleShot(true);
    gather_.setInterval(gather_ms);
    connect(&gather_, &QTimer::timeout, this, &WakeUp::gathered);

    if (db.engine() == store::Engine::postgresql) {
        QSqlDriver* driver = db.connection().driver();
        QSqlQuery q(db.connection());
        if (q.exec(QStringLiteral("SELECT current_schema()")) && q.next()) {
            schema_ = q.value(0).toString();
        }
        listening_ = driver->subscribeToNotification(QString::fromLatin1(store::wake_up_channel));
        // A new session listens on nothing: subscribe again, and look at once at what was
        // written while the server was away (its notifications went with the old session).
        reconnect_listener_ = db.add_reconnect_listener([this] {
            listening_ = db_.connection().driver()->subscribeToNotification(
                QString::fromLatin1(store::wake_up_channel));
            changed();
        });
        connect(driver, &QSqlDriver::notification, this,
                [this](const QString& name, QSqlDriver::NotificationSource source,
                       const QVariant& payload) {
                    // Our own writes, and other data folders' on the same server, are no news.
                    if (name == QLatin1String(store::wake_up_channel) &&
                        source != QSqlDriver::SelfSource && payload.toString() == schema_) {
                        changed();
                    }
                });
        return;
    }
    wal_path_ = db.settings().sqlite_path + QStringLiteral("-wal");
    last_version_ = data_version();
    watcher_ = new QFileSystemWatcher(this);
    // The folder too: the log is made again when the last connection removed it.
    watcher_->addPath(QFileInfo(db.settings().sqlite_path).absolutePath());
    watch_wal();
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &WakeUp::changed);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        watch_wal();
        changed();
    });
    listening_ = !watcher_->directories().isEmpty();
}

WakeUp::~WakeUp() {
    if (reconnect_listener_ != 0) {
        db_.remove_reconnect_listener(reconnect_listener_);
    }
    if (db_.engine() == store::Engine::postgresql && listening_ && db_.connection().isOpen()) {
        db_.connection().driver()->unsubscribeFromNotification(
            QString::fromLatin1(store::wake_up_channel));
    }
}

void WakeUp::drive(const QTimer* poll_timer, std::function<void()> tick) {
    connect(this, &WakeUp::woken, poll_timer, [poll_timer, tick = std::move(tick)] {
        if (poll_timer->isActive()) {
            tick();
        }
    });
}

void WakeUp::watch_wal() {
    if (!watcher_->files().contains(wal_path_) && QFileInfo::exists(wal_path_)) {
        watcher_->addPath(wal_path_);
    }
}

qint64 WakeUp::data_version() {
    QSqlQuery q(db_.connection());
    // The version moves only once the connection has read the database again.
    q.exec(QStringLiteral("SELECT 1 FROM tavix_machines LIMIT 1"));
    return q.exec(QStringLiteral("PRAGMA data_version")) && q.next() ? q.value(0).toLongLong() : -1;
}

void WakeUp::changed() {
    rechecks_ = 0;
    if (!gather_.isActive()) {
        gather_.start(gather_ms);
    }
}

void WakeUp::gathered() {
    if (db_.engine() == store::Engine::sqlite) {
        // The log changes with our own commits too; only another connection's commit moves
        // the data version. A writer's frames reach the log before its commit is synced and
        // published, so an unchanged version is looked at again a few times.
        const qint64 version = data_version();
        if (version == last_version_) {
            if (rechecks_ < max_rechecks) {
                gather_.start(gather_ms << ++rechecks_);
            }
            return;
        }
        last_version_ = version;
    }
    Q_EMIT woken();
}

} // namespace coordination

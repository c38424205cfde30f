#pragma once
// Wakes a station as soon as another party writes the station registry or a control record, so
// that its poll runs at once instead of at the next second. The poll itself stays as it is: a
// wake-up only runs the same tick early.
//
// PostgreSQL: a trigger on `tavix_machines` and `tavix_control` notifies the channel
// `tavix_wake` with the table's schema (any writer wakes the stations, the store's own FFL
// application included). SQLite: the database's write-ahead log changes with every commit of
// any connection; `PRAGMA data_version` tells another connection's commit from our own.

#include "store/database.h"

#include <QObject>
#include <QTimer>
#include <functional>

class QFileSystemWatcher;

namespace coordination {

class WakeUp : public QObject {
    Q_OBJECT
public:
    // Listens on the database's engine. `db` must outlive this object and live on its thread.
    explicit WakeUp(store::Database& db, QObject* parent = nullptr);
    ~WakeUp() override;

    // False when the engine could not be watched; the station then relies on its poll alone.
    bool listening() const { return listening_; }

    // Runs `tick` on every wake-up while `poll_timer` is running: a poll switched off around
    // a dialog or a save stays off.
    void drive(const QTimer* poll_timer, std::function<void()> tick);

    // How long a burst of changes is gathered into one wake-up.
    static constexpr int gather_ms = 5;
    // SQLite: how often a change of the log without a new commit is looked at again, each
    // time after twice as long (10 ms ... 320 ms: a commit's sync to disk); the poll covers
    // anything slower.
    static constexpr int max_rechecks = 6;

Q_SIGNALS:
    // Once per burst of other parties' writes.
    void woken();

private:
    void changed();
    void gathered();
    void watch_wal();
    qint64 data_version();

    store::Database& db_;
    bool listening_ = false;
    QTimer gather_;
    QFileSystemWatcher* watcher_ = nullptr;
    QString wal_path_;
    qint64 last_version_ = -1;
    int rechecks_ = 0;
    QString schema_;
    int reconnect_listener_ = 0;
};

} // namespace coordination

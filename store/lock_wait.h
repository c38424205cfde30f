#pragma once
// A command of ours that alters, drops or locks the store's tables on PostgreSQL waits a bounded
// time for a lock another session holds (any session can keep a transaction open as long as it
// likes, and set its own time limits back), then rolls back and names that session.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace store {

inline constexpr int lock_wait_seconds = 10;

// The statement that bounds the wait, run first in such a command's transaction.
QString lock_wait_limit();

// True when a statement gave up waiting for a lock.
bool gave_up_waiting(const QSqlError& e);

// The held locks that count as holding a command up.
struct LockScope {
    QString schema;            // its tables' locks; empty: the connection's current schema
    QString table;             // only this table's; empty: every table of the schema
    bool writers_only = false; // only locks stronger than ACCESS SHARE (what a row write waits for)
    int advisory_key = -1;     // an advisory lock (two keys) with this first key, or none
    qint64 advisory_item = -1; // and with this second key; -1: any
    int waiter = 0;            // the session that waited; 0: the one `db` is connected as
};

// "session 123 of role r (idle in transaction), session 456 of role s (active)": every session
// but the waiter (and `db`'s own) that holds such a lock; empty when none is found or the
// catalogues cannot be read. `db` must not be inside an aborted transaction.
QString lock_holders(const QSqlDatabase& db, const LockScope& scope);

// The one line a command gives when it gave up waiting, naming the holders when found.
QString lock_wait_refusal(const QSqlDatabase& db, const LockScope& scope);

} // namespace store

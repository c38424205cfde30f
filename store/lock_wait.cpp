#include "store/lock_wait.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace store {

QString lock_wait_limit() {
    return QStringLiteral("SET LOCAL lock_timeout = '%1s'").arg(lock_wait_seconds);
}

bool gave_up_waiting(const QSqlError& e) {
    return e.nativeErrorCode() == u"55P03";
}

QString lock_holders(const QSqlDatabase& db, const LockScope& scope) {
    QSqlQuery q(db);
    // A row lock shows as its holder's lock of the table (ROW SHARE or stronger); an advisory
    // lock of two keys has them as classid and objid, and objsubid 2.
    q.prepare(QStringLiteral(
        "SELECT DISTINCT l.pid, coalesce(a.usename, ''), coalesce(a.state, '') FROM "
        "pg_catalog.pg_locks l LEFT JOIN pg_catalog.pg_stat_activity a ON a.pid = l.pid "
        "WHERE l.granted AND l.pid <> pg_backend_pid() AND l.pid <> ?::integer AND ("
        "(l.relation IN (SELECT c.oid FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
        "ON n.oid = c.relnamespace WHERE n.nspname = coalesce(nullif(?::text, ''), "
        "current_schema()) AND (coalesce(?::text, '') IN ('', c.relname))) "
        "AND (NOT ?::boolean OR l.mode <> 'AccessShareLock')) "
        "OR (l.locktype = 'advisory' AND l.classid::bigint = ?::bigint "
        "AND (?::bigint < 0 OR l.objid::bigint = ?::bigint) AND l.objsubid = 2)) ORDER BY 1"));
    q.addBindValue(scope.waiter);
    q.addBindValue(scope.schema);
    q.addBindValue(scope.table);
    q.addBindValue(scope.writers_only);
    q.addBindValue(static_cast<qint64>(scope.advisory_key));
    q.addBindValue(scope.advisory_item);
    q.addBindValue(scope.advisory_item);
    QStringList holders;
    if (q.exec()) {
        while (q.next()) {
            QString holder = QStringLiteral("session %1 of role %2")
                                 .arg(q.value(0).toString(), q.value(1).toString());
            if (!q.value(2).toString().isEmpty()) {
                holder += QStringLiteral(" (%1)").arg(q.value(2).toString());
            }
            holders << holder;
        }
    }
    return holders.join(QStringLiteral(", "));
}

QString lock_wait_refusal(const QSqlDatabase& db, const LockScope& scope) {
    const QString line =
        QStringLiteral("waited %1 s for a lock on the store's tables").arg(lock_wait_seconds);
    const QString holders = lock_holders(db, scope);
    if (holders.isEmpty()) {
        return line + QStringLiteral("; run the command again");
    }
    return line + QStringLiteral(", held by ") + holders +
           QStringLiteral("; end it (pg_terminate_backend) or wait, and run the command again");
}

} // namespace store

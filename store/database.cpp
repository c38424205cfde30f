#include "store/database.h"

#include "store/examiner_writer.h"
#include "store/lock_wait.h"
#include "store/open.h"
#include "store/safe_file.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <libpq-fe.h>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <toml++/toml.h>

namespace store {
namespace {

// Numbers the Qt connections "store-0", "store-1" and so on. Qt replaces an existing connection
// when its name is added again, so each Database needs its own; the counter is atomic so that two
// threads opening at once still get different numbers.
std::atomic<int> connection_counter{0};

// The driver's own libpq connection; null for another engine or none.
PGconn* pg_handle(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && (qstrcmp(handle.typeName(), "PGconn*") == 0 ||
                             qstrcmp(handle.typeName(), "pg_conn*") == 0)) {
        return *static_cast<PGconn* const*>(handle.data());
    }
    return nullptr;
}

// One letter or underscore plus up to 62 further characters makes 63, the longest identifier
// PostgreSQL keeps without cutting it.
bool safe_schema_name(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return re.match(s).hasMatch();
}

} // namespace

// Makes a name usable as an SQL identifier, since identifiers cannot be bound as values. Inner
// quotes are doubled: a"b becomes "a""b". PostgreSQL keeps the letter case of a quoted name, so it
// must match the stored name exactly.
QString quoted(QStringView name) {
    QString q = name.toString();
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

std::optional<ConnectionSettings> connection_settings(const QString& data_dir, QString* error) {
    ConnectionSettings s;
    const QString conn_path = QDir(data_dir).filePath(QString::fromLatin1(connection_file_name));
    if (!QFile::exists(conn_path)) {
        s.engine = Engine::sqlite;
        s.sqlite_path = QDir(data_dir).filePath(QString::fromLatin1(sqlite_file_name));
        return s;
    }
    QString why;
    const auto text = read_regular_file(conn_path, settings_file_limit, &why);
    if (!text) {
        if (error != nullptr) {
            *error = why;
        }
        return std::nullopt;
    }
    toml::table doc;
    try {
        doc = toml::parse(std::string_view(text->constData(), static_cast<size_t>(text->size())),
                          conn_path.toStdString());
    } catch (const toml::parse_error& e) {
        if (error != nullptr) {
            *error = QStringLiteral("%1 line %2: %3")
                         .arg(conn_path)
                         .arg(e.source().begin.line)
                         .arg(QString::fromUtf8(e.description().data(),
                                                static_cast<qsizetype>(e.description().size())));
        }
        return std::nullopt;
    }
    if (doc.contains("password")) {
        if (error != nullptr) {
            *error = QStringLiteral("%1: a password does not belong in the data folder; use "
                                    "~/.pgpass, PGPASSFILE, PGSERVICE or PGPASSWORD")
                         .arg(conn_path);
        }
        return std::nullopt;
    }
    // Every entry has its type; one of another type (port = "5433") is an error, never a default.
    for (const char* text_key : {"host", "dbname", "user", "schema", "examiner_user"}) {
        if (doc.contains(text_key) && !doc[text_key].is_string()) {
            if (error != nullptr) {
                *error =
                    QStringLiteral("%1: %2 must be text").arg(conn_path, QLatin1String(text_key));
            }
            return std::nullopt;
        }
    }
    const std::optional<int64_t> port = doc["port"].value<int64_t>();
    if (!doc["port"].is_integer() || !port || *port < 1 || *port > 65535) {
        if (error != nullptr) {
            *error = QStringLiteral("%1: port must be the server's port, a whole number from 1 "
                                    "to 65535")
                         .arg(conn_path);
        }
        return std::nullopt;
    }
    s.engine = Engine::postgresql;
    s.host = QString::fromStdString(doc["host"].value_or(std::string()));
    s.port = static_cast<int>(*port);
    s.dbname = QString::fromStdString(doc["dbname"].value_or(std::string()));
    s.user = QString::fromStdString(doc["user"].value_or(std::string()));
    s.schema = QString::fromStdString(doc["schema"].value_or(std::string()));
    s.examiner_user = QString::fromStdString(doc["examiner_user"].value_or(std::string()));
    if (!s.schema.isEmpty() && !safe_schema_name(s.schema)) {
        if (error != nullptr) {
            *error = QStringLiteral("%1: schema must be a plain name (letters, digits, _)")
                         .arg(conn_path);
        }
        return std::nullopt;
    }
    return s;
}

// Writes what connection_settings reads back. Empty optional entries are left out and so return as
// empty, while host, port and dbname are written even when empty. The settings carry no password,
// so none can reach the file.
bool write_connection_file(const QString& data_dir, const ConnectionSettings& s, QString* error) {
    toml::table doc;
    doc.insert("host", s.host.toStdString());
    doc.insert("port", int64_t{s.port});
    doc.insert("dbname", s.dbname.toStdString());
    if (!s.user.isEmpty()) {
        doc.insert("user", s.user.toStdString());
    }
    if (!s.schema.isEmpty()) {
        doc.insert("schema", s.schema.toStdString());
    }
    if (!s.examiner_user.isEmpty()) {
        doc.insert("examiner_user", s.examiner_user.toStdString());
    }
    std::ostringstream out;
    out << "# This data folder's database is a PostgreSQL server. The password is never kept\n"
           "# here: libpq reads it from PGPASSWORD, PGPASSFILE, ~/.pgpass or a PGSERVICE entry.\n"
        << doc << "\n";
    return write_file_safely(QDir(data_dir).filePath(QString::fromLatin1(connection_file_name)),
                             QByteArray::fromStdString(out.str()), error);
}

Database::Database(ConnectionSettings settings, QString connection_name)
    : settings_(std::move(settings)), connection_name_(std::move(connection_name)) {}

Database::~Database() {
    {
        // The inner block ends the handle's life before removeDatabase runs; Qt warns that a
        // connection is still in use when a handle to it exists at that moment. The false argument
        // keeps the lookup from opening a closed connection.
        QSqlDatabase db = QSqlDatabase::database(connection_name_, false);
        if (db.isOpen()) {
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection_name_);
}

std::unique_ptr<Database> Database::open(const QString& data_dir, QString* error) {
    auto s = connection_settings(data_dir, error);
    if (!s) {
        return nullptr;
    }
    return open(*s, error);
}

std::unique_ptr<Database> Database::open(const ConnectionSettings& settings, QString* error) {
    const QString name = QStringLiteral("store-%1").arg(connection_counter.fetch_add(1));
    std::unique_ptr<Database> result(new Database(settings, name));
    const bool sqlite = settings.engine == Engine::sqlite;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), name);
        if (!db.isValid()) {
            if (error != nullptr) {
                *error = QStringLiteral("the %1 database driver is not installed")
                             .arg(sqlite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"));
            }
            return nullptr;
        }
        if (sqlite) {
            if (!QFile::exists(settings.sqlite_path)) {
                if (error != nullptr) {
                    *error = QStringLiteral("%1 does not exist").arg(settings.sqlite_path);
                }
                return nullptr;
            }
            db.setDatabaseName(settings.sqlite_path);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        } else {
            db.setHostName(settings.host);
            db.setPort(settings.port);
            db.setDatabaseName(settings.dbname);
            db.setUserName(settings.user);
            db.setConnectOptions(QStringLiteral("connect_timeout=5"));
        }
        if (!db.open()) {
            if (error != nullptr) {
                *error = sqlite ? QStringLiteral("cannot open %1: %2")
                                      .arg(settings.sqlite_path, db.lastError().text())
                                : QStringLiteral("cannot reach PostgreSQL at %1:%2 database %3: %4")
                                      .arg(settings.host)
                                      .arg(settings.port)
                                      .arg(settings.dbname, db.lastError().text().trimmed());
            }
            return nullptr;
        }
        QSqlQuery q(db);
        if (sqlite) {
            // WAL lets stations read while one writes; FULL makes each committed answer durable.
            if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) ||
                !q.exec(QStringLiteral("PRAGMA synchronous=FULL"))) {
                if (error != nullptr) {
                    *error = QStringLiteral("%1 is not a usable database: %2")
                                 .arg(settings.sqlite_path, q.lastError().text());
                }
                return nullptr;
            }
        } else {
            if (!settings.schema.isEmpty()) {
                result->session_sql_
                    << QStringLiteral("SET search_path TO ") + quoted(settings.schema);
            }
            if (!result->apply_session(error)) {
                return nullptr;
            }
        }
    }
    return result;
}

namespace {
// libpq prints a server's notices on stderr itself, the message that ends a session among
// them; a lost session is told once, by the outage's own line.
void quiet_notices(void*, const char*) {}

} // namespace

bool Database::apply_session(QString* error) {
    if (PGconn* pg = settings_.engine == Engine::postgresql ? pg_handle(connection()) : nullptr) {
        PQsetNoticeProcessor(pg, quiet_notices, nullptr);
    }
    QSqlQuery q(connection());
    for (const QString& sql : session_sql_) {
        if (!q.exec(sql)) {
            if (error != nullptr) {
                *error = q.lastError().text().trimmed();
            }
            return false;
        }
    }
    return true;
}

QString Database::server_name() const {
    if (settings_.engine == Engine::sqlite) {
        return settings_.sqlite_path;
    }
    return QStringLiteral("PostgreSQL at %1:%2 database %3")
        .arg(settings_.host)
        .arg(settings_.port)
        .arg(settings_.dbname);
}

int Database::add_reconnect_listener(std::function<void()> listener) {
    reconnect_listeners_.emplace_back(++next_listener_, std::move(listener));
    return next_listener_;
}

void Database::remove_reconnect_listener(int id) {
    std::erase_if(reconnect_listeners_, [id](const auto& l) { return l.first == id; });
}

bool Database::connection_lost(const QSqlQuery& query) const {
    if (settings_.engine != Engine::postgresql) {
        return false;
    }
    const QSqlDatabase db = connection();
    if (!db.isOpen()) {
        return true;
    }
    if (PGconn* pg = pg_handle(db); pg != nullptr && PQstatus(pg) == CONNECTION_BAD) {
        return true;
    }
    // Class 08 is a connection exception; 57P01-57P03 the server ending sessions (an
    // administrator, a shut-down, a crash).
    const QSqlError e = query.lastError();
    const QString state = e.nativeErrorCode();
    if (state.startsWith(u"08") || state == u"57P01" || state == u"57P02" || state == u"57P03") {
        return true;
    }
    const QString text = e.text();
    for (const char* sign : {"terminating connection", "server closed the connection",
                             "no connection to the server", "could not receive data from server",
                             "could not send data to server", "connection to server was lost"}) {
        if (text.contains(QLatin1String(sign), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

namespace {

// One outage per server for the whole program, however many connections notice it: one line
// when the first finds the server gone, one when a connection is made again.
struct OutageClock {
    std::mutex mutex;
    std::map<QString, QElapsedTimer> since;
};
OutageClock& outages() {
    static OutageClock clock;
    return clock;
}

} // namespace

bool Database::reconnect(const QString& reason, QString* last_reason) {
    const QString server = server_name();
    {
        std::unique_lock lock(outages().mutex);
        if (!outages().since.contains(server)) {
            outages().since[server].start();
            lock.unlock();
            report_outage({false, reason, server, 0});
        }
    }
    QSqlDatabase db = connection();
    QElapsedTimer waited;
    waited.start();
    int pause_ms = 100;
    for (;;) {
        db.close();
        QString why;
        if (db.open()) {
            if (apply_session(&why)) {
                break;
            }
        } else {
            why = db.lastError().text();
        }
        *last_reason = one_line(why.isEmpty() ? reason : why);
        if (waited.elapsed() >= outage_limit_ms_) {
            db.close();
            return false;
        }
        QThread::msleep(static_cast<unsigned long>(
            std::max<qint64>(1, std::min<qint64>(pause_ms, outage_limit_ms_ - waited.elapsed()))));
        pause_ms = std::min(pause_ms * 2, 2000);
    }
    ++reconnections_;
    qint64 gone_ms = -1;
    {
        std::lock_guard lock(outages().mutex);
        if (auto it = outages().since.find(server); it != outages().since.end()) {
            gone_ms = it->second.elapsed();
            outages().since.erase(it);
        }
    }
    if (gone_ms >= 0) {
        report_outage({true, {}, server, gone_ms});
    }
    // A copy: a listener may add or remove listeners.
    const auto listeners = reconnect_listeners_;
    for (const auto& [id, listener] : listeners) {
        listener();
    }
    return true;
}

bool Database::await_server(const QString& reason, const QString& sql, std::source_location where) {
    if (awaiting_) {
        // Called again from inside the wait (a timer run by the error box's own loop): the
        // wait already under way is the one that asks the user; this operation lets go.
        return false;
    }
    awaiting_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{awaiting_};
    QString last = one_line(reason);
    for (;;) {
        if (reconnect(last, &last)) {
            return true;
        }
        Failure f;
        f.kind = FailureKind::connection;
        f.message = QStringLiteral("the store's database (%1) has not answered for %2 s: %3")
                        .arg(server_name())
                        .arg(outage_limit_ms_ / 1000)
                        .arg(last);
        f.command = sql;
        f.where = where;
        if (report_failure(f) != Reply::retry) {
            return false;
        }
    }
}

bool Database::committed(qint64 xid) {
    if (xid <= 0) {
        return false;
    }
    // Asked directly: a server that lost the transaction altogether says so with an error
    // ("in the future"), which means not committed and is nobody's concern.
    QSqlQuery q(connection());
    q.prepare(QStringLiteral("SELECT txid_status(?)"));
    q.addBindValue(xid);
    return q.exec() && q.next() && q.value(0).toString() == u"committed";
}

// Returns another handle to the same connection, not a new connection. Drop it before the Database
// is destroyed, for the reason given in the destructor.
QSqlDatabase Database::connection() const {
    return QSqlDatabase::database(connection_name_, false);
}

// Tells a lock held by someone else from a real failure. SQLite's codes 5 and 6 are busy and
// locked, with the message text as a second test. PostgreSQL's states are lock not available
// (55P03), deadlock detected (40P01) and serialization failure (40001).
bool Database::is_busy(const QSqlQuery& query) const {
    const QSqlError e = query.lastError();
    const QString code = e.nativeErrorCode();
    if (settings_.engine == Engine::sqlite) {
        return code == u"5" || code == u"6" || e.text().contains(u"database is locked") ||
               e.text().contains(u"database table is locked");
    }
    return code == u"55P03" || code == u"40P01" || code == u"40001";
}

Failure Database::failure_from(const QSqlQuery& query, const QString& sql,
                               std::source_location where) const {
    const QSqlError e = query.lastError();
    Failure f;
    f.native_state = e.nativeErrorCode();
    bool ok = false;
    f.native_code = f.native_state.toInt(&ok);
    if (!ok) {
        f.native_code = 0;
    }
    f.message = one_line(e.text());
    if (f.message.isEmpty() && settings_.engine == Engine::postgresql) {
        if (PGconn* pg = pg_handle(connection())) {
            f.message = one_line(QString::fromLocal8Bit(PQerrorMessage(pg)));
        }
    }
    if (f.message.isEmpty()) {
        // Qt leaves the error empty when the statement never reached the engine.
        f.message = connection().isOpen()
                        ? QStringLiteral("the statement failed and the database gave no reason")
                        : QStringLiteral("the connection to the store's database is closed");
    }
    if (lock_witness_ != nullptr && settings_.engine == Engine::postgresql && gave_up_waiting(e)) {
        LockScope scope;
        scope.schema = settings_.schema;
        scope.writers_only = true;
        scope.advisory_key = examiner_details_lock_key;
        if (PGconn* pg = pg_handle(connection())) {
            scope.waiter = PQbackendPID(pg);
        }
        const QString holders = lock_holders(lock_witness_->connection(), scope);
        if (!holders.isEmpty()) {
            f.message += QStringLiteral("; the lock is held by ") + holders;
        }
    }
    f.command = sql;
    f.where = where;
    if (is_busy(query)) {
        f.kind = FailureKind::busy;
    } else if (settings_.engine == Engine::sqlite &&
               (f.native_code == 11 || f.native_code == 26 ||
                f.message.contains(u"file is not a database") ||
                f.message.contains(u"malformed"))) {
        f.kind = FailureKind::corrupt;
    } else if (e.type() == QSqlError::ConnectionError || !connection().isOpen()) {
        f.kind = FailureKind::connection;
    } else {
        f.kind = FailureKind::statement;
    }
    return f;
}

std::optional<QSqlQuery> Database::exec(const QString& sql, const QVariantList& binds,
                                        std::source_location where) {
    // The examiner's transactions read, and set their own time limits, on the writer's side.
    if (read_only_ && in_transaction_ && writer_ &&
        (ExaminerWriter::plain_select(sql) || sql.startsWith(QStringLiteral("SET LOCAL ")))) {
        return writer_->select(sql, binds, where);
    }
    if (lost_in_transaction_) {
        // The session that held this transaction is gone: running the rest of it on a new one
        // would apply half of it.
        return std::nullopt;
    }
    for (;;) {
        QSqlQuery q(connection());
        q.setForwardOnly(true);
        bool ok = false;
        if (!connection().isOpen()) {
            // Closed by an earlier loss that was let go: made again below, before running.
        } else if (binds.isEmpty()) {
            // PostgreSQL cannot prepare DDL; a statement without values needs no preparing.
            ok = q.exec(sql);
        } else if ((ok = q.prepare(sql))) {
            for (const QVariant& v : binds) {
                q.addBindValue(v);
            }
            ok = q.exec();
        }
        if (ok) {
            return q;
        }
        if (connection_lost(q)) {
            const QString reason = failure_from(q, sql, where).message;
            if (in_transaction_) {
                // All of the transaction went with the session. Nothing more of it runs; the
                // caller rolls back, and exclusive_retried runs the whole of it again.
                in_transaction_ = false;
                lost_in_transaction_ = true;
                lost_reason_ = reason;
                connection().close();
                return std::nullopt;
            }
            if (!await_server(reason, sql, where)) {
                return std::nullopt;
            }
            continue; // once more from its start, on the new connection
        }
        if (is_busy(q) && settings_.engine == Engine::postgresql && in_transaction_ &&
            retry_whole_) {
            // The transaction is aborted: exclusive_retried runs all of it again.
            busy_in_transaction_ = true;
            return std::nullopt;
        }
        if (is_busy(q) && !(settings_.engine == Engine::postgresql && in_transaction_)) {
            // Retried until granted: another station holds the lock for a moment.
            QThread::msleep(20);
            continue;
        }
        switch (report_failure(failure_from(q, sql, where))) {
        case Reply::retry:
            continue;
        case Reply::ignore:
        case Reply::abort:
            return std::nullopt;
        }
    }
}

// All columns but dates are NOT NULL with a default, so that an empty value has one stored form; a
// date is nullable because NULL stands for no date.
QString Database::column_type(const Field& f) const {
    const bool pg = settings_.engine == Engine::postgresql;
    switch (f.type) {
    case FieldType::text:
    case FieldType::memo:
        return QStringLiteral("TEXT NOT NULL DEFAULT ''");
    case FieldType::logical:
        return pg ? QStringLiteral("BOOLEAN NOT NULL DEFAULT FALSE")
                  : QStringLiteral("INTEGER NOT NULL DEFAULT 0");
    case FieldType::number:
        if (f.decimals > 0) {
            return QStringLiteral("NUMERIC(%1,%2) NOT NULL DEFAULT 0").arg(f.width).arg(f.decimals);
        }
        // Nine digits reach 999999999, which fits a 32-bit integer; ten digits can pass its limit
        // of 2147483647 and need BIGINT.
        return f.width > 9 ? QStringLiteral("BIGINT NOT NULL DEFAULT 0")
                           : QStringLiteral("INTEGER NOT NULL DEFAULT 0");
    case FieldType::date:
        return pg ? QStringLiteral("DATE") : QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

// Gives a value the form its column holds, for storing and for comparing in find. On SQLite a
// logical value becomes 1 or 0, matching the INTEGER column.
QVariant Database::to_sql(const Field& f, const QVariant& value) const {
    const QVariant v = normalised(f, value);
    switch (f.type) {
    case FieldType::text:
    case FieldType::memo: {
        // A null QString binds as NULL; text columns hold '' for no text.
        const QString s = v.toString();
        return s.isNull() ? QStringLiteral("") : s;
    }
    case FieldType::logical:
        if (settings_.engine == Engine::sqlite) {
            return v.toBool() ? 1 : 0;
        }
        return v.toBool();
    case FieldType::date: {
        const QDate d = v.toDate();
        if (!d.isValid()) {
            // A null variant of string type binds as NULL, so an invalid date is stored as no
            // date.
            return QVariant(QMetaType(QMetaType::QString));
        }
        // Year-month-day text sorts in date order in SQLite's TEXT column, and PostgreSQL reads
        // the same form as a DATE.
        return d.toString(Qt::ISODate);
    }
    default:
        return v;
    }
}

QVariant Database::from_sql(const Field& f, const QVariant& value) const {
    return normalised(f, value);
}

// Matches columns to fields by name, so the query may return them in any order. Columns the table
// does not know are skipped, and fields the query lacks keep the value the new Record gave them.
Record Database::record_from(const Table& table, const QSqlQuery& query) const {
    Record r(table);
    const QSqlRecord rec = query.record();
    for (int c = 0; c < rec.count(); ++c) {
        const int i = table.field_index(rec.fieldName(c));
        if (i >= 0) {
            r.at(static_cast<size_t>(i)) =
                from_sql(table.fields[static_cast<size_t>(i)], query.value(c));
        }
    }
    return r;
}

QString order_key(const Field& field, Engine engine, QStringView alias) {
    QString key =
        alias.isEmpty() ? quoted(field.name) : alias.toString() + u'.' + quoted(field.name);
    if (engine == Engine::postgresql) {
        // SQLite compares texts by their bytes and puts empty values first already;
        // PostgreSQL compares by the database's locale and puts them last.
        if (field.type == FieldType::text || field.type == FieldType::memo) {
            key += QStringLiteral(" COLLATE \"C\"");
        }
        key += QStringLiteral(" NULLS FIRST");
    }
    return key;
}

QString whole_record_order(const Table& table, Engine engine, QStringView alias,
                           QStringView except) {
    QStringList parts;
    for (const Field& f : table.fields) {
        if (f.name != except) {
            parts << order_key(f, engine, alias);
        }
    }
    return parts.join(u',');
}

namespace {
// The caller's order, then the whole record's, so that ties come back alike on both engines.
QString order_clause(const Table& t, const QString& order_by, Engine engine) {
    if (order_by.isEmpty()) {
        return QStringLiteral(" ORDER BY ") + whole_record_order(t, engine);
    }
    QStringList parts;
    for (QString part : order_by.split(u',')) {
        part = part.trimmed();
        bool desc = false;
        if (part.endsWith(QStringLiteral(" desc"), Qt::CaseInsensitive)) {
            desc = true;
            part.chop(5);
            part = part.trimmed();
        }
        if (!t.has_field(part)) {
            qFatal("order by unknown field %s.%s", qPrintable(t.name), qPrintable(part));
        }
        parts << quoted(part) + (desc ? QStringLiteral(" DESC") : QString());
    }
    return QStringLiteral(" ORDER BY ") + parts.join(u',') + u',' + whole_record_order(t, engine);
}
} // namespace

std::vector<Record> Database::select(const Table& table, const QString& where,
                                     const QVariantList& binds, const QString& order_by,
                                     std::source_location loc) {
    QString sql = QStringLiteral("SELECT ") + table.column_list() + QStringLiteral(" FROM ") +
                  quoted(table.name);
    if (!where.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + where;
    }
    if (!order_by.isEmpty()) {
        sql += order_clause(table, order_by, engine());
    }
    std::vector<Record> rows;
    auto q = exec(sql, binds, loc);
    if (!q) {
        return rows;
    }
    while (q->next()) {
        Record r(table);
        for (size_t i = 0; i < table.fields.size(); ++i) {
            r.at(i) = from_sql(table.fields[i], q->value(static_cast<int>(i)));
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

std::optional<Record> Database::select_first(const Table& table, const QString& where,
                                             const QVariantList& binds, const QString& order_by,
                                             std::source_location loc) {
    QString sql = QStringLiteral("SELECT ") + table.column_list() + QStringLiteral(" FROM ") +
                  quoted(table.name);
    if (!where.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + where;
    }
    sql += order_clause(table, order_by, engine()) + QStringLiteral(" LIMIT 1");
    auto q = exec(sql, binds, loc);
    if (!q || !q->next()) {
        return std::nullopt;
    }
    Record r(table);
    for (size_t i = 0; i < table.fields.size(); ++i) {
        r.at(i) = from_sql(table.fields[i], q->value(static_cast<int>(i)));
    }
    return r;
}

std::optional<Record> Database::find(const Table& table, QStringView field, const QVariant& value,
                                     std::source_location loc) {
    const Field* f = table.field(field);
    if (f == nullptr) {
        qFatal("find on unknown field %s.%s", qPrintable(table.name), qPrintable(field.toString()));
    }
    return select_first(table, quoted(f->name) + QStringLiteral(" = ?"), {to_sql(*f, value)},
                        f->name, loc);
}

// Failure gives -1, so it cannot be mistaken for a count of zero.
qint64 Database::count(const Table& table, const QString& where, const QVariantList& binds,
                       std::source_location loc) {
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + quoted(table.name);
    if (!where.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + where;
    }
    auto q = exec(sql, binds, loc);
    if (!q || !q->next()) {
        return -1;
    }
    return q->value(0).toLongLong();
}

// Every field of the record is written, so column defaults play no part here. Marks and values are
// built in one loop to keep their order equal.
bool Database::insert(const Record& record, std::source_location loc) {
    if (writer_) {
        return writer_->insert(record, loc);
    }
    const Table& t = record.table();
    QStringList marks;
    QVariantList binds;
    for (size_t i = 0; i < t.fields.size(); ++i) {
        marks << QStringLiteral("?");
        binds << to_sql(t.fields[i], record.at(i));
    }
    const QString sql = QStringLiteral("INSERT INTO ") + quoted(t.name) + u'(' + t.column_list() +
                        QStringLiteral(") VALUES (") + marks.join(u',') + u')';
    return exec(sql, binds, loc).has_value();
}

bool Database::update(const Table& table, const QVariantMap& changes, const QString& where,
                      const QVariantList& binds, std::source_location loc) {
    // A SET list without entries is not valid SQL, so no changes counts as success and nothing is
    // sent.
    if (changes.isEmpty()) {
        return true;
    }
    if (writer_) {
        return writer_->update(table, changes, where, binds, loc);
    }
    QStringList sets;
    QVariantList all;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const Field* f = table.field(it.key());
        if (f == nullptr) {
            qFatal("update of unknown field %s.%s", qPrintable(table.name), qPrintable(it.key()));
        }
        sets << quoted(f->name) + QStringLiteral(" = ?");
        all << to_sql(*f, it.value());
    }
    // Marks are filled from left to right, and SET stands before WHERE: with two changes and one
    // value in the condition, the order is change, change, condition. An empty where changes the
    // whole table.
    all << binds;
    QString sql =
        QStringLiteral("UPDATE ") + quoted(table.name) + QStringLiteral(" SET ") + sets.join(u',');
    if (!where.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + where;
    }
    return exec(sql, all, loc).has_value();
}

// Returns how many rows went, 0 when none matched and -1 on failure. An empty where deletes all
// rows.
int Database::remove(const Table& table, const QString& where, const QVariantList& binds,
                     std::source_location loc) {
    if (writer_) {
        return writer_->remove(table, where, binds, loc);
    }
    QString sql = QStringLiteral("DELETE FROM ") + quoted(table.name);
    if (!where.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + where;
    }
    auto q = exec(sql, binds, loc);
    return q ? q->numRowsAffected() : -1;
}

bool Database::begin_exclusive(std::source_location loc) {
    if (read_only_) {
        // Only on the writer's connection, whose writes stay the examiner's few.
        in_transaction_ = writer_ && writer_->begin(loc);
        if (!writer_) {
            ExaminerWriter::refuse(QStringLiteral("an exclusive transaction"), loc);
        }
        return in_transaction_;
    }
    const QString sql = settings_.engine == Engine::sqlite ? QStringLiteral("BEGIN IMMEDIATE")
                                                           : QStringLiteral("BEGIN");
    lost_in_transaction_ = false;
    if (!exec(sql, {}, loc)) {
        return false;
    }
    in_transaction_ = true;
    return true;
}

bool Database::commit(std::source_location loc) {
    if (read_only_ && writer_) {
        in_transaction_ = false;
        return writer_->commit(loc);
    }
    if (lost_in_transaction_ || !in_transaction_) {
        in_transaction_ = false;
        give_up_lost_transaction();
        return false;
    }
    // The transaction's id, asked for before COMMIT: when the answer to COMMIT is lost with
    // the connection, the server says afterwards whether it was committed, so that nothing is
    // applied twice (a drawn form number above all) and nothing is taken as saved that was not.
    qint64 xid = 0;
    if (settings_.engine == Engine::postgresql) {
        auto q = exec(QStringLiteral("SELECT txid_current()"), {}, loc);
        if (!q || !q->next()) {
            in_transaction_ = false;
            give_up_lost_transaction();
            return false;
        }
        xid = q->value(0).toLongLong();
    }
    const bool done = exec(QStringLiteral("COMMIT"), {}, loc).has_value();
    in_transaction_ = false;
    if (done || !lost_in_transaction_) {
        return done;
    }
    // Made or not, the server knows: a made one is done; otherwise the loss stays marked, for
    // the rollback that follows a false to see (and a whole retry to run again).
    if (!await_server(lost_reason_, QStringLiteral("COMMIT"), loc)) {
        return false;
    }
    if (committed(xid)) {
        lost_in_transaction_ = false;
        return true;
    }
    give_up_lost_transaction();
    return false;
}

void Database::give_up_lost_transaction() {
    // Inside exclusive_retried the loss is kept for it to run the whole transaction again.
    if (retry_whole_ || !std::exchange(lost_in_transaction_, false)) {
        return;
    }
    // Nothing to roll back: the server did so when the session went. The caller's
    // transaction is given up whole, and the user is told why.
    Failure f;
    f.kind = FailureKind::connection;
    f.message = QStringLiteral("the connection to the store's database was lost during a "
                               "transaction, so none of it was saved: ") +
                lost_reason_;
    f.command = QStringLiteral("ROLLBACK");
    report_failure(f);
}

bool Database::exclusive_retried(const std::function<bool()>& body, std::source_location loc) {
    for (;;) {
        if (!begin_exclusive(loc)) {
            return false;
        }
        retry_whole_ = true;
        busy_in_transaction_ = false;
        bool ok = true;
        if (settings_.engine == Engine::postgresql) {
            ok = exec(QStringLiteral("SET LOCAL idle_in_transaction_session_timeout = %1")
                          .arg(guard_idle_ms_),
                      {}, loc) &&
                 exec(QStringLiteral("SET LOCAL lock_timeout = %1").arg(guard_lock_ms_), {}, loc);
        }
        ok = ok && body();
        // The COMMIT too: a loss or a refused lock there runs the whole transaction again.
        ok = ok && commit(loc);
        retry_whole_ = false;
        if (ok) {
            return true;
        }
        if (std::exchange(lost_in_transaction_, false)) {
            // The connection went, and with it the whole transaction (or its COMMIT was
            // checked and found not to have been made): run all of it again once the server
            // is back.
            in_transaction_ = false;
            if (connection().isOpen() || await_server(lost_reason_, QStringLiteral("BEGIN"), loc)) {
                continue;
            }
            return false;
        }
        rollback();
        if (!busy_in_transaction_) {
            return false;
        }
        QThread::msleep(20);
    }
}

void Database::rollback() {
    in_transaction_ = false;
    if (read_only_ && writer_) {
        writer_->rollback();
        return;
    }
    if (lost_in_transaction_) {
        give_up_lost_transaction();
        return;
    }
    QSqlQuery q(connection());
    if (connection().isOpen()) {
        q.exec(QStringLiteral("ROLLBACK"));
    }
}

// Text to append to a SELECT so that its rows stay locked until the transaction ends. SQLite has
// no such clause and needs none after BEGIN IMMEDIATE, which already keeps other writers out.
QString Database::for_update() const {
    return settings_.engine == Engine::postgresql ? QStringLiteral(" FOR UPDATE") : QString();
}

// The name is looked up in lower case. On PostgreSQL only the current schema counts, so the search
// path must be set before this is asked. A query that fails also gives false.
bool Database::table_exists(const QString& name) {
    QSqlQuery q(connection());
    q.prepare(settings_.engine == Engine::sqlite
                  ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?")
                  : QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = "
                                   "current_schema() AND table_name = ?"));
    q.addBindValue(name.toLower());
    return q.exec() && q.next();
}

// Gives 0 when there is no schema_info table, -1 when the table is there but has no readable row,
// and otherwise the stored version. migrate refuses both 0 and -1.
int Database::stored_schema_version() {
    if (!table_exists(QStringLiteral("schema_info"))) {
        return 0;
    }
    QSqlQuery q(connection());
    if (!q.exec(QStringLiteral("SELECT version FROM schema_info")) || !q.next()) {
        return -1;
    }
    return q.value(0).toInt();
}

// Runs on the caller's query and so inside the caller's transaction, which must undo a partly made
// table. On failure the statement is left in failed, and q still holds its error for the message.
bool Database::create_table(const Table& t, QSqlQuery& q, QString* failed) {
    QStringList cols;
    for (const Field& f : t.fields) {
        cols << quoted(f.name) + u' ' + column_type(f);
    }
    const QString sql =
        QStringLiteral("CREATE TABLE ") + quoted(t.name) + u'(' + cols.join(u',') + u')';
    if (!q.exec(sql)) {
        *failed = sql;
        return false;
    }
    for (const Index& ix : t.indexes) {
        QStringList keys;
        for (const QString& k : ix.fields) {
            keys << quoted(k);
        }
        // Index names are shared by a whole schema, so the table name goes in front: index b of
        // table a is named a_b.
        const QString isql =
            QStringLiteral("CREATE INDEX ") + quoted(t.name + QStringLiteral("_") + ix.name) +
            QStringLiteral(" ON ") + quoted(t.name) + u'(' + keys.join(u',') + u')';
        if (!q.exec(isql)) {
            *failed = isql;
            return false;
        }
    }
    return true;
}

int Database::migrate(QString* error) {
    const int from = stored_schema_version();
    if (from <= 0) {
        *error = QStringLiteral("the database holds no schema version");
        return -1;
    }
    if (from > schema_version) {
        *error = QStringLiteral("the database has schema version %1, newer than this program's %2")
                     .arg(from)
                     .arg(schema_version);
        return -1;
    }
    int steps = 0;
    for (const Migration& m : migrations()) {
        if (m.version <= from) {
            continue;
        }
        QSqlDatabase db = connection();
        QSqlQuery q(db);
        // SQLite's BEGIN IMMEDIATE: no station writes half way through a step.
        const bool begun = settings_.engine == Engine::sqlite
                               ? q.exec(QStringLiteral("BEGIN IMMEDIATE"))
                               : q.exec(QStringLiteral("BEGIN"));
        if (!begun) {
            *error = q.lastError().text();
            return -1;
        }
        QString failed;
        // A step alters tables other sessions may keep open: it waits for them a while only.
        bool ok = settings_.engine == Engine::sqlite || q.exec(lock_wait_limit());
        for (const QString& name : m.new_tables) {
            ok = ok && create_table(table(name), q, &failed);
        }
        for (const NewField& nf : m.new_fields) {
            const Field* f = table(nf.table).field(nf.field);
            const QString sql = QStringLiteral("ALTER TABLE ") + quoted(nf.table) +
                                QStringLiteral(" ADD COLUMN ") + quoted(f->name) + u' ' +
                                column_type(*f);
            if (ok && !q.exec(sql)) {
                ok = false;
                failed = sql;
            }
        }
        if (m.statements != nullptr) {
            for (const QString& sql : m.statements(settings_.engine)) {
                if (ok && !q.exec(sql)) {
                    ok = false;
                    failed = sql;
                }
            }
        }
        if (ok && m.begins_sealing) {
            ok = record_sealing_start(q, QStringLiteral("migration %1").arg(m.version), &failed);
        }
        if (ok) {
            q.prepare(QStringLiteral("UPDATE schema_info SET version = ?"));
            q.addBindValue(m.version);
            ok = q.exec();
            failed = QStringLiteral("schema_info");
        }
        if (!ok || !q.exec(QStringLiteral("COMMIT"))) {
            const QSqlError e = q.lastError();
            *error =
                QStringLiteral("version %1: %2: %3").arg(m.version).arg(failed.left(80), e.text());
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            if (settings_.engine == Engine::postgresql && gave_up_waiting(e)) {
                LockScope scope;
                scope.schema = settings_.schema;
                *error =
                    QStringLiteral("version %1: ").arg(m.version) + lock_wait_refusal(db, scope);
            }
            return -1;
        }
        ++steps;
    }
    return steps;
}

QStringList wake_up_trigger_sql() {
    const QString channel = QString::fromLatin1(wake_up_channel);
    QStringList sql{
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION tavix_wake() RETURNS trigger LANGUAGE plpgsql AS $$ "
            "BEGIN PERFORM pg_notify('%1', TG_TABLE_SCHEMA); RETURN NULL; END $$")
            .arg(channel)};
    for (const char* table : {"tavix_machines", "tavix_control"}) {
        sql << QStringLiteral("CREATE TRIGGER tavix_wake AFTER INSERT OR UPDATE OR DELETE ON %1 "
                              "FOR EACH STATEMENT EXECUTE FUNCTION tavix_wake()")
                   .arg(quoted(QString::fromLatin1(table)));
    }
    return sql + ready_polled_trigger_sql(Engine::postgresql);
}

QString wake_up_drop_sql() {
    return QStringLiteral("DROP FUNCTION IF EXISTS tavix_wake() CASCADE; "
                          "DROP FUNCTION IF EXISTS tavix_ready_polled() CASCADE");
}

QStringList ready_polled_trigger_sql(Engine engine) {
    if (engine == Engine::sqlite) {
        return {QStringLiteral(
            "CREATE TRIGGER tavix_ready_polled AFTER UPDATE OF status, event ON tavix_machines "
            "FOR EACH ROW WHEN NEW.ready_polled <> 0 BEGIN "
            "UPDATE tavix_machines SET ready_polled = 0 WHERE rowid = NEW.rowid; END")};
    }
    return {QStringLiteral("CREATE OR REPLACE FUNCTION tavix_ready_polled() RETURNS trigger "
                           "LANGUAGE plpgsql AS $$ BEGIN NEW.ready_polled := false; "
                           "RETURN NEW; END $$"),
            QStringLiteral("CREATE TRIGGER tavix_ready_polled BEFORE UPDATE OF status, event ON "
                           "tavix_machines FOR EACH ROW EXECUTE FUNCTION tavix_ready_polled()")};
}

bool Database::record_sealing_start(QSqlQuery& q, const QString& how, QString* failed) {
    *failed = QStringLiteral("tavix_sealing");
    auto highest = [&](const QString& sql) -> std::optional<qint64> {
        if (!q.exec(sql)) {
            return std::nullopt;
        }
        return q.next() ? q.value(0).toLongLong() : 0;
    };
    // The counter may stand past the highest form (numbers skipped): a form numbered below it
    // was drawn before sealing began.
    const auto form =
        highest(QStringLiteral("SELECT COALESCE(MAX(tavix_num), 0) FROM tavix_forms"));
    const auto counter =
        highest(QStringLiteral("SELECT COALESCE(MAX(next4473), 1) - 1 FROM next4473"));
    const auto seal = highest(QStringLiteral("SELECT COALESCE(MAX(seal_id), 0) FROM tavix_seals"));
    if (!form || !counter || !seal) {
        return false;
    }
    const Table& t = table(u"tavix_sealing");
    const QDateTime now = QDateTime::currentDateTime();
    q.prepare(QStringLiteral("INSERT INTO ") + quoted(t.name) + u'(' + t.column_list() +
              QStringLiteral(") VALUES (?, ?, ?, ?, ?)"));
    q.addBindValue(to_sql(*t.field(u"began"), now.date()));
    q.addBindValue(now.time().toString(QStringLiteral("HH:mm:ss")));
    q.addBindValue(std::max<qint64>({*form, *counter, 0}));
    q.addBindValue(*seal);
    q.addBindValue(how);
    return q.exec();
}

bool Database::create_schema(QString* error) {
    QSqlDatabase db = connection();
    if (!db.transaction()) {
        if (error != nullptr) {
            *error = db.lastError().text();
        }
        return false;
    }
    QSqlQuery q(db);
    auto fail = [&](const QString& sql) {
        if (error != nullptr) {
            *error = QStringLiteral("%1: %2").arg(sql.left(80), q.lastError().text());
        }
        db.rollback();
        return false;
    };
    for (const Table& t : all_tables()) {
        QString failed;
        if (!create_table(t, q, &failed)) {
            return fail(failed);
        }
    }
    for (const QString& sql : settings_.engine == Engine::postgresql
                                  ? wake_up_trigger_sql()
                                  : ready_polled_trigger_sql(Engine::sqlite)) {
        if (!q.exec(sql)) {
            return fail(sql);
        }
    }
    QString failed;
    if (!record_sealing_start(q, QStringLiteral("new store"), &failed)) {
        return fail(failed);
    }
    q.prepare(QStringLiteral("INSERT INTO schema_info(version) VALUES (?)"));
    q.addBindValue(schema_version);
    if (!q.exec()) {
        return fail(QStringLiteral("schema_info"));
    }
    if (!db.commit()) {
        if (error != nullptr) {
            *error = db.lastError().text();
        }
        return false;
    }
    return true;
}

} // namespace store

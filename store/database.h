#pragma once
// The data folder's database: an SQLite file (the embedded default) or a PostgreSQL server named
// by the folder's connection file. Every value is bound; a busy or locked database is retried
// until granted and never reported; other failures go through the error hook.

#include "store/failure.h"
#include "store/record.h"
#include "store/table.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <vector>

namespace store {

enum class Engine { sqlite, postgresql };

// Where a data folder's database lives. Passwords never live here: libpq finds them in
// PGPASSWORD, PGPASSFILE, ~/.pgpass or a PGSERVICE entry.
struct ConnectionSettings {
    Engine engine = Engine::sqlite;
    QString sqlite_path; // sqlite: the database file
    QString host;        // postgresql: host name or socket folder
    int port = 5432;
    QString dbname;
    QString user;
    QString schema;        // optional: the PostgreSQL schema holding the tables
    QString examiner_user; // optional: the role the examiner station connects as
};

// Name of the connection file in a data folder that sends it to PostgreSQL.
inline constexpr const char* connection_file_name = "postgresql.conf.toml";
inline constexpr const char* sqlite_file_name = "store.db";

// Reads the data folder's connection settings: the connection file when present, else store.db.
// Returns nullopt with a reason when the connection file is unreadable.
std::optional<ConnectionSettings> connection_settings(const QString& data_dir, QString* error);
// Writes a connection file (used by `ffl init --postgres ...`).
bool write_connection_file(const QString& data_dir, const ConnectionSettings& settings,
                           QString* error);

// PostgreSQL: a statement-level trigger on the station registry and the control records
// notifies this channel, with the table's schema as payload, at every write's commit, so the
// stations wake at once whoever wrote (the store's FFL application included).
inline constexpr char wake_up_channel[] = "tavix_wake";
// The statements that make the function and the triggers (part of the schema), and the one
// that takes the function away again with the tables.
QStringList wake_up_trigger_sql();
QString wake_up_drop_sql();
// The trigger that clears `tavix_machines.ready_polled` whenever `status` or `event` is
// written, by anyone (PostgreSQL's is also among wake_up_trigger_sql(), which a restore runs).
QStringList ready_polled_trigger_sql(Engine engine);

// A quoted identifier for generated SQL (names come from the table descriptions only).
QString quoted(QStringView name);

// The order that makes "the first record" among records of equal keys one and the same record on
// both engines, whatever plan the server picks: every field of the table in field order (but
// `except`, the key the records share), texts compared byte by byte, empty values first. The
// store keeps no record numbers to go by. `alias` qualifies the names ("p" gives p."item").
QString whole_record_order(const Table& table, Engine engine, QStringView alias = {},
                           QStringView except = {});
// One field as a key of that order.
QString order_key(const Field& field, Engine engine, QStringView alias = {});

class ExaminerWriter;

// What the examiner station may write besides reading everything: its own registry row, the
// review tag of a firearm (and a details record holding only the item number), error log
// records and its own window preferences.
struct ExaminerRights {
    QString registry_machine;    // "ATF-" + the computer name
    QString preferences_machine; // the computer name as window preferences store it
};

class Database {
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the data folder's database; nullptr with a reason when it cannot be reached.
    static std::unique_ptr<Database> open(const QString& data_dir, QString* error);
    static std::unique_ptr<Database> open(const ConnectionSettings& settings, QString* error);
    // The examiner station's database: a read-only connection (SQLite `PRAGMA query_only`,
    // PostgreSQL read-only transactions, as `examiner_user` when the folder names one) whose
    // inserts, updates and deletes go to one small writer that accepts only `rights`; any other
    // write is refused through the error hook.
    static std::unique_ptr<Database> open_examiner(const QString& data_dir,
                                                   const ExaminerRights& rights, QString* error);
    bool read_only() const { return read_only_; }

    Engine engine() const { return settings_.engine; }
    const ConnectionSettings& settings() const { return settings_; }
    QSqlDatabase connection() const;

    // Runs one statement with its values bound. Busy/locked is retried; a lost connection is
    // made again (waiting for the server, 0.1 s doubling to 2 s between attempts) and the
    // statement run once more from its start, or inside a transaction the whole transaction
    // given up (exclusive_retried runs it again whole); another failure, or a server away for
    // longer than the outage limit, goes to the hook, whose Retry runs the statement (or waits
    // for the server) again. nullopt when it failed and was ignored.
    // The examiner's connection reads only; inside one of its transactions (begin_exclusive), a
    // plain SELECT and a SET LOCAL run on its writer's connection instead, where that
    // transaction is, so that it reads what it is about to write and its time limits apply to
    // it. Every other statement of such a transaction goes through insert/update/remove.
    std::optional<QSqlQuery> exec(const QString& sql, const QVariantList& binds = {},
                                  std::source_location where = std::source_location::current());

    // Records of a table. `where` is an SQL condition written in code with ? placeholders;
    // `order_by` a comma-separated list of field names of the table, ties then in
    // whole_record_order (select_first always orders so: its "first" is one record).
    std::vector<Record> select(const Table& table, const QString& where = {},
                               const QVariantList& binds = {}, const QString& order_by = {},
                               std::source_location loc = std::source_location::current());
    std::optional<Record> select_first(const Table& table, const QString& where,
                                       const QVariantList& binds, const QString& order_by = {},
                                       std::source_location loc = std::source_location::current());
    // Shorthand for a record whose field equals a value (first in that field's order).
    std::optional<Record> find(const Table& table, QStringView field, const QVariant& value,
                               std::source_location loc = std::source_location::current());
    qint64 count(const Table& table, const QString& where = {}, const QVariantList& binds = {},
                 std::source_location loc = std::source_location::current());

    bool insert(const Record& record, std::source_location loc = std::source_location::current());
    // Sets the named fields of the rows matching `where`; returns false when the statement failed.
    bool update(const Table& table, const QVariantMap& changes, const QString& where,
                const QVariantList& binds,
                std::source_location loc = std::source_location::current());
    // Deletes the matching rows (a delete is an SQL DELETE); returns rows deleted or -1.
    int remove(const Table& table, const QString& where, const QVariantList& binds,
               std::source_location loc = std::source_location::current());

    // One exclusive transaction: SQLite BEGIN IMMEDIATE; PostgreSQL BEGIN (lock rows with
    // SELECT ... FOR UPDATE inside). Waits until granted.
    bool begin_exclusive(std::source_location loc = std::source_location::current());
    bool commit(std::source_location loc = std::source_location::current());
    // Runs `body` inside one exclusive transaction that a stopped holder cannot keep for long:
    // on PostgreSQL the server ends this session's transaction once it sits idle for
    // `idle_ms` (a station stopped while drawing), and a wait for a lock longer than `lock_ms`
    // gives up quietly and the whole transaction runs again. SQLite cannot take a lock from a
    // stopped process: there the transaction is kept as short as the body.
    bool exclusive_retried(const std::function<bool()>& body,
                           std::source_location loc = std::source_location::current());
    void set_lock_guard(int idle_ms, int lock_ms) {
        guard_idle_ms_ = idle_ms;
        guard_lock_ms_ = lock_ms;
    }
    void rollback();
    bool in_transaction() const { return in_transaction_; }

    // How long the server may stay away before the wait goes to the error hook (whose Retry
    // waits again); the wait itself is told to the program through the outage hook.
    static constexpr int default_outage_limit_ms = 30000;
    void set_outage_limit(int ms) { outage_limit_ms_ = ms; }
    // Called after every reconnection, once the session is set up again (the wake-up renews
    // its subscription there). Returns an id for remove_reconnect_listener.
    int add_reconnect_listener(std::function<void()> listener);
    void remove_reconnect_listener(int id);
    // How many times the connection was made again.
    int reconnections() const { return reconnections_; }
    // "PostgreSQL at HOST:PORT database DB" or the SQLite file.
    QString server_name() const;
    // "FOR UPDATE" on PostgreSQL, nothing on SQLite (whose BEGIN IMMEDIATE already holds the lock).
    QString for_update() const;

    // Schema: every described table with its index orders, and the version record.
    bool create_schema(QString* error);
    bool table_exists(const QString& name);
    // Brings a folder of an older schema version to this one, step by step, each step in one
    // transaction. Returns the steps run (0 when already current); -1 with a reason.
    int migrate(QString* error);
    // The stored schema version; 0 when the folder has no schema, -1 when unreadable.
    int stored_schema_version();
    // Inside a schema step: records in `tavix_sealing` that sealing begins now, after the forms
    // and seals the store already holds. `how` says which step (a new store, a migration).
    bool record_sealing_start(QSqlQuery& query, const QString& how, QString* failed);

    // Conversions between a field's value and what the engine stores.
    QVariant to_sql(const Field& field, const QVariant& value) const;
    QVariant from_sql(const Field& field, const QVariant& value) const;
    Record record_from(const Table& table, const QSqlQuery& query) const;

private:
    explicit Database(ConnectionSettings settings, QString connection_name);
    QString column_type(const Field& field) const;
    // CREATE TABLE and its indexes; the failing statement when one fails.
    bool create_table(const Table& table, QSqlQuery& query, QString* failed);
    Failure failure_from(const QSqlQuery& query, const QString& sql,
                         std::source_location where) const;
    bool is_busy(const QSqlQuery& query) const;
    // The one place that knows a lost connection (PostgreSQL only; an SQLite file has none).
    bool connection_lost(const QSqlQuery& query) const;
    // Statements every new session runs first (search_path, the examiner's read-only mode).
    bool apply_session(QString* error);
    // Closes and opens the connection until the server answers or the outage limit passes.
    bool reconnect(const QString& reason, QString* last_reason);
    // Waits for the server, asking the hook each time the limit passes: true once connected
    // again, false when the user let the operation go.
    bool await_server(const QString& reason, const QString& sql, std::source_location where);
    // After a COMMIT whose answer was lost with the connection: whether it was committed.
    bool committed(qint64 xid);
    // Outside exclusive_retried: a transaction whose session was lost is over, and reported.
    void give_up_lost_transaction();

    ConnectionSettings settings_;
    QString connection_name_;
    bool in_transaction_ = false;
    bool read_only_ = false;
    bool retry_whole_ = false; // inside exclusive_retried: a busy statement ends the body
    bool busy_in_transaction_ = false;
    bool lost_in_transaction_ = false; // the session holding the transaction is gone
    QString lost_reason_;
    bool awaiting_ = false; // inside await_server
    QStringList session_sql_;
    int outage_limit_ms_ = default_outage_limit_ms;
    int reconnections_ = 0;
    int next_listener_ = 0;
    std::vector<std::pair<int, std::function<void()>>> reconnect_listeners_;
    int guard_idle_ms_ = 5000;
    int guard_lock_ms_ = 2000;
    std::unique_ptr<ExaminerWriter> writer_;
    // Another session of the store (the examiner's writer has its reader) that finds, when a
    // statement of this one gave up waiting for a lock, the sessions holding it: this one's own
    // transaction is aborted by then.
    const Database* lock_witness_ = nullptr;
    friend class ExaminerWriter;
};

} // namespace store

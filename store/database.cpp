#include "store/database.h"

#include "store/examiner_writer.h"

#include "store/safe_file.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <atomic>
#include <sstream>
#include <toml++/toml.h>

namespace store {
namespace {

std::atomic<int> connection_counter{0};

bool safe_schema_name(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return re.match(s).hasMatch();
}

} // namespace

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
    toml::table doc;
    try {
        doc = toml::parse_file(conn_path.toStdString());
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
        } else if (!settings.schema.isEmpty()) {
            if (!q.exec(QStringLiteral("SET search_path TO ") + quoted(settings.schema))) {
                if (error != nullptr) {
                    *error = q.lastError().text();
                }
                return nullptr;
            }
        }
    }
    return result;
}

QSqlDatabase Database::connection() const {
    return QSqlDatabase::database(connection_name_, false);
}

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
    f.message = e.text().trimmed();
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
    for (;;) {
        QSqlQuery q(connection());
        q.setForwardOnly(true);
        bool ok = false;
        if (binds.isEmpty()) {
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
        return f.width > 9 ? QStringLiteral("BIGINT NOT NULL DEFAULT 0")
                           : QStringLiteral("INTEGER NOT NULL DEFAULT 0");
    case FieldType::date:
        return pg ? QStringLiteral("DATE") : QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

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
            return QVariant(QMetaType(QMetaType::QString));
        }
        return d.toString(Qt::ISODate);
    }
    default:
        return v;
    }
}

QVariant Database::from_sql(const Field& f, const QVariant& value) const {
    return normalised(f, value);
}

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

namespace {
QString order_clause(const Table& t, const QString& order_by) {
    if (order_by.isEmpty()) {
        return {};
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
    return QStringLiteral(" ORDER BY ") + parts.join(u',');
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
    sql += order_clause(table, order_by);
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
    sql += order_clause(table, order_by) + QStringLiteral(" LIMIT 1");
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
    return select_first(table, quoted(f->name) + QStringLiteral(" = ?"), {to_sql(*f, value)}, {},
                        loc);
}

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
    all << binds;
    QString sql =
        QStringLiteral("UPDATE ") + quoted(table.name) + QStringLiteral(" SET ") + sets.join(u',');
    if (!where.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + where;
    }
    return exec(sql, all, loc).has_value();
}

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
    if (!exec(sql, {}, loc)) {
        return false;
    }
    in_transaction_ = true;
    return true;
}

bool Database::commit(std::source_location loc) {
    in_transaction_ = false;
    if (read_only_ && writer_) {
        return writer_->commit(loc);
    }
    return exec(QStringLiteral("COMMIT"), {}, loc).has_value();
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
        retry_whole_ = false;
        if (ok && commit(loc)) {
            return true;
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
    QSqlQuery q(connection());
    q.exec(QStringLiteral("ROLLBACK"));
}

QString Database::for_update() const {
    return settings_.engine == Engine::postgresql ? QStringLiteral(" FOR UPDATE") : QString();
}

bool Database::table_exists(const QString& name) {
    QSqlQuery q(connection());
    q.prepare(settings_.engine == Engine::sqlite
                  ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?")
                  : QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = "
                                   "current_schema() AND table_name = ?"));
    q.addBindValue(name.toLower());
    return q.exec() && q.next();
}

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
        bool ok = true;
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
        if (ok) {
            q.prepare(QStringLiteral("UPDATE schema_info SET version = ?"));
            q.addBindValue(m.version);
            ok = q.exec();
            failed = QStringLiteral("schema_info");
        }
        if (!ok || !q.exec(QStringLiteral("COMMIT"))) {
            *error = QStringLiteral("version %1: %2: %3")
                         .arg(m.version)
                         .arg(failed.left(80), q.lastError().text());
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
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

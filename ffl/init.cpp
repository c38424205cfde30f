#include "ffl/init.h"

#include "ffl/data_dir.h"
#include "ffl/demo_store.h"
#include "ffl/lookup_data.h"
#include "ffl/options.h"
#include "ffl/settings_files.h"
#include "store/lock_wait.h"
#include "store/open.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <sys/stat.h>

namespace ffl {
namespace {

constexpr const char* command = "init";

const char* const sub_folders[] = {"photos/tavix/signatures", "photos/signatures", "tavix"};

// Either file is enough: a folder with its own SQLite database has the first, and one whose tables
// are on a server has the second.
bool is_data_folder(const QDir& dir) {
    return dir.exists(QString::fromLatin1(store::sqlite_file_name)) ||
           dir.exists(QString::fromLatin1(store::connection_file_name));
}

// Refuses a target that is not ours to replace: a data folder needs --force, and any other
// folder with something in it is never replaced.
bool target_allowed(const InitRequest& r, QString* error) {
    const QFileInfo info(r.data_dir);
    if (!info.exists()) {
        return true;
    }
    if (!info.isDir()) {
        *error = QStringLiteral("%1 exists and is not a folder").arg(r.data_dir);
        return false;
    }
    const QDir dir(r.data_dir);
    // Hidden and system entries count as content, so a folder holding nothing but a dot file is
    // not taken for empty.
    if (dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        return true;
    }
    // This test comes before the one for force, so force cannot replace a folder that does not
    // look like a data folder.
    if (!is_data_folder(dir)) {
        *error = QStringLiteral("%1 is not empty and is not a data folder; choose another folder")
                     .arg(r.data_dir);
        return false;
    }
    if (!r.force) {
        *error =
            QStringLiteral("%1 already holds a data folder (--force replaces it)").arg(r.data_dir);
        return false;
    }
    return true;
}

// What was made on a PostgreSQL server, so that a failed init can take it away again.
class ServerTables {
public:
    // Holds a reference to the database and uses its connection in the destructor, so it has to be
    // destroyed before the database is closed.
    explicit ServerTables(store::Database& db) : db_(db) {}
    ~ServerTables() {
        // Runs on every path that did not reach keep(). Tables go first because DROP SCHEMA
        // without CASCADE refuses a schema that still holds something; that also spares a schema
        // in which something else has been put meanwhile.
        if (!keep_) {
            if (owns_tables_) {
                drop_tables();
            }
            if (created_schema_) {
                QSqlQuery q(db_.connection());
                q.exec(QStringLiteral("DROP SCHEMA ") + store::quoted(db_.settings().schema));
            }
        }
    }
    // Makes the server ready for new tables: creates the schema if it is missing, then refuses or
    // drops tables already there. The flags are set as each step succeeds, so a failure halfway
    // undoes just what was done.
    bool prepare(bool force, QString* error) {
        const QString schema = db_.settings().schema;
        if (!schema.isEmpty()) {
            QSqlQuery q(db_.connection());
            q.prepare(
                QStringLiteral("SELECT 1 FROM information_schema.schemata WHERE schema_name = ?"));
            q.addBindValue(schema);
            if (!q.exec()) {
                *error = q.lastError().text();
                return false;
            }
            if (!q.next()) {
                // A name cannot be a bound value in this statement, so it is quoted into the text,
                // unlike in the query above.
                if (!q.exec(QStringLiteral("CREATE SCHEMA ") + store::quoted(schema))) {
                    *error = QStringLiteral("cannot create schema %1: %2")
                                 .arg(schema, q.lastError().text());
                    return false;
                }
                // Set only when the schema was made here; one that existed before is left standing
                // if the init fails.
                created_schema_ = true;
            }
        }
        bool any = false;
        for (const store::Table& t : store::all_tables()) {
            // One table of the set is enough to count as occupied, so leftovers of a partial set
            // also need force.
            any = any || db_.table_exists(t.name);
        }
        if (any && !force) {
            *error =
                QStringLiteral("PostgreSQL %1 already holds the store's tables (--force "
                               "replaces them)")
                    .arg(schema.isEmpty() ? QStringLiteral("database %1").arg(db_.settings().dbname)
                                          : QStringLiteral("schema %1").arg(schema));
            return false;
        }
        if (any && !drop_tables()) {
            *error = QStringLiteral("cannot drop the old tables: ") + last_error_;
            return false;
        }
        // Set only once no old tables remain. If it were set earlier, a refusal for lack of force
        // would make the destructor drop the very tables it had refused to replace.
        owns_tables_ = true;
        return true;
    }
    void keep() { keep_ = true; }

private:
    // One transaction: the old tables go all together or not at all. A session that keeps one
    // of them open (an examiner's, anyone's) holds the drop up a while, then is named.
    bool drop_tables() {
        QSqlQuery q(db_.connection());
        bool ok = q.exec(QStringLiteral("BEGIN")) && q.exec(store::lock_wait_limit());
        for (const store::Table& t : store::all_tables()) {
            ok = ok && q.exec(QStringLiteral("DROP TABLE IF EXISTS ") + store::quoted(t.name) +
                              QStringLiteral(" CASCADE"));
        }
        ok = ok && q.exec(store::wake_up_drop_sql());
        ok = ok && q.exec(QStringLiteral("COMMIT"));
        if (!ok) {
            const QSqlError e = q.lastError();
            last_error_ = store::one_line(e.text());
            QSqlQuery(db_.connection()).exec(QStringLiteral("ROLLBACK"));
            if (store::gave_up_waiting(e)) {
                store::LockScope scope;
                scope.schema = db_.settings().schema;
                last_error_ = store::lock_wait_refusal(db_.connection(), scope);
            }
        }
        return ok;
    }

    store::Database& db_;
    bool keep_ = false;
    bool created_schema_ = false;
    bool owns_tables_ = false; // from here on the tables are this init's to take away
    QString last_error_;
};

// Fills the new folder's database (tables, lookup data, demo records), then runs `finish`,
// which puts the folder in place; what was made on a server stays only when both succeed.
bool fill_database(const InitRequest& r, const QString& folder, QTextStream& log,
                   const std::function<bool()>& finish, QString* error) {
    std::unique_ptr<store::Database> db;
    if (r.postgres) {
        db = store::Database::open(*r.postgres, error);
    } else {
        // An empty file is a valid empty SQLite database. It is created and closed here first, so
        // that a folder that cannot be written to is reported with the file's name and the
        // system's reason.
        QFile f(QDir(folder).filePath(QString::fromLatin1(store::sqlite_file_name)));
        if (!f.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("cannot create %1: %2").arg(f.fileName(), f.errorString());
            return false;
        }
        f.close();
        db = store::Database::open(folder, error);
    }
    if (!db) {
        return false;
    }
    // Declared after db and so destroyed before it, which leaves the connection open while the
    // guard cleans up. It stays empty for SQLite, whose file disappears with the temporary folder.
    // From prepare onward, each return of false triggers the cleanup.
    std::optional<ServerTables> server;
    if (r.postgres) {
        server.emplace(*db);
        if (!server->prepare(r.force, error)) {
            return false;
        }
    }
    // The tables must exist before the lookup data is loaded, and the demo records are written
    // after both.
    if (!db->create_schema(error)) {
        return false;
    }
    log << "  " << store::all_tables().size() << " tables, schema version " << store::schema_version
        << "\n";
    if (!load_lookup_data(*db, r.lookup_dir, log, error)) {
        return false;
    }
    if (r.demo && !seed_demo_store(*db, folder, log)) {
        *error = QStringLiteral("the demo records could not be written");
        return false;
    }
    // The connection has to be closed before finish renames the folder that contains the database
    // file. On a server the tables live outside the folder, so there the connection stays open,
    // ready for the cleanup if the rename fails.
    if (!server) {
        db.reset(); // SQLite folds its journal back into store.db on the last close
        return finish();
    }
    if (!finish()) {
        return false;
    }
    // Reached only after the folder is in place, so the tables are not left behind without a
    // folder that points to them.
    server->keep();
    return true;
}

// Puts the finished folder in place of the target, keeping the old one until the swap is done.
bool move_into_place(QTemporaryDir& built, const QString& target, QString* error) {
    QString old;
    if (QFileInfo::exists(target)) {
        // Used just to find a free name next to the target. The empty folder is removed again at
        // once so that the rename below can use its path, and the final rename stays on one file
        // system.
        QTemporaryDir aside(target + QStringLiteral(".old-XXXXXX"));
        if (!aside.isValid() || !QDir().rmdir(aside.path())) {
            *error = QStringLiteral("cannot move the old %1 aside").arg(target);
            return false;
        }
        // The path is about to hold the old data folder; with automatic removal still on, leaving
        // this block would delete it.
        aside.setAutoRemove(false);
        old = aside.path();
        if (!QDir().rename(target, old)) {
            *error = QStringLiteral("cannot move the old %1 aside").arg(target);
            return false;
        }
    }
    if (!QDir().rename(built.path(), target)) {
        *error = QStringLiteral("cannot rename %1 to %2").arg(built.path(), target);
        // Puts the old folder back under its own name, so a failed swap leaves the user with what
        // they had.
        if (!old.isEmpty()) {
            QDir().rename(old, target);
        }
        return false;
    }
    // The built folder now lives at the target, so the temporary object must no longer treat it as
    // its own to delete.
    built.setAutoRemove(false);
    if (!old.isEmpty()) {
        // The old folder is deleted only now that the new one stands in its place. The result is
        // not tested, so a file that cannot be deleted does not turn a finished init into a
        // failure.
        QDir(old).removeRecursively();
    }
    return true;
}

} // namespace

// Puts a scheme in front of the text and lets QUrl take it apart, then checks the parts. For
// db:5432/shop?schema=main the host is db, the port 5432, the database shop and the schema main.
std::optional<store::ConnectionSettings> parse_postgres(const QString& text, QString* error) {
    // One leading character plus up to 62 more gives 63, the longest identifier PostgreSQL keeps
    // by default.
    static const QRegularExpression plain_name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    const QUrl url(QStringLiteral("postgresql://") + text, QUrl::StrictMode);
    // The path starts with a slash, which mid(1) removes: /shop becomes shop. A slash still left
    // means more than one path part, which is refused below.
    const QString dbname = url.path().mid(1);
    if (!url.isValid() || url.host().isEmpty() || dbname.isEmpty() || dbname.contains(u'/')) {
        *error =
            QStringLiteral("--postgres takes HOST:PORT/DBNAME[?user=U&schema=S], not %1").arg(text);
        return std::nullopt;
    }
    if (!url.password().isEmpty()) {
        *error = QStringLiteral("a password does not belong on the command line or in the data "
                                "folder; use ~/.pgpass, PGPASSFILE, PGSERVICE or PGPASSWORD");
        return std::nullopt;
    }
    // No silent default: a store with a server on another port would be sent to the wrong one.
    if (url.port() < 1) {
        *error = QStringLiteral("--postgres needs the server's port: HOST:PORT/DBNAME, not %1")
                     .arg(text);
        return std::nullopt;
    }
    store::ConnectionSettings s;
    s.engine = store::Engine::postgresql;
    s.host = url.host();
    s.port = url.port();
    s.dbname = dbname;
    // A user may also stand before the host, as in U@HOST. A user parameter in the query is read
    // later and replaces it.
    s.user = url.userName();
    // Names and values are percent-decoded before they are compared, so an encoded spelling of
    // password is refused as well. Unknown names are errors, so a misspelt schema cannot send the
    // tables to the default place unnoticed.
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (key == u"user") {
            s.user = value;
        } else if (key == u"schema") {
            s.schema = value;
        } else if (key == u"password") {
            *error =
                QStringLiteral("a password does not belong on the command line or in the "
                               "data folder; use ~/.pgpass, PGPASSFILE, PGSERVICE or PGPASSWORD");
            return std::nullopt;
        } else {
            *error = QStringLiteral("--postgres: unknown parameter %1 (user and schema are known)")
                         .arg(key);
            return std::nullopt;
        }
    }
    if (!s.schema.isEmpty() && !plain_name.match(s.schema).hasMatch()) {
        *error = QStringLiteral("--postgres: schema must be a plain name (letters, digits, _)");
        return std::nullopt;
    }
    return s;
}

// Nothing is created until the target and its parent have passed their checks. From then on a
// plain return is enough on failure, because the temporary folder's destructor deletes whatever
// was built. The parent folder must already exist; it is not created.
bool init_data_folder(const InitRequest& r, QTextStream& log, QString* error) {
    if (!target_allowed(r, error)) {
        return false;
    }
    const QFileInfo target(r.data_dir);
    const QString parent = target.absolutePath();
    if (!QFileInfo(parent).isDir()) {
        *error = QStringLiteral("%1 does not exist or is not a folder").arg(parent);
        return false;
    }
    // Built beside the target so that the final rename stays on one file system.
    QTemporaryDir built(
        QDir(parent).filePath(u'.' + target.fileName() + QStringLiteral(".init-XXXXXX")));
    if (!built.isValid()) {
        *error =
            QStringLiteral("cannot create a folder in %1: %2").arg(parent, built.errorString());
        return false;
    }
    const QDir folder(built.path());
    // A temporary folder is private; the data folder gets the permissions of any new folder.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(folder.path()).constData(), 0777 & ~mask);
    // mkpath also makes the folders in between, so the photos folder needs no entry of its own.
    for (const char* sub : sub_folders) {
        if (!folder.mkpath(QString::fromLatin1(sub))) {
            *error =
                QStringLiteral("cannot create %1").arg(folder.filePath(QString::fromLatin1(sub)));
            return false;
        }
    }
    if (!write_default_settings(folder.path(), error)) {
        return false;
    }
    // Written into the folder before the move, so the finished folder already says where its
    // tables are. Without a server no such file exists and the SQLite database marks the folder
    // instead.
    if (r.postgres && !store::write_connection_file(folder.path(), *r.postgres, error)) {
        return false;
    }
    // The swap is passed in as a function so that it runs inside fill_database, while the server
    // guard still exists and can undo the tables if the rename fails. The captured references stay
    // valid because it is called before this function returns.
    return fill_database(
        r, folder.path(), log, [&] { return move_into_place(built, r.data_dir, error); }, error);
}

int cmd_init(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString error;
    auto o =
        parse_command_options(args, {QStringLiteral("--data"), QStringLiteral("--postgres")},
                              {QStringLiteral("--demo"), QStringLiteral("--force")}, command, err);
    if (!o) {
        return 1;
    }
    InitRequest r;
    r.data_dir = o->data_folder();
    r.demo = o->has(QStringLiteral("--demo"));
    r.force = o->has(QStringLiteral("--force"));
    // This is where the lookup data files were found, not the data folder being made. It is looked
    // up before any work, so missing files are reported, with the places searched, before a folder
    // is touched.
    r.lookup_dir = data_dir();
    if (r.lookup_dir.isEmpty()) {
        return fail(err, command,
                    QStringLiteral("the lookup data files were not found in %1")
                        .arg(data_dir_candidates(QCoreApplication::applicationDirPath())
                                 .join(QStringLiteral(", "))));
    }
    if (o->values.contains(QStringLiteral("--postgres"))) {
        r.postgres = parse_postgres(o->value(QStringLiteral("--postgres")), &error);
        // An empty optional means SQLite further on, so a rejected text has to stop here;
        // otherwise the command would quietly build a local database instead of using the server.
        if (!r.postgres) {
            return fail(err, command, error);
        }
    }
    QElapsedTimer timer;
    timer.start();
    // The output stream doubles as the progress log, so the steps appear ahead of the closing line
    // with the elapsed time.
    if (!init_data_folder(r, out, &error)) {
        return fail(err, command, error);
    }
    out << "created " << r.data_dir << " in " << timer.elapsed() << " ms\n";
    return 0;
}

} // namespace ffl

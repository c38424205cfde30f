#include "ffl/backup.h"

#include "ffl/init.h"
#include "ffl/options.h"
#include "ffl/progress.h"
#include "ffl/tar_archive.h"
#include "store/lock_wait.h"
#include "store/open.h"
#include "store/safe_file.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <toml++/toml.h>
#include <unistd.h>

namespace ffl {
namespace {

// Stored in the description and compared for equality on reading, so raising it makes the program
// refuse archives written with the earlier number.
constexpr int backup_format = 1;
// 4 << 20 is 4194304 bytes. These two entries are collected in memory, so their size is limited
// before their data is read.
constexpr qint64 small_entry_limit = 4 << 20; // the description and the manifest

// The folders of pictures and PDFs that belong to the store's records.
const char* const archived_trees[] = {"photos", "tavix"};

// These words are stored in archives and compared by parse_description; changing one here alone
// would make new archives unreadable.
QString engine_word(store::Engine e) {
    return e == store::Engine::sqlite ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
}

// fsync needs an open descriptor, and a folder can be opened for reading only. Syncing a folder is
// what makes a rename inside it last through a power failure.
bool sync_path(const QString& path, bool directory) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), directory ? O_RDONLY | O_DIRECTORY : O_RDONLY);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Runs a PostgreSQL client program; its own message is the reason when it fails.
bool run_tool(const QString& program, const QStringList& args, QString* error,
              QByteArray* output = nullptr) {
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The PostgreSQL client library reads this variable. It is set only when absent, so a user's
    // own value wins; otherwise an attempt to connect to a silent server ends after 5 seconds.
    if (!env.contains(QStringLiteral("PGCONNECT_TIMEOUT"))) {
        env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("5"));
    }
    p.setProcessEnvironment(env);
    p.start();
    if (!p.waitForStarted()) {
        *error = QStringLiteral("%1 could not be started (is the PostgreSQL client installed?)")
                     .arg(program);
        return false;
    }
    // Nothing is sent to the program. With its input closed, a read from it meets the end at once
    // instead of waiting.
    p.closeWriteChannel();
    QByteArray out;
    // Output is collected every 200 ms while the program runs. waitForFinished also returns false
    // for a process that has already ended, so the state is asked as well; without that test the
    // loop might not end.
    while (!p.waitForFinished(200)) {
        out += p.readAllStandardOutput();
        if (p.state() == QProcess::NotRunning) {
            break;
        }
    }
    // Picks up what was written between the last read in the loop and the program's end.
    out += p.readAllStandardOutput();
    // After a crash the exit code has no meaning, so the exit status is tested along with it.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString why = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        *error = QStringLiteral("%1 failed: %2")
                     .arg(program, why.isEmpty() ? QStringLiteral("exit code %1").arg(p.exitCode())
                                                 : store::one_line(why));
        return false;
    }
    if (output != nullptr) {
        *output = out;
    }
    return true;
}

// --no-password turns a missing password into an error instead of a prompt; a needed one has to
// reach the client by its own means, such as its environment or password file. Without a user name
// the client's own default applies.
QStringList connection_args(const store::ConnectionSettings& s) {
    QStringList a{
        QStringLiteral("--no-password"), QStringLiteral("-h"), s.host,  QStringLiteral("-p"),
        QString::number(s.port),         QStringLiteral("-d"), s.dbname};
    if (!s.user.isEmpty()) {
        a << QStringLiteral("-U") << s.user;
    }
    return a;
}

// The schema the folder's tables are in: the named one, else the server's current schema.
QString pg_schema_of(store::Database& db) {
    if (!db.settings().schema.isEmpty()) {
        return db.settings().schema;
    }
    auto q = db.exec(QStringLiteral("SELECT current_schema()"));
    // A failed query and an answer without a row both fall back to PostgreSQL's usual schema,
    // public.
    return q && q->next() ? q->value(0).toString() : QStringLiteral("public");
}

// `pg_schema` is filled in for PostgreSQL only. The SQLite branch leaves it untouched and returns
// from inside its loop.
bool copy_database(store::Database& db, const QString& to, QString* pg_schema, QString* error) {
    if (db.engine() == store::Engine::sqlite) {
        // A read transaction of its own: a consistent copy while the stations go on writing.
        QSqlQuery q(db.connection());
        if (!q.prepare(QStringLiteral("VACUUM INTO ?"))) {
            *error = store::one_line(q.lastError().text());
            return false;
        }
        q.addBindValue(to);
        // Attempts 0 to 249 may be repeated after a pause of 20 ms, which makes about 5 seconds of
        // pauses; a failure of attempt 250 is final.
        for (int attempt = 0;; ++attempt) {
            if (q.exec()) {
                return true;
            }
            // Busy only while a writer checkpoints; anything else is a real failure.
            if (attempt >= 250 || !q.lastError().text().contains(u"locked")) {
                *error =
                    QStringLiteral("VACUUM INTO failed: ") + store::one_line(q.lastError().text());
                return false;
            }
            // VACUUM INTO does not write over a file that already has content, so whatever a
            // failed attempt left is removed before the next one.
            QFile::remove(to);
            ::usleep(20000);
        }
    }
    *pg_schema = pg_schema_of(db);
    QStringList args = connection_args(db.settings());
    args << QStringLiteral("--format=custom") << QStringLiteral("--file") << to;
    // Exactly the store's tables, however else the schema is used.
    for (const store::Table& t : store::all_tables()) {
        // Schema and table are quoted one by one; quoted together, the dot would become part of a
        // single name.
        args << QStringLiteral("--table")
             << store::quoted(*pg_schema) + u'.' + store::quoted(t.name);
    }
    return run_tool(QStringLiteral("pg_dump"), args, error);
}

// The settings files, the connection file and every file of the picture and PDF folders, as
// paths relative to the data folder, in a fixed order.
QStringList folder_files(const QString& data_dir) {
    QStringList files;
    const QDir root(data_dir);
    for (const QFileInfo& f :
         root.entryInfoList({QStringLiteral("*.mem")}, QDir::Files, QDir::Name)) {
        files << f.fileName();
    }
    // Listed only when it is there, since write_archive fails on a name it cannot read.
    if (root.exists(QString::fromLatin1(store::connection_file_name))) {
        files << QString::fromLatin1(store::connection_file_name);
    }
    for (const char* tree : archived_trees) {
        QStringList under;
        // The iterator promises no order, so each tree is gathered separately and sorted. A tree
        // that does not exist adds nothing.
        QDirIterator it(root.filePath(QString::fromLatin1(tree)), QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            under << root.relativeFilePath(it.next());
        }
        std::sort(under.begin(), under.end());
        files << under;
    }
    return files;
}

// The permission bits of a file or folder; for a folder the set-group and sticky bits too.
int mode_of(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return -1;
    }
    return static_cast<int>(st.st_mode & (S_ISDIR(st.st_mode) ? 03777 : 0777));
}

// The data folder and every archived folder under it, by relative path ("." for the folder).
QMap<QString, int> folder_modes(const QString& data_dir) {
    QMap<QString, int> modes;
    const QDir root(data_dir);
    modes.insert(QStringLiteral("."), mode_of(data_dir));
    for (const char* tree : archived_trees) {
        const QString top = root.filePath(QString::fromLatin1(tree));
        if (!QFileInfo(top).isDir()) {
            continue;
        }
        modes.insert(QString::fromLatin1(tree), mode_of(top));
        QDirIterator it(top, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString dir = it.next();
            modes.insert(root.relativeFilePath(dir), mode_of(dir));
        }
    }
    modes.removeIf([](const auto& entry) { return entry.value() < 0; });
    return modes;
}

QByteArray description(const BackupInfo& info, const QString& data_dir) {
    toml::table doc;
    doc.insert("format", int64_t{backup_format});
    doc.insert("created", info.created.toStdString());
    doc.insert("engine", engine_word(info.engine).toStdString());
    doc.insert("schema_version", int64_t{info.schema_version});
    if (info.engine == store::Engine::postgresql) {
        doc.insert("pg_schema", info.pg_schema.toStdString());
    }
    doc.insert("source", data_dir.toStdString());
    toml::table modes;
    for (auto it = info.folder_modes.cbegin(); it != info.folder_modes.cend(); ++it) {
        modes.insert(it.key().toStdString(), int64_t{it.value()});
    }
    doc.insert("folder_modes", std::move(modes));
    std::ostringstream out;
    out << "# A backup of a data folder, made by ffl backup; manifest.sha256 holds the SHA-256 of\n"
           "# every other file of this archive.\n"
        << doc << "\n";
    return QByteArray::fromStdString(out.str());
}

bool parse_description(const QByteArray& text, BackupInfo* info, QString* error) {
    toml::table doc;
    try {
        doc = toml::parse(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    } catch (const toml::parse_error& e) {
        *error = QStringLiteral("%1 cannot be read: line %2")
                     .arg(QString::fromLatin1(backup_description_name))
                     .arg(e.source().begin.line);
        return false;
    }
    if (doc["format"].value_or(int64_t{0}) != backup_format) {
        *error = QStringLiteral("not a backup of a format this program knows");
        return false;
    }
    const std::string engine = doc["engine"].value_or(std::string());
    if (engine == "sqlite") {
        info->engine = store::Engine::sqlite;
    } else if (engine == "postgresql") {
        info->engine = store::Engine::postgresql;
    } else {
        *error = QStringLiteral("the backup names no database engine");
        return false;
    }
    info->schema_version = static_cast<int>(doc["schema_version"].value_or(int64_t{0}));
    info->pg_schema = QString::fromStdString(doc["pg_schema"].value_or(std::string()));
    info->created = QString::fromStdString(doc["created"].value_or(std::string()));
    info->source = QString::fromStdString(doc["source"].value_or(std::string()));
    info->folder_modes.clear();
    if (const toml::table* modes = doc["folder_modes"].as_table()) {
        for (const auto& [key, node] : *modes) {
            const QString dir =
                QString::fromUtf8(key.str().data(), static_cast<qsizetype>(key.str().size()));
            const std::optional<int64_t> mode = node.value<int64_t>();
            // Only a folder inside the new one, and permission bits only.
            if (mode && *mode >= 0 && (dir == u"." || tar::safe_relative_path(dir))) {
                info->folder_modes.insert(dir, static_cast<int>(*mode & 03777));
            }
        }
    }
    return true;
}

// The description of an archive, read from its first entry alone.
bool read_description(const QString& archive, BackupInfo* info, QString* error) {
    if (tar::first_entry_name(archive) != QLatin1String(backup_description_name)) {
        *error = QStringLiteral("not a backup of ours");
        return false;
    }
    QByteArray text;
    bool whole = false;
    tar::Visitor v;
    v.begin = [&](const tar::Entry& e, QString* why) {
        if (e.size > small_entry_limit) {
            *why = QStringLiteral("%1 is too large").arg(e.name);
            return false;
        }
        return true;
    };
    v.piece = [&](const QByteArray& piece, QString*) {
        text += piece;
        return true;
    };
    // Stops after the first entry: the rest is not needed.
    v.end = [&](const tar::Entry&, const QString&, QString*) {
        whole = true;
        return false;
    };
    tar::read(archive, v, error);
    return whole && parse_description(text, info, error);
}

// "HASH  NAME" lines, as sha256sum writes them.
std::optional<QMap<QString, QString>> parse_manifest(const QByteArray& text) {
    QMap<QString, QString> sums;
    for (const QByteArray& raw : text.split('\n')) {
        // The text ends with a line break, so the split yields an empty last part, which is no
        // entry.
        if (raw.isEmpty()) {
            continue;
        }
        const QString line = QString::fromUtf8(raw);
        // 64 digits of hash, two blanks and at least one character of name make 67; the blanks
        // stand at positions 64 and 65, so the name begins at 66.
        if (line.size() < 67 || line.mid(64, 2) != u"  ") {
            return std::nullopt;
        }
        const QString sum = line.left(64);
        // Capital digits are refused because the sums are later compared as text, where "AB" and
        // "ab" would differ.
        for (const QChar c : sum) {
            if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) {
                return std::nullopt;
            }
        }
        const QString name = line.mid(66);
        // With two lines for one name it would be open which sum counts.
        if (sums.contains(name)) {
            return std::nullopt;
        }
        sums.insert(name, sum);
    }
    return sums;
}

// What one pass over an archive found; `extract` (name -> path) names the entries written out.
struct Scan {
    QByteArray description;
    QByteArray manifest;
    QMap<QString, QString> sums; // every entry but the manifest
    // Entry names in the order met: used to find repeated names and to tell which entry came first
    // and which last.
    QStringList order;
    qint64 bytes = 0;
};

bool scan_archive(const QString& archive, Scan* scan,
                  const std::function<QString(const QString& name)>& extract_to, QString* error) {
    const QString description_name = QString::fromLatin1(backup_description_name);
    const QString manifest_name = QString::fromLatin1(backup_manifest_name);
    QByteArray* small = nullptr;
    std::unique_ptr<QFile> sink;
    tar::Visitor v;
    v.begin = [&](const tar::Entry& e, QString* why) {
        if (scan->order.isEmpty() && e.name != description_name) {
            *why = QStringLiteral("not a backup of ours (it does not begin with %1)")
                       .arg(description_name);
            return false;
        }
        if (scan->order.contains(e.name)) {
            *why = QStringLiteral("%1 is in the archive twice").arg(e.name);
            return false;
        }
        if (scan->order.contains(manifest_name)) {
            *why = QStringLiteral("%1 follows the manifest").arg(e.name);
            return false;
        }
        scan->order << e.name;
        small = e.name == description_name ? &scan->description
                : e.name == manifest_name  ? &scan->manifest
                                           : nullptr;
        if (small != nullptr && e.size > small_entry_limit) {
            *why = QStringLiteral("%1 is too large").arg(e.name);
            return false;
        }
        const QString path = extract_to ? extract_to(e.name) : QString();
        if (!path.isEmpty()) {
            QDir().mkpath(QFileInfo(path).path());
            sink = std::make_unique<QFile>(path);
            if (!sink->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                *why = QStringLiteral("cannot write %1: %2").arg(path, sink->errorString());
                return false;
            }
        }
        return true;
    };
    v.piece = [&](const QByteArray& piece, QString* why) {
        if (small != nullptr) {
            small->append(piece);
        }
        if (sink && sink->write(piece) != piece.size()) {
            *why = QStringLiteral("cannot write %1: %2").arg(sink->fileName(), sink->errorString());
            return false;
        }
        return true;
    };
    v.end = [&](const tar::Entry& e, const QString& sha, QString* why) {
        if (sink) {
            const bool ok = sink->flush() && ::fchmod(sink->handle(), e.mode) == 0 &&
                            ::fsync(sink->handle()) == 0;
            sink->close();
            sink.reset();
            if (!ok) {
                *why = QStringLiteral("cannot write %1").arg(e.name);
                return false;
            }
        }
        if (e.name != manifest_name) {
            scan->sums.insert(e.name, sha);
            scan->bytes += e.size;
        }
        return true;
    };
    if (!tar::read(archive, v, error)) {
        return false;
    }
    if (scan->order.isEmpty() || scan->order.last() != manifest_name) {
        *error = QStringLiteral("the archive has no manifest at its end");
        return false;
    }
    const auto listed = parse_manifest(scan->manifest);
    if (!listed) {
        *error = QStringLiteral("the manifest is damaged");
        return false;
    }
    for (auto it = scan->sums.cbegin(); it != scan->sums.cend(); ++it) {
        if (!listed->contains(it.key())) {
            *error = QStringLiteral("%1 is not in the manifest").arg(it.key());
            return false;
        }
        if (listed->value(it.key()) != it.value()) {
            *error = QStringLiteral("the checksum of %1 does not match the manifest").arg(it.key());
            return false;
        }
    }
    for (auto it = listed->cbegin(); it != listed->cend(); ++it) {
        if (!scan->sums.contains(it.key())) {
            *error = QStringLiteral("%1 is in the manifest but not in the archive").arg(it.key());
            return false;
        }
    }
    return true;
}

// The writer, the verification and the extraction all go by this name to find the database copy,
// one name for each engine.
QString database_entry(store::Engine engine) {
    return QString::fromLatin1(engine == store::Engine::sqlite ? store::sqlite_file_name
                                                               : backup_pg_dump_name);
}

// The version the database copy holds, read from the copy itself.
bool check_database_copy(const BackupInfo& info, const QString& path, QString* error) {
    // Stays -1 when no version can be read, which the comparison at the end refuses.
    int version = -1;
    if (info.engine == store::Engine::sqlite) {
        store::ConnectionSettings s;
        s.sqlite_path = path;
        QString why;
        auto db = store::Database::open(s, &why);
        if (!db) {
            *error = QStringLiteral("the database copy does not open: ") + why;
            return false;
        }
        QSqlQuery q(db->connection());
        // quick_check answers with a single row "ok" when it finds nothing wrong and with
        // descriptions of problems otherwise, so the first row is enough.
        if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next() ||
            q.value(0).toString() != u"ok") {
            *error = QStringLiteral("the database copy is damaged");
            return false;
        }
        version = db->stored_schema_version();
    } else {
        QByteArray sql;
        // Without a target database pg_restore writes SQL text, here to its standard output, so a
        // dump can be checked without a server.
        if (!run_tool(QStringLiteral("pg_restore"),
                      {QStringLiteral("--data-only"), QStringLiteral("--table=schema_info"),
                       QStringLiteral("--file=-"), path},
                      error, &sql)) {
            return false;
        }
        // The data follow the COPY line, one row per line, up to the "\." line.
        const QList<QByteArray> lines = sql.split('\n');
        // The bound keeps lines[i + 1] in range. A line starting "COPY public.schema_info"
        // followed by "7" gives version 7; a next line that is no whole number gives -1.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i].startsWith("COPY ") && lines[i].contains("schema_info")) {
                bool ok = false;
                version = lines[i + 1].trimmed().toInt(&ok);
                version = ok ? version : -1;
            }
        }
    }
    // The copy has to agree with the description and with this program: a copy and a description
    // that both say 7 are still refused by a program that works with 8.
    if (version != info.schema_version || version != store::schema_version) {
        *error = version < 0 ? QStringLiteral("the database copy has no schema version")
                             : QStringLiteral("the database copy has schema version %1; this "
                                              "program works with version %2")
                                   .arg(version)
                                   .arg(store::schema_version);
        return false;
    }
    return true;
}

// `copy_of` tells where the extraction puts the database copy of an engine.
bool verify_into(const QString& archive, BackupInfo* info,
                 const std::function<QString(const QString&)>& extract_to, QString* error) {
    // The description is parsed after the scan, when its checksum has been compared, and the
    // database is checked last because that needs the extracted file.
    Scan scan;
    if (!scan_archive(archive, &scan, extract_to, error) ||
        !parse_description(scan.description, info, error)) {
        return false;
    }
    const QString db_name = database_entry(info->engine);
    if (!scan.sums.contains(db_name)) {
        *error = QStringLiteral("the archive holds no database copy (%1)").arg(db_name);
        return false;
    }
    // The sums leave out only the manifest. Taking off the database copy leaves the description
    // and the folder's files: 10 files in the folder give 12 sums and a count of 11.
    info->files = static_cast<int>(scan.sums.size()) - 1;
    info->bytes = scan.bytes;
    // `extract_to` is asked a second time for the path the scan wrote to, so it has to answer the
    // same for the same name and must give a real path for the database copy.
    return check_database_copy(*info, extract_to(db_name), error);
}

bool write_archive(const QString& data_dir, const QString& db_copy, const BackupInfo& info,
                   QFile& file, QString* error,
                   const std::function<void(qint64, qint64)>& progress) {
    tar::Writer w(file);
    QByteArray manifest;
    auto add_sum = [&manifest](const QString& name, const QString& sha) {
        manifest += sha.toLatin1() + "  " + name.toUtf8() + '\n';
    };
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QString sha;
    const QString description_name = QString::fromLatin1(backup_description_name);
    if (!w.add_data(description_name, description(info, data_dir), now, &sha, error)) {
        return false;
    }
    add_sum(description_name, sha);
    const QString db_name = database_entry(info.engine);
    if (!w.add_file(db_name, db_copy, now, &sha, error)) {
        return false;
    }
    add_sum(db_name, sha);
    const QStringList files = folder_files(data_dir);
    qint64 done = 0;
    for (const QString& name : files) {
        const QFileInfo fi(QDir(data_dir).filePath(name));
        const int mode = mode_of(fi.absoluteFilePath());
        if (!w.add_file(name, fi.absoluteFilePath(), fi.lastModified().toSecsSinceEpoch(), &sha,
                        error, mode < 0 ? 0644 : mode)) {
            return false;
        }
        add_sum(name, sha);
        if (progress) {
            progress(++done, files.size());
        }
    }
    if (!w.add_data(QString::fromLatin1(backup_manifest_name), manifest, now, nullptr, error) ||
        !w.close(error)) {
        return false;
    }
    if (::fsync(file.handle()) != 0) {
        *error = QStringLiteral("cannot write %1 to disk").arg(file.fileName());
        return false;
    }
    return true;
}

// Extracts an archive into `work`: every entry but the description, the manifest and a
// PostgreSQL dump, which goes to `dump`.
std::function<QString(const QString&)> extraction(const QString& work, const QString& dump) {
    // Both paths are captured by value because the returned function is used after the parameters
    // are gone.
    return [work, dump](const QString& name) -> QString {
        if (name == QLatin1String(backup_description_name) ||
            name == QLatin1String(backup_manifest_name)) {
            return {};
        }
        // `work` becomes the new data folder, and the dump is not part of one, so it goes
        // elsewhere. A SQLite copy takes the last return and lands in the folder under its normal
        // name.
        if (name == QLatin1String(backup_pg_dump_name)) {
            return dump;
        }
        return QDir(work).filePath(name);
    };
}

// The restored tables on a server; dropped again unless the restore is kept. Only what this
// restore made is ever dropped: a refused target keeps every table it held.
class RestoredTables {
public:
    // One transaction, so that what goes goes whole; a session that opened the new tables in
    // the meantime holds it up a while only, and the user is told what is left.
    ~RestoredTables() {
        if (!db_ || keep_ || (!created_schema_ && !made_tables_)) {
            return;
        }
        QSqlQuery q(db_->connection());
        bool ok = q.exec(QStringLiteral("BEGIN")) && q.exec(store::lock_wait_limit());
        if (created_schema_) {
            ok = ok && q.exec(QStringLiteral("DROP SCHEMA IF EXISTS ") + store::quoted(schema_) +
                              QStringLiteral(" CASCADE"));
        } else {
            for (const store::Table& t : store::all_tables()) {
                ok = ok && q.exec(QStringLiteral("DROP TABLE IF EXISTS ") + store::quoted(schema_) +
                                  u'.' + store::quoted(t.name) + QStringLiteral(" CASCADE"));
            }
        }
        ok = ok && q.exec(QStringLiteral("COMMIT"));
        if (!ok) {
            const QSqlError e = q.lastError();
            QSqlQuery(db_->connection()).exec(QStringLiteral("ROLLBACK"));
            QString why = store::one_line(e.text());
            if (store::gave_up_waiting(e)) {
                store::LockScope scope;
                scope.schema = schema_;
                const QString holders = store::lock_holders(db_->connection(), scope);
                why = QStringLiteral("no lock on them for %1 s").arg(store::lock_wait_seconds) +
                      (holders.isEmpty() ? QString() : QStringLiteral(", held by ") + holders);
            }
            std::fprintf(stderr,
                         "ffl restore: the tables this restore made in schema %s are left "
                         "there: %s\n",
                         qPrintable(schema_), qPrintable(why));
        }
    }
    bool restore(const store::ConnectionSettings& target, const QString& schema,
                 const QString& dump, const QString& work, QString* error) {
        schema_ = schema;
        store::ConnectionSettings plain = target;
        plain.schema.clear();
        db_ = store::Database::open(plain, error);
        if (!db_) {
            return false;
        }
        QSqlQuery q(db_->connection());
        // The catalogues, not the information schema: a table this user has no right on is
        // taken all the same.
        q.prepare(QStringLiteral("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = ?"));
        q.addBindValue(schema);
        if (!q.exec()) {
            *error = store::one_line(q.lastError().text());
            return false;
        }
        if (q.next()) {
            q.prepare(QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c JOIN "
                                     "pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE "
                                     "n.nspname = ?"));
            q.addBindValue(schema);
            if (!q.exec()) {
                *error = store::one_line(q.lastError().text());
                return false;
            }
            while (q.next()) {
                if (store::find_table(q.value(0).toString()) != nullptr) {
                    *error = QStringLiteral("schema %1 of database %2 already holds the store's "
                                            "tables; restore into another database or server")
                                 .arg(schema, target.dbname);
                    return false;
                }
            }
        } else {
            if (!q.exec(QStringLiteral("CREATE SCHEMA ") + store::quoted(schema))) {
                *error = QStringLiteral("cannot create schema %1: %2")
                             .arg(schema, store::one_line(q.lastError().text()));
                return false;
            }
            created_schema_ = true;
        }
        // Rights and row policies name roles of the old server; `ffl examiner-role` grants
        // them again where they are wanted. The stations' wake-up triggers call a function the
        // dump of the tables does not hold: they are made afresh below.
        QByteArray toc;
        if (!run_tool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), dump}, error,
                      &toc)) {
            return false;
        }
        QByteArray kept;
        for (const QByteArray& line : toc.split('\n')) {
            if (!line.contains(" POLICY ") && !line.contains(" ROW SECURITY ") &&
                !line.contains(" TRIGGER ")) {
                kept += line + '\n';
            }
        }
        const QString list = QDir(work).filePath(QStringLiteral(".restore.list"));
        QFile lf(list);
        if (!lf.open(QIODevice::WriteOnly) || lf.write(kept) != kept.size()) {
            *error = QStringLiteral("cannot write %1").arg(list);
            return false;
        }
        lf.close();
        QStringList args = connection_args(plain);
        args << QStringLiteral("--no-owner") << QStringLiteral("--no-acl")
             << QStringLiteral("--exit-on-error") << QStringLiteral("--single-transaction")
             << QStringLiteral("--use-list") << list << dump;
        const bool ok = run_tool(QStringLiteral("pg_restore"), args, error);
        QFile::remove(list);
        if (!ok) {
            // One transaction: a failed restore left no table behind.
            return false;
        }
        made_tables_ = true;
        store::ConnectionSettings in_schema = plain;
        in_schema.schema = schema;
        auto restored = store::Database::open(in_schema, error);
        if (!restored) {
            return false;
        }
        QSqlQuery w(restored->connection());
        for (const QString& sql : store::wake_up_trigger_sql()) {
            if (!w.exec(sql)) {
                *error = QStringLiteral("the stations' wake-up cannot be made: ") +
                         store::one_line(w.lastError().text());
                return false;
            }
        }
        return true;
    }
    void keep() { keep_ = true; }

private:
    std::unique_ptr<store::Database> db_;
    QString schema_;
    bool created_schema_ = false;
    bool made_tables_ = false;
    bool keep_ = false;
};

// The folders get the permissions they had, the deepest first (a folder that is not writable
// any more is then no obstacle). The new folder itself was made private while it was built; an
// archive of an earlier version gives it the permissions any new folder gets.
bool restore_folder_modes(const QString& built, const QMap<QString, int>& modes, QString* error) {
    QStringList dirs = modes.keys();
    std::sort(dirs.begin(), dirs.end(), [](const QString& a, const QString& b) {
        return a.count(u'/') > b.count(u'/') || (a.count(u'/') == b.count(u'/') && a > b);
    });
    if (!modes.contains(QStringLiteral("."))) {
        dirs << QStringLiteral(".");
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const QString& dir : dirs) {
        const QString path = dir == u"." ? built : QDir(built).filePath(dir);
        if (dir != u"." && !QFileInfo(path).isDir()) {
            continue;
        }
        const mode_t mode = modes.contains(dir) ? static_cast<mode_t>(modes.value(dir))
                                                : static_cast<mode_t>(0777 & ~mask);
        if (::chmod(QFile::encodeName(path).constData(), mode) != 0) {
            *error = QStringLiteral("cannot set the permissions of %1").arg(path);
            return false;
        }
    }
    return true;
}

constexpr const char* backup_command = "backup";
constexpr const char* restore_command = "restore";

} // namespace

// Writes only the database copy to disk, since checking it needs a file; the other entries are
// hashed while they are read. The temporary folder is deleted on return, whatever the result.
bool verify_backup(const QString& archive, BackupInfo* info, QString* error) {
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/ffl-verify-XXXXXX"));
    if (!work.isValid()) {
        *error = QStringLiteral("cannot create a temporary folder");
        return false;
    }
    const QString w = work.path();
    return verify_into(
        archive, info,
        [w](const QString& name) {
            return name == QLatin1String(store::sqlite_file_name) ||
                           name == QLatin1String(backup_pg_dump_name)
                       ? QDir(w).filePath(name)
                       : QString();
        },
        error);
}

bool write_backup(const QString& data_dir, const QString& out, QTextStream& log, QString* error,
                  const std::function<void(qint64, qint64)>& progress) {
    const QFileInfo target(out);
    if (target.exists()) {
        *error = QStringLiteral("%1 already exists").arg(out);
        return false;
    }
    if (!QFileInfo(target.absolutePath()).isDir()) {
        *error = QStringLiteral("%1 does not exist or is not a folder").arg(target.absolutePath());
        return false;
    }
    auto db = store::open_data_folder(data_dir, error);
    if (!db) {
        return false;
    }
    // Beside the archive, so that the copy and the final rename stay on one file system.
    QTemporaryDir work(QDir(target.absolutePath())
                           .filePath(u'.' + target.fileName() + QStringLiteral(".work-XXXXXX")));
    if (!work.isValid()) {
        *error = QStringLiteral("cannot create a folder in %1").arg(target.absolutePath());
        return false;
    }
    BackupInfo info;
    info.engine = db->engine();
    info.schema_version = store::schema_version;
    info.created = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    info.folder_modes = folder_modes(data_dir);
    const QString copy = QDir(work.path()).filePath(database_entry(info.engine));
    if (!copy_database(*db, copy, &info.pg_schema, error)) {
        return false;
    }
    db.reset();
    log << "database copied (" << (info.engine == store::Engine::sqlite ? "SQLite" : "PostgreSQL")
        << ", " << QFileInfo(copy).size() << " bytes)\n";
    log.flush();

    QFile file(QDir(work.path()).filePath(QStringLiteral("archive.tar")));
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot create %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    if (!write_archive(data_dir, copy, info, file, error, progress)) {
        return false;
    }
    file.close();
    QFile::remove(copy);
    BackupInfo checked;
    QString why;
    if (!verify_backup(file.fileName(), &checked, &why)) {
        *error = QStringLiteral("the archive just written does not verify: ") + why;
        return false;
    }
    if (!store::move_file_safely(file.fileName(), out, &why)) {
        *error = QStringLiteral("cannot give the archive its name %1: %2").arg(out, why);
        return false;
    }
    log << "wrote " << out << ": " << checked.files << " files and the database, "
        << QFileInfo(out).size() << " bytes\n";
    log << "verified " << out << ": every checksum holds, database schema version "
        << checked.schema_version << "\n";
    return true;
}

bool restore_backup(const QString& archive, const QString& new_dir,
                    const std::optional<store::ConnectionSettings>& target, QTextStream& log,
                    QString* error) {
    const QFileInfo place(new_dir);
    if (place.exists()) {
        *error = QStringLiteral("%1 already exists; restore into a new folder").arg(new_dir);
        return false;
    }
    if (!QFileInfo(place.absolutePath()).isDir()) {
        *error = QStringLiteral("%1 does not exist or is not a folder").arg(place.absolutePath());
        return false;
    }
    QTemporaryDir work(QDir(place.absolutePath())
                           .filePath(u'.' + place.fileName() + QStringLiteral(".restore-XXXXXX")));
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/ffl-restore-XXXXXX"));
    if (!work.isValid() || !scratch.isValid()) {
        *error = QStringLiteral("cannot create a folder in %1").arg(place.absolutePath());
        return false;
    }
    const QString dump = QDir(scratch.path()).filePath(QString::fromLatin1(backup_pg_dump_name));
    // One pass verifies and extracts; nothing is kept unless every check passed.
    BackupInfo info;
    if (!verify_into(archive, &info, extraction(work.path(), dump), error)) {
        return false;
    }
    log << "verified " << archive << ": " << info.files << " files and the database\n";
    for (const char* sub : {"photos/tavix/signatures", "photos/signatures", "tavix"}) {
        QDir(work.path()).mkpath(QString::fromLatin1(sub));
    }
    std::optional<RestoredTables> tables;
    if (info.engine == store::Engine::postgresql) {
        // The old folder's connection settings, unless told where the tables go now.
        store::ConnectionSettings to;
        if (target) {
            to = *target;
        } else {
            auto archived = store::connection_settings(work.path(), error);
            if (!archived) {
                return false;
            }
            to = *archived;
        }
        if (!to.schema.isEmpty() && to.schema != info.pg_schema) {
            *error = QStringLiteral("the tables were dumped from schema %1 and come back in it; "
                                    "choose another database instead of schema %2")
                         .arg(info.pg_schema, to.schema);
            return false;
        }
        to.schema = info.pg_schema;
        // The examiner's rights are not restored: until they are granted again the examiner
        // station connects as the folder's own user, read-only all the same.
        const QString examiner = to.examiner_user;
        to.examiner_user.clear();
        tables.emplace();
        if (!tables->restore(to, info.pg_schema, dump, work.path(), error)) {
            return false;
        }
        if (!store::write_connection_file(work.path(), to, error)) {
            return false;
        }
        log << "restored the tables into PostgreSQL " << to.host << ':' << to.port << '/'
            << to.dbname << " schema " << to.schema << "\n";
        if (!examiner.isEmpty()) {
            log << "the examiner's role " << examiner << " has no rights there yet: run "
                << "ffl examiner-role --data " << new_dir << ' ' << examiner << "\n";
        }
    }
    auto db = store::open_data_folder(work.path(), error);
    if (!db) {
        return false;
    }
    db.reset();
    const QString built = work.path();
    if (!restore_folder_modes(built, info.folder_modes, error)) {
        return false;
    }
    if (!QDir().rename(built, new_dir)) {
        *error = QStringLiteral("cannot rename %1 to %2").arg(built, new_dir);
        return false;
    }
    work.setAutoRemove(false);
    sync_path(place.absolutePath(), true);
    if (tables) {
        tables->keep();
    }
    log << "restored " << new_dir << "\n";
    return true;
}

QStringList prune_backups(const QString& folder, int keep, const QString& source,
                          const QString& written) {
    struct Found {
        QString path;
        QDateTime created;
    };
    std::vector<Found> older;
    const QString kept = QFileInfo(written).absoluteFilePath();
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        if (f.isSymLink() || f.absoluteFilePath() == kept) {
            continue;
        }
        BackupInfo info;
        QString why;
        if (!read_description(f.absoluteFilePath(), &info, &why) || info.source != source) {
            continue;
        }
        const QDateTime created = QDateTime::fromString(info.created, Qt::ISODate);
        if (created.isValid()) {
            older.push_back({f.absoluteFilePath(), created});
        }
    }
    std::sort(older.begin(), older.end(), [](const Found& a, const Found& b) {
        return a.created > b.created || (a.created == b.created && a.path > b.path);
    });
    QStringList deleted;
    // The archive just written is one of the `keep`.
    for (size_t i = static_cast<size_t>(std::max(keep - 1, 0)); i < older.size(); ++i) {
        if (QFile::remove(older[i].path)) {
            deleted << QFileInfo(older[i].path).fileName();
        }
    }
    return deleted;
}

int cmd_backup(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString error;
    auto o = parse_options(
        args, {QStringLiteral("--data"), QStringLiteral("--out"), QStringLiteral("--keep")},
        {QStringLiteral("--quiet")}, &error);
    if (!o) {
        return fail(err, backup_command, error);
    }
    if (!o->positional.isEmpty() && o->positional.first() == u"verify") {
        if (o->positional.size() != 2 || !o->values.isEmpty()) {
            return fail(err, backup_command, QStringLiteral("usage: ffl backup verify FILE"));
        }
        const QString file = o->positional.at(1);
        BackupInfo info;
        if (!verify_backup(file, &info, &error)) {
            return fail(err, backup_command, file + QStringLiteral(": ") + error);
        }
        out << file << ": every checksum holds (" << info.files << " files and the "
            << (info.engine == store::Engine::sqlite ? "SQLite" : "PostgreSQL")
            << " database, schema version " << info.schema_version << ", made " << info.created
            << ")\n";
        return 0;
    }
    if (!o->positional.isEmpty()) {
        return fail(err, backup_command,
                    QStringLiteral("unexpected argument %1").arg(o->positional.first()));
    }
    if (!o->values.contains(QStringLiteral("--out"))) {
        return fail(err, backup_command, QStringLiteral("--out FILE is required"));
    }
    int keep = 0;
    if (o->values.contains(QStringLiteral("--keep"))) {
        bool ok = false;
        keep = o->value(QStringLiteral("--keep")).toInt(&ok);
        if (!ok || keep < 1) {
            return fail(err, backup_command, QStringLiteral("--keep takes a number of at least 1"));
        }
    }
    const QString file = QDir::cleanPath(
        QDir(QDir::currentPath()).absoluteFilePath(o->value(QStringLiteral("--out"))));
    Progress progress(QString::fromLatin1(backup_command), {QStringLiteral("files archived")},
                      o->has(QStringLiteral("--quiet")));
    if (!write_backup(o->data_folder(), file, out, &error,
                      [&progress](qint64 done, qint64 total) { progress(done, total); })) {
        return fail(err, backup_command, error);
    }
    if (keep > 0) {
        for (const QString& name :
             prune_backups(QFileInfo(file).absolutePath(), keep, o->data_folder(), file)) {
            out << "deleted the older backup " << name << "\n";
        }
    }
    return 0;
}

int cmd_restore(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString error;
    auto o =
        parse_options(args, {QStringLiteral("--data"), QStringLiteral("--postgres")}, {}, &error);
    if (!o) {
        return fail(err, restore_command, error);
    }
    if (o->positional.size() != 1) {
        return fail(err, restore_command, QStringLiteral("usage: ffl restore FILE --data NEWDIR"));
    }
    // The folder has to be named outright, so that a restore does not go to a place the user did
    // not choose.
    if (!o->values.contains(QStringLiteral("--data"))) {
        return fail(err, restore_command, QStringLiteral("--data NEWDIR is required"));
    }
    // Stays empty without --postgres, which makes restore_backup use the connection file from the
    // archive.
    std::optional<store::ConnectionSettings> target;
    if (o->values.contains(QStringLiteral("--postgres"))) {
        target = parse_postgres(o->value(QStringLiteral("--postgres")), &error);
        if (!target) {
            return fail(err, restore_command, error);
        }
    }
    const QString file = o->positional.first();
    if (!restore_backup(file, o->data_folder(), target, out, &error)) {
        return fail(err, restore_command, file + QStringLiteral(": ") + error);
    }
    return 0;
}

} // namespace ffl

#pragma once
// `ffl backup`, `ffl backup verify` and `ffl restore`: one archive that `tar` reads, holding a
// consistent copy of the database (SQLite `VACUUM INTO`, PostgreSQL `pg_dump` custom format)
// taken while the stations keep writing, the settings files, the signature images, the form
// PDFs, a description (`backup.toml`, first) and a manifest of SHA-256s (`manifest.sha256`,
// last, in the form `sha256sum -c` reads).

#include "store/database.h"

#include <QMap>
#include <QString>
#include <QTextStream>
#include <optional>

#include <functional>

namespace ffl {

inline constexpr const char* backup_description_name = "backup.toml";
inline constexpr const char* backup_manifest_name = "manifest.sha256";
inline constexpr const char* backup_pg_dump_name = "store.pgdump";

struct BackupInfo {
    store::Engine engine = store::Engine::sqlite;
    int schema_version = 0;
    QString pg_schema; // postgresql: the schema the tables were dumped from
    QString created;   // UTC, ISO 8601
    int files = 0;     // entries besides the description and the manifest
    qint64 bytes = 0;
    QString source; // the data folder backed up, as an absolute path
    // The permission bits of the data folder (".") and of its archived folders, by relative
    // path; empty in archives of earlier versions.
    QMap<QString, int> folder_modes;
};

// Writes the archive `out` (which must not exist) from the data folder, verifies it and only
// then gives it its name. Progress lines go to `log`.
bool write_backup(const QString& data_dir, const QString& out, QTextStream& log, QString* error,
                  const std::function<void(qint64 done, qint64 total)>& progress = {});

// Checks every checksum, the description, and that the database copy opens with this
// program's schema version. False with a one-line reason.
bool verify_backup(const QString& archive, BackupInfo* info, QString* error);

// Verifies the archive, then builds the data folder `new_dir` (which must not exist) beside
// its place and moves it there whole. A PostgreSQL archive goes to `target` when given, else
// to the server of its own connection file; the tables keep the schema they were dumped from,
// which must not hold the store's tables there.
bool restore_backup(const QString& archive, const QString& new_dir,
                    const std::optional<store::ConnectionSettings>& target, QTextStream& log,
                    QString* error);

// Keeps the newest `keep` backups of the data folder `source` in `folder`, `written` (the one
// just made) always among them, and deletes the older ones. Only archives of this kind whose
// description names `source` are ever touched; they are ordered by the time recorded in them,
// not by the file's time. Returns the names deleted.
QStringList prune_backups(const QString& folder, int keep, const QString& source,
                          const QString& written);

inline constexpr const char* backup_help =
    "ffl backup --data DIR --out FILE [--keep N] [--quiet] | verify FILE\n"
    "Writes one archive (tar) of the data folder while the stations keep working: a consistent\n"
    "copy of the database, the settings files, the signature images, the form PDFs and a\n"
    "manifest of SHA-256s; verifies it before giving it its name. --keep N then deletes all\n"
    "but the newest N backups of this data folder in FILE's folder, never FILE itself.\n"
    "`ffl backup verify FILE` checks an archive.\n"
    "  --quiet       no progress on standard error (shown only when it is a terminal)\n";
inline constexpr const char* restore_help =
    "ffl restore FILE --data NEWDIR [--postgres HOST:PORT/DBNAME[?user=U]]\n"
    "Verifies the archive, then makes the new data folder NEWDIR from it (never an existing\n"
    "one; nothing is left behind on failure). A PostgreSQL backup's tables go to --postgres,\n"
    "else to the server of the archived connection file, in the schema they came from.\n";

int cmd_backup(const QStringList& args, QTextStream& out, QTextStream& err);
int cmd_restore(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace ffl

#include "store/open.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>

namespace store {

QString one_line(const QString& text) {
    // The whitespace around a run of breaks goes with it, so "no server\r\n\r\n  try again\n"
    // becomes "no server; try again".
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    QString s = text.trimmed();
    s.replace(breaks, QStringLiteral("; "));
    return s;
}

namespace {

std::unique_ptr<Database>
open_checked(const QString& data_dir, QString* error,
             const std::function<std::unique_ptr<Database>(QString* reason)>& opener) {
    auto fail = [error](const QString& reason) {
        if (error != nullptr) {
            *error = one_line(reason);
        }
        return nullptr;
    };
    const QDir dir(data_dir);
    if (!QFileInfo(data_dir).isDir()) {
        return fail(QStringLiteral("%1 does not exist").arg(data_dir));
    }
    if (!dir.exists(QString::fromLatin1(sqlite_file_name)) &&
        !dir.exists(QString::fromLatin1(connection_file_name))) {
        return fail(QStringLiteral("%1 is not a data folder (it has neither %2 nor %3)")
                        .arg(data_dir, QString::fromLatin1(sqlite_file_name),
                             QString::fromLatin1(connection_file_name)));
    }
    QString reason;
    auto db = opener(&reason);
    if (!db) {
        return fail(reason);
    }
    const int version = db->stored_schema_version();
    if (version == 0) {
        return fail(QStringLiteral("the database of %1 holds no tables").arg(data_dir));
    }
    if (version < 0) {
        return fail(QStringLiteral("the schema version of %1 cannot be read").arg(data_dir));
    }
    if (version < schema_version) {
        return fail(QStringLiteral("the database of %1 has schema version %2; this program works "
                                   "with version %3 (ffl migrate brings it up to date)")
                        .arg(data_dir)
                        .arg(version)
                        .arg(schema_version));
    }
    if (version != schema_version) {
        return fail(QStringLiteral("the database of %1 has schema version %2; this program "
                                   "works with version %3 only")
                        .arg(data_dir)
                        .arg(version)
                        .arg(schema_version));
    }
    return db;
}

} // namespace

std::unique_ptr<Database> open_data_folder(const QString& data_dir, QString* error) {
    return open_checked(data_dir, error,
                        [&](QString* reason) { return Database::open(data_dir, reason); });
}

std::unique_ptr<Database> open_examiner_folder(const QString& data_dir,
                                               const ExaminerRights& rights, QString* error) {
    return open_checked(data_dir, error, [&](QString* reason) {
        return Database::open_examiner(data_dir, rights, reason);
    });
}

} // namespace store

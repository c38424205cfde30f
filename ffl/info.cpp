#include "ffl/info.h"

#include "ffl/options.h"
#include "ffl/settings_files.h"
#include "runtime/settings.h"
#include "store/database.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace ffl {
namespace {

constexpr const char* command = "info";
// Paths relative to the data folder. None lies inside another, so no file is counted twice even
// though the counting goes into subfolders.
const char* const folders[] = {"photos/tavix/signatures", "photos/signatures", "tavix"};

// Counts files at any depth. Folders are walked but not counted, and hidden files are left out
// because the filter does not ask for them.
int files_under(const QString& dir) {
    int n = 0;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // next() is what moves the iterator on; without it hasNext() would stay true and the loop
        // would not end.
        it.next();
        ++n;
    }
    return n;
}

// Describes the connection in one line, such as PostgreSQL db:5432/shop schema main. The schema
// part is dropped when none is set, and the user name is not shown.
QString database_text(const store::ConnectionSettings& s) {
    if (s.engine == store::Engine::sqlite) {
        return QStringLiteral("SQLite ") + s.sqlite_path;
    }
    QString t = QStringLiteral("PostgreSQL %1:%2/%3").arg(s.host).arg(s.port).arg(s.dbname);
    if (!s.schema.isEmpty()) {
        t += QStringLiteral(" schema ") + s.schema;
    }
    return t;
}

// Relies on the keys folder_info writes. A missing key would not fail but read as an empty string
// or 0, so a mismatch shows up only as wrong output.
void print_text(const QJsonObject& info, QTextStream& out) {
    out << "Data folder: " << info.value(u"data_folder").toString() << "\n";
    out << "Database: " << info.value(u"database").toString() << "\n";
    out << "Schema version: " << info.value(u"schema_version").toInt() << "\n";
    out << "Tables (rows):\n";
    for (const QJsonValue& t : info.value(u"tables").toArray()) {
        const QJsonObject o = t.toObject();
        // JSON numbers are doubles, so the count is turned back into an integer; printed as a
        // double, a large one could come out in exponent form. leftJustified pads short names to
        // 24 characters and does not cut longer ones.
        out << "  " << o.value(u"name").toString().leftJustified(24) << " "
            << qint64(o.value(u"rows").toDouble()) << "\n";
    }
    out << "Settings files:\n";
    for (const QJsonValue& f : info.value(u"settings").toArray()) {
        const QJsonObject o = f.toObject();
        out << "  " << o.value(u"file").toString().leftJustified(24) << " ";
        // An entry carries either an error or a number of entries, and the presence of the error
        // key decides which is printed.
        if (o.contains(u"error")) {
            out << o.value(u"error").toString() << "\n";
        } else {
            out << o.value(u"entries").toInt() << " entries\n";
        }
    }
    out << "Folders (files):\n";
    for (const QJsonValue& f : info.value(u"folders").toArray()) {
        const QJsonObject o = f.toObject();
        out << "  " << o.value(u"folder").toString().leftJustified(24) << " "
            << (o.value(u"exists").toBool() ? QString::number(o.value(u"files").toInt())
                                            : QStringLiteral("missing"))
            << "\n";
    }
}

} // namespace

QJsonObject folder_info(store::Database& db, const QString& data_dir) {
    QJsonArray tables;
    for (const store::Table& t : store::all_tables()) {
        // The row count is stored as a double, which is exact up to 2 to the power 53. Each table
        // is counted by its own call, so the numbers are not one snapshot if others write
        // meanwhile.
        tables.append(QJsonObject{{QStringLiteral("name"), t.name},
                                  {QStringLiteral("rows"), double(db.count(t))}});
    }
    QJsonArray settings;
    for (const QString& file : runtime::settings_file_names()) {
        QJsonObject o{{QStringLiteral("file"), file + QStringLiteral(".mem")}};
        runtime::MemError error;
        // A file that cannot be read still gets its line, with the reason in place of the count,
        // so one bad file does not hide the others.
        if (auto values = runtime::read_mem_file(settings_path(data_dir, file), &error)) {
            o.insert(QStringLiteral("entries"), int(values->size()));
        } else {
            o.insert(QStringLiteral("error"), error.reason);
        }
        settings.append(o);
    }
    QJsonArray dirs;
    const QDir root(data_dir);
    for (const char* sub : folders) {
        const QString path = root.filePath(QString::fromLatin1(sub));
        const bool exists = QFileInfo(path).isDir();
        QJsonObject o{{QStringLiteral("folder"), QString::fromLatin1(sub)},
                      {QStringLiteral("exists"), exists}};
        // The file count is left out for an absent folder, which keeps "missing" distinct from a
        // folder that is there but holds 0 files.
        if (exists) {
            o.insert(QStringLiteral("files"), files_under(path));
        }
        dirs.append(o);
    }
    return {{QStringLiteral("data_folder"), data_dir},
            {QStringLiteral("database"), database_text(db.settings())},
            {QStringLiteral("engine"), db.engine() == store::Engine::sqlite
                                           ? QStringLiteral("sqlite")
                                           : QStringLiteral("postgresql")},
            {QStringLiteral("schema_version"), db.stored_schema_version()},
            {QStringLiteral("tables"), tables},
            {QStringLiteral("settings"), settings},
            {QStringLiteral("folders"), dirs}};
}

int cmd_info(const QStringList& args, QTextStream& out, QTextStream& err) {
    auto o = parse_command_options(args, {QStringLiteral("--data")}, {QStringLiteral("--json")},
                                   command, err);
    if (!o) {
        return 1;
    }
    auto db = open_folder(*o, command, err);
    if (!db) {
        return 1;
    }
    const QJsonObject info = folder_info(*db, o->data_folder());
    if (o->has(QStringLiteral("--json"))) {
        write_json(out, info);
    } else {
        print_text(info, out);
    }
    return 0;
}

} // namespace ffl

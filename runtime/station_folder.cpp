#include "runtime/station_folder.h"

#include "runtime/startup.h"
#include "store/database.h"
#include "store/safe_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <toml++/toml.h>

namespace runtime {
namespace {

// A stations.conf names one folder; anything larger than this is not one.
constexpr qint64 stations_conf_max_bytes = 64 * 1024;

bool names_data_option(const QStringList& args) {
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--data" || args[i].startsWith(u"--data=")) {
            return true;
        }
    }
    return false;
}

// The folder a stations.conf names, absolute (a relative one is taken from the file's folder);
// empty when the file is absent. `error` says why a file that exists could not be used.
QString read_conf(const QString& path, QString* error) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        return {};
    }
    QString why;
    const auto content = store::read_regular_file(path, stations_conf_max_bytes, &why);
    if (!content) {
        *error = path + QStringLiteral(": not a settings file (%1)").arg(why);
        return {};
    }
    toml::table doc;
    try {
        doc = toml::parse(std::string_view(content->constData(), size_t(content->size())),
                          path.toStdString());
    } catch (const toml::parse_error& e) {
        *error = path + QStringLiteral(": ") +
                 QString::fromUtf8(e.description().data(), qsizetype(e.description().size()));
        return {};
    }
    const auto data = doc["data"].value<std::string>();
    if (!data || data->empty()) {
        *error = path + QStringLiteral(": no line data = \"FOLDER\"");
        return {};
    }
    return QDir::cleanPath(info.absoluteDir().absoluteFilePath(QString::fromStdString(*data)));
}

} // namespace

QString user_stations_conf() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return base + u'/' + QLatin1String(stations_conf_relative);
}

QStringList system_stations_confs() {
    const QStringList dirs =
        qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts);
    QStringList files;
    for (const QString& d : dirs) {
        if (!QDir::isRelativePath(d)) {
            files << d + u'/' + QLatin1String(stations_conf_relative);
        }
    }
    files << QStringLiteral("/etc/") + QLatin1String(stations_conf_relative);
    files.removeDuplicates();
    return files;
}

bool holds_store(const QString& dir) {
    const QDir d(dir);
    return QFileInfo(d.filePath(QLatin1String(store::sqlite_file_name))).isFile() ||
           QFileInfo(d.filePath(QLatin1String(store::connection_file_name))).isFile();
}

StationFolder locate_station_folder(const QStringList& args) {
    StationFolder found;
    if (names_data_option(args)) {
        found.dir = data_folder_from_args(args);
        found.source = QStringLiteral("--data");
        if (found.dir.isEmpty()) {
            found.error = QStringLiteral("--data names no folder");
        }
        return found;
    }
    const QStringList confs = QStringList{user_stations_conf()} + system_stations_confs();
    for (const QString& conf : confs) {
        QString error;
        const QString dir = read_conf(conf, &error);
        if (!error.isEmpty()) {
            // A file that is there but wrong is reported, not passed over for another one: the
            // station would otherwise open a store nobody meant.
            found.error = error;
            found.source = conf;
            return found;
        }
        if (!dir.isEmpty()) {
            found.dir = dir;
            found.source = conf;
            if (!holds_store(dir)) {
                found.error = conf + QStringLiteral(" names ") + dir +
                              QStringLiteral(", which holds no store");
                found.dir.clear();
            }
            return found;
        }
    }
    const QString cwd = QDir::cleanPath(QDir::currentPath());
    if (holds_store(cwd)) {
        found.dir = cwd;
        found.source = QStringLiteral("the working folder");
        return found;
    }
    found.error = QStringLiteral("no stations.conf names a store, and the working folder ") + cwd +
                  QStringLiteral(" holds none");
    return found;
}

QString no_store_help(const StationFolder& tried) {
    return QStringLiteral("No store was found: %1.\n\n"
                          "Name the store's data folder in one of these files, as the line\n"
                          "    data = \"/path/of/the/data/folder\"\n"
                          "  %2 (this account)\n"
                          "  /etc/%3 (every account of this computer)\n"
                          "or run \"ffl register --data FOLDER\" (add --system for every account), "
                          "or start the station with --data FOLDER.")
        .arg(tried.error, user_stations_conf(), QLatin1String(stations_conf_relative));
}

bool write_stations_conf(const QString& path, const QString& data_dir, QString* error) {
    const QString dir = QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(data_dir));
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("cannot make the folder of ") + path;
        return false;
    }
    // A TOML basic string: the folder's backslashes and quotes escaped, control characters refused.
    QString escaped;
    for (const QChar c : dir) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            *error = QStringLiteral("the folder's name holds a control character");
            return false;
        }
        if (c == u'\\' || c == u'"') {
            escaped += u'\\';
        }
        escaped += c;
    }
    const QByteArray content =
        "# The store's data folder for the stations of this computer or account (see tavix(1)).\n"
        "data = \"" +
        escaped.toUtf8() + "\"\n";
    return store::write_file_safely(path, content, error);
}

} // namespace runtime

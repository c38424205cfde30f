#pragma once
// Where a station finds its store's data folder when nobody names it on the command line: a
// station started from the desktop's menu runs in the account's home folder, which is no store.
// In order: `--data DIR`; the account's own stations.conf; the computer's stations.conf; the
// working folder when it holds a store. Each stations.conf is a small TOML file:
//     data = "/srv/store"

#include <QString>
#include <QStringList>

namespace runtime {

// The folders' file name, below the configuration folders.
inline constexpr char stations_conf_relative[] = "firearms-transaction-record/stations.conf";

// The account's file: $XDG_CONFIG_HOME (default
// ~/.config)/firearms-transaction-record/stations.conf.
QString user_stations_conf();
// The computer's files, searched in this order: each of $XDG_CONFIG_DIRS when set, then
// /etc/firearms-transaction-record/stations.conf.
QStringList system_stations_confs();

// True when `dir` holds a store: its SQLite database or its PostgreSQL connection file.
bool holds_store(const QString& dir);

struct StationFolder {
    QString dir;    // clean and absolute; empty when none was found
    QString source; // "--data", a stations.conf's path, or "the working folder"
    QString error;  // why none was found, or why a stations.conf could not be read
};

// `args` includes the program name.
StationFolder locate_station_folder(const QStringList& args);

// The text a station shows when it finds no store: what it looked at and how to name the store.
QString no_store_help(const StationFolder& tried);

// Writes `path` naming `data_dir` (made absolute), replacing the file safely. False with a reason.
bool write_stations_conf(const QString& path, const QString& data_dir, QString* error);

} // namespace runtime

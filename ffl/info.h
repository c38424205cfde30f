#pragma once
// `ffl info`: what a data folder holds (tables and their row counts, settings files, folders).

#include <QJsonObject>
#include <QString>
#include <QTextStream>

namespace store {
class Database;
}

namespace ffl {

// The folder's contents as data; `db` is its open database.
QJsonObject folder_info(store::Database& db, const QString& data_dir);

int cmd_info(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace ffl

/*
 * Finds the lookup data by testing the candidates in turn for the marker file, so a data folder
 * without that file is passed over and the result is empty if none qualifies.
 */
#include "ffl/data_dir.h"

#include "runtime/shipped_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ffl {

QStringList data_dir_candidates(const QString& program_dir) {
    return {QDir(runtime::shipped_dir(program_dir)).filePath(QStringLiteral("data"))};
}

QString data_dir(const QString& program_dir) {
    for (const QString& dir : data_dir_candidates(program_dir)) {
        if (QFileInfo::exists(QDir(dir).filePath(QString::fromLatin1(lookup_marker_file)))) {
            return dir;
        }
    }
    return {};
}

QString data_dir() {
    return data_dir(QCoreApplication::applicationDirPath());
}

} // namespace ffl

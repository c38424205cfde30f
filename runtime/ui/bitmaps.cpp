#include "runtime/ui/bitmaps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace runtime_ui {

QString bitmap_path(const QString& relative) {
    const QString installed = QDir(QCoreApplication::applicationDirPath())
                                  .filePath(QStringLiteral("../bitmaps/") + relative);
    if (QFile::exists(installed)) {
        return installed;
    }
    return QDir(QStringLiteral(SOURCE_ROOT)).filePath(QStringLiteral("bitmaps/") + relative);
}

} // namespace runtime_ui

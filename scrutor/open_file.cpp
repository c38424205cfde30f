#include "scrutor/open_file.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace scrutor {

UrlOpener desktop_opener() {
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool open_with_default_app(const QString& path_in, const QString& data_dir,
                           const UrlOpener& opener) {
    QString path = path_in;
    path.remove(u'"');
    path = path.trimmed();
    if (path.isEmpty()) {
        return false;
    }
    const QFileInfo file(QDir(data_dir).absoluteFilePath(path));
    const QString root = QFileInfo(data_dir).canonicalFilePath();
    const QString canonical = file.canonicalFilePath();
    if (root.isEmpty() || canonical.isEmpty() || !file.isFile() ||
        !canonical.startsWith(root + u'/')) {
        return false;
    }
    return opener(QUrl::fromLocalFile(canonical));
}

} // namespace scrutor

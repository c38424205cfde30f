#include "scrutor/open_file.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace scrutor {
namespace {

// Double quotes removed and blanks trimmed, as the path reached us; empty when nothing is left.
QString cleaned(const QString& path_in) {
    QString path = path_in;
    path.remove(u'"');
    return path.trimmed();
}

// The file's canonical path when it is an existing regular file; empty otherwise.
QString existing_file(const QFileInfo& file) {
    return file.isFile() ? file.canonicalFilePath() : QString();
}

} // namespace

UrlOpener desktop_opener() {
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool open_with_default_app(const QString& path_in, const QString& root_in,
                           const UrlOpener& opener) {
    const QString path = cleaned(path_in);
    const QString root = QFileInfo(root_in).canonicalFilePath();
    if (path.isEmpty() || root.isEmpty()) {
        return false;
    }
    const QString canonical = existing_file(QFileInfo(QDir(root_in).absoluteFilePath(path)));
    if (canonical.isEmpty() || !canonical.startsWith(root + u'/')) {
        return false;
    }
    return opener(QUrl::fromLocalFile(canonical));
}

bool open_chosen_with_default_app(const QString& path_in, const UrlOpener& opener) {
    const QString path = cleaned(path_in);
    if (path.isEmpty()) {
        return false;
    }
    const QString canonical = existing_file(QFileInfo(QDir::current().absoluteFilePath(path)));
    if (canonical.isEmpty()) {
        return false;
    }
    return opener(QUrl::fromLocalFile(canonical));
}

} // namespace scrutor

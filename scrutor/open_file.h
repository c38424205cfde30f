#pragma once
// Opening a file (a form PDF, the CSV data file) with the application the desktop associates
// with it. The path goes to the desktop as a file URL, never through a shell, and only a file
// that exists inside the data folder is handed over.

#include <QString>
#include <QUrl>
#include <functional>

namespace scrutor {

using UrlOpener = std::function<bool(const QUrl&)>;

// The desktop's own opener (QDesktopServices).
UrlOpener desktop_opener();

// `path` is relative to the data folder or absolute. Returns false when the file is refused
// (missing, not a file, outside the data folder) or the desktop could not open it; the callers
// show nothing either way.
bool open_with_default_app(const QString& path, const QString& data_dir,
                           const UrlOpener& opener = desktop_opener());

} // namespace scrutor

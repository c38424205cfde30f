#pragma once
// Opening a file (a form PDF, the CSV data file) with the application the desktop associates
// with it. The file always goes to the desktop as a file URL, never through a shell or as a
// command. A path the program derives from stored text stays inside the folder it belongs to;
// a file the examiner chose through a dialog opens wherever it is.

#include <QString>
#include <QUrl>
#include <functional>

namespace scrutor {

using UrlOpener = std::function<bool(const QUrl&)>;

// The desktop's own opener (QDesktopServices).
UrlOpener desktop_opener();

// A path derived from stored text, relative to `root` or absolute: only an existing file inside
// `root` (the data folder, or the folder the examiner chose for a file the program wrote there)
// is handed over. Returns false when the file is refused (missing, not a file, outside `root`)
// or the desktop could not open it; the callers show nothing either way.
bool open_with_default_app(const QString& path, const QString& root,
                           const UrlOpener& opener = desktop_opener());

// A file the examiner chose through a file dialog: any existing file.
bool open_chosen_with_default_app(const QString& path, const UrlOpener& opener = desktop_opener());

} // namespace scrutor

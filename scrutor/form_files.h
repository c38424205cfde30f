#pragma once
// Where a form's PDF lives: tavix/<year>/tavix-<number>[(<version>)].pdf or
// tavix/<year>/tavix-<number>-3310.pdf, relative to the data folder. The store's program may
// leave new PDFs in tavix/ itself; they are filed into their year folder the first time the
// examiner station looks for them.

#include <QDate>
#include <QString>

#include <functional>

namespace scrutor {

// Shown before a form's file is opened when the form was saved as a printed form.
inline const QString printed_form_warning =
    QStringLiteral("WARNING: This Tavix was saved as a PRINTED form, this digital copy cannot be "
                   "considered the official document.");

// Opens a form's file from an examiner screen: for a form saved as printed the warning comes
// first. With `only_if_present` a file that is not there (it may have gone since the button was
// enabled) gets neither. `path` is relative to `data_dir`; false when nothing was opened.
bool open_form_file(const QString& data_dir, const QString& path, bool printed,
                    bool only_if_present, const std::function<void(const QString&)>& warn,
                    const std::function<bool(const QString&)>& open);

// Returns the path relative to `data_dir` (with "/"), whether or not the file exists; creates
// the year folder when missing and moves the file there from the home folder.
QString tavix_form_filename(const QString& data_dir, qint64 form_number, int version,
                            const QDate& date, bool is_3310);

QString say_tavix_type(const QString& type);

} // namespace scrutor

#include "runtime/startup.h"

#include "runtime/error_handler.h"
#include "runtime/theme.h"

#include "runtime/process.h"
#include "runtime/station_folder.h"

#include <QDir>
#include <QFileInfo>

namespace runtime {

QString data_folder_from_args(const QStringList& args) {
    const QString option = QStringLiteral("--data");
    const QString with_value = option + u'=';
    QString dir = QDir::currentPath();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == option) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
                return {};
            }
            dir = args[++i];
        } else if (args[i].startsWith(with_value)) {
            dir = args[i].mid(with_value.size());
            if (dir.isEmpty()) {
                return {};
            }
        }
    }
    return QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(dir));
}

bool developer_marker_present(const QString& data_dir) {
    return QFileInfo(QDir(data_dir).filePath(QString::fromLatin1(developer_marker_name))).isFile();
}

StartUp common_start_up(const QStringList& args, Program program, const QString& station_program) {
    StartUp s;
    const StationFolder folder = locate_station_folder(args);
    s.data_dir = folder.dir;
    if (exe_already_running(station_program)) {
        s.already_running = true;
        return s;
    }
    if (folder.source == u"--data" && s.data_dir.isEmpty()) {
        s.errors.push_back({QStringLiteral("--data"), 0, QStringLiteral("no data folder given")});
        return s;
    }
    if (s.data_dir.isEmpty() || !holds_store(s.data_dir)) {
        // Not even the theme file is written: a folder that holds no store is not ours to fill.
        s.no_store =
            no_store_help({s.data_dir, folder.source,
                           folder.error.isEmpty() ? s.data_dir + QStringLiteral(" holds no store")
                                                  : folder.error});
        s.data_dir.clear();
        return s;
    }
    s.developer_machine = developer_marker_present(s.data_dir);
    s.settings = read_settings(s.data_dir, program, &s.errors);
    // Every screen of the program takes the store's colour theme.
    set_theme_colors(s.settings.mtheme_choice);
    return s;
}

void report_settings_errors(StartUp& start, Program program) {
    // A value of the wrong type is logged once and the program goes on with the global's
    // default; only a file that cannot be read at all asks the user.
    QStringList logged;
    auto failure = [](const MemError& failed) {
        RuntimeError error;
        error.kind = ErrorKind::other;
        error.native_code = 1; // the file could not be read
        error.message = failed.text();
        error.command = QStringLiteral("read ") + QFileInfo(failed.file).fileName();
        error.where = std::source_location::current(); // the start-up, not the error's type
        return error;
    };
    while (!start.errors.empty()) {
        const MemError failed = start.errors.front();
        if (failed.wrong_type) {
            if (!logged.contains(failed.text())) {
                logged << failed.text();
                log_error(failure(failed));
            }
            start.errors.erase(start.errors.begin());
        } else if (report_error(failure(failed)) == ErrorAction::retry) {
            std::vector<MemError> again;
            start.settings = read_settings(start.data_dir, program, &again);
            start.errors = std::move(again);
        } else {
            // Ignore (or an end the handler did not carry out): that file's defaults stand.
            start.errors.erase(start.errors.begin());
        }
    }
}

} // namespace runtime

#pragma once
// The start-up both programs share, apart from their screens: where the data folder is, whether
// this is a developer's machine, the single-instance check and the settings.

#include "runtime/settings.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace runtime {

// The file in the data folder that marks a developer's machine.
inline constexpr char developer_marker_name[] = "qelnhere.txt";

// The data folder: the value of `--data DIR` or `--data=DIR`, else the working folder, as a clean
// absolute path. Empty when `--data` is given without a folder. `args` includes the program name.
QString data_folder_from_args(const QStringList& args);

bool developer_marker_present(const QString& data_dir);

struct StartUp {
    QString data_dir;
    bool already_running = false; // end at once, without a message, before anything is opened
    bool developer_machine = false;
    // Set when no store was found (nothing was read or written): what a station shows the
    // person who started it, with how to name the store.
    QString no_store;
    Settings settings;
    std::vector<MemError> errors; // for the error hook, once it is installed
};

// The shared steps in their order: the single-instance check first, then where the store is
// (runtime/station_folder.h), then the theme choice and the settings files. When already running
// or when no store is found nothing else is read, and nothing is written anywhere.
// `station_program` is the customer station's program name the check counts.
StartUp common_start_up(const QStringList& args, Program program,
                        const QString& station_program = QStringLiteral("tavix"));

// Reports each settings file that could not be read through the error hook, once the hook is
// installed: Retry reads the settings again, Ignore goes on with that file's defaults. A value of
// the wrong type in a file that was read is only logged (errorlog and standard error), once.
void report_settings_errors(StartUp& start, Program program);

} // namespace runtime

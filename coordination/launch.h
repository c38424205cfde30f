#pragma once
// The one optional launch argument of a station program: the first word of its command line
// that is not the data folder option.

#include "runtime/startup.h"
#include "store/database.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace coordination {

// `args` includes the program name.
std::optional<QString> launch_argument(const QStringList& args);

// The station program's data folder once the common start-up ran: reports the settings files
// it could not read and opens the database; nullptr after a one-line reason on stderr.
std::unique_ptr<store::Database> open_station_folder(const runtime::StartUp& start,
                                                     const char* program);

// The examiner station's folder: read-only but for its own row (ATF- + `computer_name`), review
// tags, the error log and its window preferences.
std::unique_ptr<store::Database> open_examiner_station_folder(const runtime::StartUp& start,
                                                              const char* program,
                                                              const QString& computer_name);

// The error log's own connection for the examiner station: on PostgreSQL as `examiner_user`
// when the folder names one, whose rights let it append to `errorlog` and no more.
std::unique_ptr<store::Database> open_examiner_log(const QString& data_dir);

} // namespace coordination

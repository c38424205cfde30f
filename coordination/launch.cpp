/*
 * Picks the launch word out of a station program's command line and opens the data folder's
 * database in one of three ways: plainly, with an examiner's limited rights, or as a separate
 * connection for the error log. The two folder openers print the reason for a failure, while the
 * log opener drops it and only returns nullptr.
 */
#include "coordination/launch.h"

#include "coordination/registry.h"
#include "store/open.h"

#include <cstdio>

namespace coordination {

std::optional<QString> launch_argument(const QStringList& args) {
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--data") {
            // Steps over the folder as well: "prog --data /srv 123" gives "123".
            ++i;
        } else if (!args[i].startsWith(u"--data=")) {
            return args[i];
        }
    }
    return std::nullopt;
}

std::unique_ptr<store::Database> open_station_folder(const runtime::StartUp& start,
                                                     const char* program) {
    QString error;
    auto db = store::open_data_folder(start.data_dir, &error);
    if (!db) {
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(error));
    }
    return db;
}

std::unique_ptr<store::Database> open_examiner_station_folder(const runtime::StartUp& start,
                                                              const char* program,
                                                              const QString& computer_name) {
    QString error;
    // For " pc1 " the rights carry "ATF-PC1" and the plain "PC1".
    const store::ExaminerRights rights{scrutor_station_name(computer_name),
                                       computer_name.trimmed().toUpper()};
    auto db = store::open_examiner_folder(start.data_dir, rights, &error);
    if (!db) {
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(error));
    }
    return db;
}

std::unique_ptr<store::Database> open_examiner_log(const QString& data_dir) {
    QString error;
    auto settings = store::connection_settings(data_dir, &error);
    if (!settings) {
        return nullptr;
    }
    // SQLite, or a folder without an examiner user, keeps the user from the settings.
    if (settings->engine == store::Engine::postgresql && !settings->examiner_user.isEmpty()) {
        settings->user = settings->examiner_user;
    }
    return store::Database::open(*settings, &error);
}

} // namespace coordination

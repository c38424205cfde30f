#include "coordination/launch.h"

#include "store/open.h"

#include <cstdio>

namespace coordination {

std::optional<QString> launch_argument(const QStringList& args) {
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--data") {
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

} // namespace coordination

#pragma once
// `ffl init`: a complete new data folder (every table, the settings files, the picture and PDF
// folders, the lookup data), built beside the target and moved into place only when whole.

#include "store/database.h"

#include <QString>
#include <QTextStream>
#include <optional>

namespace ffl {

struct InitRequest {
    QString data_dir;                                  // absolute
    std::optional<store::ConnectionSettings> postgres; // the tables on a server instead of store.db
    QString lookup_dir;                                // where the lookup data files are
    bool demo = false;
    bool force = false;
};

// Parses HOST[:PORT]/DBNAME[?user=U&schema=S]; nullopt with a reason. A password is refused:
// it would end up in the data folder.
std::optional<store::ConnectionSettings> parse_postgres(const QString& text, QString* error);

// Creates the folder; progress goes to `log`. On failure nothing new is left behind and an
// existing folder is untouched.
bool init_data_folder(const InitRequest& request, QTextStream& log, QString* error);

int cmd_init(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace ffl

#pragma once
// Opening a data folder the way every program must: the database is reachable and its schema is
// the version this build knows. A folder of another version is refused, never written to.

#include "store/database.h"

#include <QString>
#include <memory>

namespace store {

// The folder's database, or nullptr with a one-line reason: not a data folder, the server
// cannot be reached, no tables, or a schema version other than `schema_version`.
std::unique_ptr<Database> open_data_folder(const QString& data_dir, QString* error);

// The same for the examiner station: read-only but for its few writes (Database::open_examiner).
std::unique_ptr<Database> open_examiner_folder(const QString& data_dir,
                                               const ExaminerRights& rights, QString* error);

// Makes an engine's message fit on one line (PostgreSQL's carry line breaks).
QString one_line(const QString& text);

} // namespace store

#pragma once
// The examiner station's one writer. Its reading connection is read-only; every insert, update
// and delete of its store objects comes here and is carried out on a connection of its own only
// when it is one of the few writes the examiner may make. Each update and delete is narrowed to
// the examiner's own rows by a condition added here, whatever the caller's condition says.

#include "store/database.h"

namespace store {

class ExaminerWriter {
public:
    ExaminerWriter(std::unique_ptr<Database> db, ExaminerRights rights);

    bool insert(const Record& record, std::source_location loc);
    bool update(const Table& table, const QVariantMap& changes, const QString& where,
                const QVariantList& binds, std::source_location loc);
    int remove(const Table& table, const QString& where, const QVariantList& binds,
               std::source_location loc);

    // The examiner's own short transactions (a review tag: find the details record, add it
    // when missing, set the tag) run on this connection, and so do their reads.
    bool begin(std::source_location loc) { return db_->begin_exclusive(loc); }
    bool commit(std::source_location loc) { return db_->commit(loc); }
    void rollback() { db_->rollback(); }
    std::optional<QSqlQuery> select(const QString& sql, const QVariantList& binds,
                                    std::source_location loc);
    // A statement that reads only: one SELECT, nothing after it.
    static bool plain_select(const QString& sql);

    // Reports a refused write through the error hook.
    static void refuse(const QString& what, std::source_location loc);

private:
    std::unique_ptr<Database> db_;
    ExaminerRights rights_;
};

} // namespace store

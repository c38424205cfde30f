#pragma once
// The examiner station's one writer. Its reading connection is read-only; every insert, update
// and delete of its store objects comes here and is carried out on a connection of its own only
// when it is one of the few writes the examiner may make. Registry and window-preference rows are
// narrowed to the examiner's own by a condition added here, whatever the caller's condition says;
// a firearm's details record may be updated in its review tag alone (any firearm's: tagging any
// firearm is the examiner's right) and inserted only for an item that has none; the error log
// is appended to.

#include "store/database.h"

namespace store {

// On PostgreSQL the examiner station claims its registry row with a session advisory lock keyed
// by its machine name; the examiner role's row policies let a session write only a row whose
// claim it holds, so one examiner station cannot change or remove another's row, and a claim
// ends with the session that held it. `machine` is the SQL expression of the machine name.
QString registry_claim_held(const QString& machine);

// The function through which the examiner role removes its own claimed registry row: the role
// holds no DELETE on the table, as that right would also let it lock the whole table.
inline constexpr char examiner_leave_function[] = "ffl_examiner_leave";

// The check of the examiner role's details-record inserts: true when the item has none, taken
// under a lock of the item, so that two sessions inserting one at once cannot both pass.
inline constexpr char examiner_details_free_function[] = "ffl_examiner_details_free";
// The first key of the advisory lock that check takes (the item is the second).
inline constexpr int examiner_details_lock_key = 4474;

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
    // Takes the registry row's claim unless this session holds it already (PostgreSQL).
    void claim_registry_row(std::source_location loc);

    std::unique_ptr<Database> db_;
    ExaminerRights rights_;
};

} // namespace store

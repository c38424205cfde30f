#pragma once
// The category details of inventory items (firearms, titles, jewelry), read from the store into
// the items' own fields.

#include "runtime/working_list.h"
#include "store/database.h"
#include "store/record.h"
#include "store/table.h"

#include <QtGlobal>
#include <vector>

namespace runtime {

// The detail table of an inventory category: invt_guns (2), invt_titles (3), invt_jewelry (5);
// nullptr for any other category.
const store::Table* detail_table_for(qint64 catid);

// Copies the item's category details (looked up by `item`) over the item's fields of the same
// names. Items of other categories, and items without details, are left as they are.
void load_invt_master_details(store::Database& db, store::Record& item);
// The same for many items, with one query per category, for lists of up to a million rows.
void load_invt_master_details(store::Database& db, std::vector<store::Record>& items);
// The list's current row only, or every row.
void load_invt_master_details(store::Database& db, WorkingList& list, bool this_record_only);

} // namespace runtime

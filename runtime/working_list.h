#pragma once
// A private working list of a screen: rows of one table's layout and a current row.

#include "store/record.h"
#include "store/table.h"

#include <vector>

namespace runtime {

// The a_ lists of the screens. Building one stands for temp_dbf_open (an empty list of the
// table's layout; clear() is the reopening that empties it in place); smart_recno() is the
// 1-based current row, 0 when the list is empty or the position lies outside it.
struct WorkingList {
    explicit WorkingList(const store::Table& layout) : layout(&layout) {}

    const store::Table* layout;
    std::vector<store::Record> rows;
    long current = -1; // 0-based

    void clear() {
        rows.clear();
        current = -1;
    }
    long smart_recno() const {
        return current >= 0 && current < static_cast<long>(rows.size()) ? current + 1 : 0;
    }
    store::Record* current_record() {
        return smart_recno() == 0 ? nullptr : &rows[static_cast<size_t>(current)];
    }
};

} // namespace runtime

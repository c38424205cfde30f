#include "runtime/working_list.h"

#include <gtest/gtest.h>

namespace {

TEST(WorkingList, CurrentRowIsOneBasedAndZeroOutside) {
    runtime::WorkingList list(store::table(u"invt_master"));
    EXPECT_EQ(list.smart_recno(), 0);
    EXPECT_EQ(list.current_record(), nullptr);
    list.rows.resize(3, store::Record(*list.layout));
    list.current = 0;
    EXPECT_EQ(list.smart_recno(), 1);
    list.current = 2;
    EXPECT_EQ(list.smart_recno(), 3);
    EXPECT_EQ(list.current_record(), &list.rows[2]);
    list.current = 3; // after the last row
    EXPECT_EQ(list.smart_recno(), 0);
    list.current = -1; // before the first
    EXPECT_EQ(list.smart_recno(), 0);
    list.current = 1;
    list.clear();
    EXPECT_TRUE(list.rows.empty());
    EXPECT_EQ(list.smart_recno(), 0);
}

} // namespace

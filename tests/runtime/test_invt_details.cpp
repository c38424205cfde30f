#include "runtime/invt_details.h"
#include "tests/support/data_folder.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class InvtDetails : public ::testing::TestWithParam<store::Engine> {
protected:
    void SetUp() override { folder = std::make_unique<testing_support::DataFolder>(GetParam()); }

    store::Database& db() { return folder->db(); }
    void gun(qint64 item, const char* serial, const char* gunman) {
        store::Record r(store::table(u"invt_guns"));
        r.set(u"item", item);
        r.set(u"serial", QString::fromLatin1(serial));
        r.set(u"gunman", QString::fromLatin1(gunman));
        r.set(u"gundate", QDate(2023, 7, 4));
        ASSERT_TRUE(db().insert(r));
    }
    void title(qint64 item, const char* vin) {
        store::Record r(store::table(u"invt_titles"));
        r.set(u"item", item);
        r.set(u"vin", QString::fromLatin1(vin));
        ASSERT_TRUE(db().insert(r));
    }
    static store::Record item(qint64 number, qint64 catid) {
        store::Record r(store::table(u"invt_master"));
        r.set(u"item", number);
        r.set(u"catid", catid);
        r.set(u"desc", QStringLiteral("kept"));
        return r;
    }

    std::unique_ptr<testing_support::DataFolder> folder;
};

TEST_P(InvtDetails, CopiesTheCategoryDetailsOverTheItemsFields) {
    gun(10, "SN10", "Colt");
    gun(30, "SN30", "Ruger");
    gun(40, "SN40", "Glock"); // an item of another category shares the number
    title(40, "VIN40");

    std::vector<store::Record> items{item(30, 2), item(10, 2), item(20, 2), item(40, 3),
                                     item(50, 1)};
    runtime::load_invt_master_details(db(), items);
    EXPECT_EQ(items[0].text(u"serial"), QStringLiteral("SN30"));
    EXPECT_EQ(items[0].text(u"gunman"), QStringLiteral("Ruger"));
    EXPECT_EQ(items[1].text(u"serial"), QStringLiteral("SN10"));
    EXPECT_EQ(items[1].date(u"gundate"), QDate(2023, 7, 4));
    EXPECT_EQ(items[1].text(u"desc"), QStringLiteral("kept"));
    EXPECT_TRUE(items[2].text(u"serial").isEmpty()); // no details
    EXPECT_TRUE(items[3].text(u"serial").isEmpty()); // a title, not the gun of the same number
    EXPECT_TRUE(items[4].text(u"serial").isEmpty());
    EXPECT_EQ(items[0].integer(u"catid"), 2);

    store::Record one = item(40, 2);
    runtime::load_invt_master_details(db(), one);
    EXPECT_EQ(one.text(u"gunman"), QStringLiteral("Glock"));
}

TEST_P(InvtDetails, TitleDetailsGoIntoALayoutThatHasTheirFields) {
    title(7, "VIN7");
    static const store::Table layout{QStringLiteral("a_titles"),
                                     {store::number("item", 9), store::number("catid", 2),
                                      store::text("vin", 25), store::text("desc", 60)},
                                     {}};
    runtime::WorkingList list(layout);
    for (const qint64 n : {7, 8}) {
        store::Record r(layout);
        r.set(u"item", n);
        r.set(u"catid", 3);
        list.rows.push_back(r);
    }
    list.current = 1;
    runtime::load_invt_master_details(db(), list, true);
    EXPECT_TRUE(list.rows[0].text(u"vin").isEmpty()); // only the current row
    list.current = 0;
    runtime::load_invt_master_details(db(), list, true);
    EXPECT_EQ(list.rows[0].text(u"vin"), QStringLiteral("VIN7"));
}

INSTANTIATE_TEST_SUITE_P(Engines, InvtDetails, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace

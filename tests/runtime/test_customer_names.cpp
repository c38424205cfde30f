#include "runtime/customer_names.h"

#include <gtest/gtest.h>

namespace {

class CustomerText : public ::testing::Test {
protected:
    std::optional<store::Record> cust(const char* first, const char* middle, const char* last,
                                      bool vendor = false) const {
        store::Record r(store::table(u"cust"));
        r.set(u"first", QString::fromLatin1(first));
        r.set(u"middle", QString::fromLatin1(middle));
        r.set(u"last", QString::fromLatin1(last));
        r.set(u"vendor", vendor);
        r.set(u"city", QStringLiteral("Belmopan"));
        r.set(u"state", QStringLiteral("CA"));
        r.set(u"zip", QStringLiteral("90210"));
        return r;
    }
};

TEST_F(CustomerText, FormsOfTheCustomerName) {
    struct Case {
        const char* first;
        const char* middle;
        const char* last;
        bool vendor;
        const char* saycust;
        const char* saycustlast;
    };
    const Case cases[] = {
        {"John", "Quincy", "Public", false, "John Q. Public", "Public, John Q."},
        {"John", "", "Public", false, "John Public", "Public, John"},
        {"John", "Quincy", "Public", true, "John Q. Public", "John Quincy Public"},
        {"John", "", "Public", true, "John Public", "John Public"},
        {"", "", "Acme Arms", true, " Acme Arms", " Acme Arms"},
        {"Acme", "", "", true, "Acme ", "Acme "},
        {"", "Q", "", true, " Q. ", " Q "},
        {"", "", "", false, " ", ""},
        {"", "", "", true, " ", ""},
    };
    for (const Case& c : cases) {
        const auto r = cust(c.first, c.middle, c.last, c.vendor);
        EXPECT_EQ(runtime::SAYCUST(r), QString::fromLatin1(c.saycust)) << c.first << c.last;
        EXPECT_EQ(runtime::SAYCUSTLAST(r), QString::fromLatin1(c.saycustlast)) << c.first << c.last;
    }
    EXPECT_EQ(runtime::SAYCSZ(cust("a", "", "b")), QStringLiteral("Belmopan, CA  90210"));
}

TEST_F(CustomerText, NoCustomerGivesEmptyText) {
    EXPECT_EQ(runtime::SAYCUST(std::nullopt), QString());
    EXPECT_EQ(runtime::SAYCUSTLAST(std::nullopt), QString());
    EXPECT_EQ(runtime::SAYCSZ(std::nullopt), QString());
}

} // namespace

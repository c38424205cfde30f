// The one sort rule of the A & D orders: texts in byte order, blank-padded and cut to a width,
// numbers numerically (beyond 32 bits too), ties in load order.
#include "scrutor/ad_orders.h"
#include "scrutor/ad_record.h"

#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <utility>

using namespace scrutor;

namespace {

TEST(AdOrders, TextsComparePaddedInByteOrder) {
    struct Case {
        const char* a;
        const char* b;
        size_t width;
        int expected;
    };
    const Case cases[] = {
        {"SMITH", "SMITH, J", 0, -1},       // a blank sorts before ","
        {"SMITH ", "SMITH", 0, 0},          // trailing blanks are padding
        {" ACME", "ACME", 0, -1},           // a vendor without a first name starts with a blank
        {"COLT", "Colt", 0, -1},            // upper case before lower case
        {"A\x01", "A", 0, -1},              // below a blank
        {"ABCDEFGHIJ", "ABCDEFGHIZ", 9, 0}, // cut to nine characters
        {"\xc3\xa9X", "\xc3\xa9Y", 1, 0},   // the width counts characters, not bytes
        {"", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(compare_padded(c.a, c.b, c.width), c.expected);
        EXPECT_EQ(compare_padded(c.b, c.a, c.width), -c.expected);
    }
}

TEST(AdOrders, TextOrderUsesTheRuleAndKeepsTiesInLoadOrder) {
    const std::vector<std::string_view> keys = {"GLOCK 19 9MM",   "COLT", "GLOCK 19 9MM", "",
                                                "GLOCK 19 9MM X", "Colt", "GLOCK 19"};
    EXPECT_EQ(order_by_text(keys), (std::vector<uint32_t>{3, 1, 5, 6, 0, 2, 4}));
}

TEST(AdOrders, NumbersSortNumericallyWithTiesInLoadOrder) {
    EXPECT_EQ(order_by_number(std::vector<int64_t>{5, -2, 0, 5, 3}),
              (std::vector<uint32_t>{1, 2, 4, 0, 3}));
    // Beyond 32 bits: the wide path.
    EXPECT_EQ(order_by_number(std::vector<int64_t>{int64_t{1} << 40, 7, -(int64_t{1} << 40), 7}),
              (std::vector<uint32_t>{2, 1, 3, 0}));
}

// Large books: keys within a few times the book's size are counted into place, wider ones
// compared; either way the order is the stable sort's.
TEST(AdOrders, LargeNumberOrdersAreTheStableSort) {
    // span, and where it lies: keys counted into place are told apart by their low 32 bits.
    for (const auto& [span, offset] :
         {std::pair{int64_t{7}, int64_t{0}}, std::pair{int64_t{40000}, int64_t{0}},
          std::pair{int64_t{4 * 5000 - 1}, int64_t{0}}, std::pair{int64_t{4 * 5000}, int64_t{0}},
          std::pair{int64_t{1} << 40, int64_t{0}},
          std::pair{int64_t{4 * 5000 - 1}, (int64_t{1} << 32) - 7},
          std::pair{int64_t{4 * 5000 - 1}, -(int64_t{3} << 40)}}) {
        std::vector<int64_t> keys;
        uint64_t seed = 5;
        for (int i = 0; i < 5000; ++i) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            keys.push_back(static_cast<int64_t>((seed >> 20) % static_cast<uint64_t>(span)) -
                           span / 2 + offset);
        }
        keys[17] = -span / 2 + offset; // both ends present
        keys[18] = span - 1 - span / 2 + offset;
        std::vector<uint32_t> expected(keys.size());
        std::iota(expected.begin(), expected.end(), 0u);
        std::stable_sort(expected.begin(), expected.end(),
                         [&keys](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
        EXPECT_EQ(order_by_number(keys), expected) << span << " " << offset;
    }
}

TEST(AdOrders, EveryColumnHasItsOrder) {
    ASSERT_EQ(ad_columns().size(), ad_order_count);
    for (const AdColumn& c : ad_columns()) {
        EXPECT_EQ(ad_order_named(QString::fromLatin1(c.name)), c.order);
        EXPECT_EQ(ad_column_of(c.order).header, c.header);
    }
    EXPECT_EQ(ad_order_named(u"price"), std::nullopt);
}

} // namespace

namespace {

TEST(AdOrders, TheOrderAgreesWithTheCompareOnManyTexts) {
    // Texts of blanks, control characters, both cases and an accent, long and short; a book
    // large enough to be sorted on several threads too.
    for (const int count : {3000, 250000}) {
        const char* pieces[] = {"A", "a", " ", "\x01", "B", "\xc3\xa9", "AAAAAAAA", ""};
        std::vector<std::string> texts;
        uint32_t seed = 7;
        for (int i = 0; i < count; ++i) {
            std::string t;
            const int parts = static_cast<int>((seed = seed * 1103515245u + 12345u) >> 28);
            for (int k = 0; k < parts; ++k) {
                t += pieces[((seed = seed * 1103515245u + 12345u) >> 16) % 8];
            }
            texts.push_back(t);
        }
        const std::vector<std::string_view> keys(texts.begin(), texts.end());
        for (const size_t width : {size_t{0}, size_t{5}, size_t{12}}) {
            const std::vector<uint32_t> order = order_by_text(keys, width);
            ASSERT_EQ(order.size(), keys.size());
            for (size_t k = 1; k < order.size(); ++k) {
                const int c = compare_padded(keys[order[k - 1]], keys[order[k]], width);
                ASSERT_LE(c, 0) << k;
                if (c == 0) {
                    ASSERT_LT(order[k - 1], order[k]) << k;
                }
            }
        }
    }
}

// Texts kept once per value are sorted by rank; the order is the one the texts give, for few
// values and for many, equal texts under different references and texts equal only in their
// first `width` characters included.
TEST(AdOrders, RankedOrdersAreTheTextOrders) {
    const std::string long_a(60, 'A');
    // values, whether some records hold their own copy: 700 shared values are more than the
    // rank table's first size holds, fewer than the quarter of the book that falls back.
    for (const auto& [values, copies] : {std::pair{size_t{12}, true}, std::pair{size_t{2500}, true},
                                         std::pair{size_t{700}, false}}) {
        AdBook book;
        std::vector<uint32_t> status;
        std::vector<std::string> texts, cut_texts;
        uint32_t seed = 11;
        for (int i = 0; i < 3000; ++i) {
            seed = seed * 1103515245u + 12345u;
            const size_t v = (seed >> 8) % values;
            texts.push_back("T" + std::to_string(v % 7) + std::string(v % 3, ' ') + "X" +
                            std::to_string(v));
            // Under the status width of 50 these differ only past it.
            cut_texts.push_back(long_a + std::to_string(v % 5));
            AdRecord r;
            // The same text as its own copy or as the shared one: two references, one rank.
            r.t[static_cast<size_t>(T::desc)] = !copies || (seed & 1) != 0
                                                    ? book.strings.intern_utf8(texts.back())
                                                    : book.strings.add_utf8(texts.back());
            status.push_back(book.strings.intern_utf8(cut_texts.back()));
            book.records.push_back(r);
        }
        const std::vector<std::string_view> desc(texts.begin(), texts.end());
        const std::vector<std::string_view> cut(cut_texts.begin(), cut_texts.end());
        const AdOrderTexts keys{{}, status};
        EXPECT_EQ(build_ad_order(book, keys, AdOrder::desc), order_by_text(desc)) << values;
        EXPECT_EQ(build_ad_order(book, keys, AdOrder::status), order_by_text(cut, 50)) << values;
    }
}

// A large book whose first records mostly hold texts of their own (sale numbers) gives up the
// ranking early; the order is the text order all the same, ties in record order.
TEST(AdOrders, AnOrderOfMostlyDistinctFirstTextsIsTheTextOrder) {
    AdBook book;
    std::vector<std::string> texts;
    const int n = 300000;
    for (int i = 0; i < n; ++i) {
        // The first 70,000 each their own; then a few values, equal to some of the earlier ones.
        texts.push_back("Sale " + std::to_string(i < 70000 ? (i * 7919) % 70000 : i % 13));
        AdRecord r;
        r.t[static_cast<size_t>(T::desc)] = book.strings.intern_utf8(texts.back());
        book.records.push_back(r);
    }
    const std::vector<std::string_view> desc(texts.begin(), texts.end());
    EXPECT_EQ(build_ad_order(book, {}, AdOrder::desc), order_by_text(desc));
}

} // namespace

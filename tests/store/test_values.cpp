// A value brought to its field's type from text: numbers round to the nearest whole number, and
// text that is no number a field can hold (too large, not finite) reads as the blank instead of
// overflowing (found by the dates fuzzer).
#include "store/record.h"

#include <gtest/gtest.h>

using namespace store;

TEST(Values, NumbersFromTextRoundOrReadAsBlank) {
    const Field weight = number("e13_wght", 3);
    const struct {
        const char* text;
        qint64 value;
    } cases[] = {
        {"150", 150},      {"149.5", 150}, {"-2.5", -3}, {"abc", 0},
        {"4.4e77", 0},     {"-1e300", 0},  {"inf", 0},   {"nan", 0},
        {"9000000000000000000", 9000000000000000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalised(weight, QString::fromLatin1(c.text)).toLongLong(), c.value) << c.text;
    }
}

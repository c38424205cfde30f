#include "runtime/text.h"

#include <gtest/gtest.h>

namespace {

TEST(ConvertTime, ShowsTwelveHourTimes) {
    struct Case {
        const char* time;
        bool with_seconds;
        bool pad_hour;
        const char* shown;
    };
    const Case cases[] = {
        {"00:05:09", false, false, "12:05 am"},   {"00:05:09", true, true, "12:05:09 am"},
        {"13:45:00", false, false, "1:45 pm"},    {"13:45:00", false, true, "01:45 pm"},
        {"12:00:00", false, false, "12:00 pm"},   {"12:30:15", true, true, "12:30:15 pm"},
        {"09:07:03", false, false, "9:07 am"},    {"11:59:59", true, false, "11:59:59 am"},
        {"23:59:59", true, false, "11:59:59 pm"}, {"", true, true, ""},
        {"        ", false, false, ""},           {"9:07:03", false, false, ""},
        {"24:00:00", false, false, ""},           {"12:60:00", false, false, ""},
        {"ab:cd:ef", false, false, ""},           {"12-30-15", false, false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runtime::convert_time(QString::fromLatin1(c.time), c.with_seconds, c.pad_hour),
                  QString::fromLatin1(c.shown))
            << c.time << " seconds " << c.with_seconds << " pad " << c.pad_hour;
    }
}

TEST(JustDigits, KeepsOnlyTheDigitsOfText) {
    EXPECT_EQ(runtime::just_digits(QStringLiteral("A1-B2 3")), QStringLiteral("123"));
    EXPECT_EQ(runtime::just_digits(QStringLiteral("(214) 555-0100")), QStringLiteral("2145550100"));
    EXPECT_EQ(runtime::just_digits(QStringLiteral("none")), QString());
    EXPECT_EQ(runtime::just_digits(QString::fromUtf8("\xd9\xa3"
                                                     "4")),
              QStringLiteral("4"));
    EXPECT_EQ(runtime::just_digits(123), QString());
    EXPECT_EQ(runtime::just_digits(12.5), QString());
    EXPECT_EQ(runtime::just_digits(true), QString());
    EXPECT_EQ(runtime::just_digits(QDate(2023, 1, 2)), QString());
    EXPECT_EQ(runtime::just_digits(QVariant()), QString());
}

TEST(AgeInYears, CountsWholeYears) {
    struct Case {
        QDate dob, ref;
        int age;
    };
    const Case cases[] = {
        {QDate(1990, 7, 4), QDate(2023, 7, 3), 32},  // day before the birthday
        {QDate(1990, 7, 4), QDate(2023, 7, 4), 33},  // the birthday
        {QDate(1990, 7, 4), QDate(2023, 6, 30), 32}, // earlier month
        {QDate(1990, 7, 4), QDate(2023, 12, 1), 33}, // later month
        {QDate(2000, 2, 29), QDate(2021, 2, 28), 20},
        {QDate(2000, 2, 29), QDate(2021, 3, 1), 21},
        {QDate(2000, 2, 29), QDate(2024, 2, 29), 24},
        {QDate(2025, 5, 1), QDate(2023, 5, 1), -2}, // a birth after the reference
        {QDate(2023, 5, 2), QDate(2023, 5, 1), -1},
        {QDate(), QDate(2023, 5, 1), 0},
        {QDate(1990, 1, 1), QDate(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runtime::age_in_years(c.dob, c.ref), c.age)
            << c.dob.toString(Qt::ISODate).toStdString() << " at "
            << c.ref.toString(Qt::ISODate).toStdString();
    }
}

TEST(TextEquality, PlainEqualityIsAPrefixTestExactTrimsBoth) {
    EXPECT_TRUE(runtime::text_equals(u"BELIZE CITY", u"BELIZE"));
    EXPECT_TRUE(runtime::text_equals(u"Office Blue 2", u"Office Blue"));
    EXPECT_TRUE(runtime::text_equals(u"READY", u""));
    EXPECT_FALSE(runtime::text_equals(u"BELIZE", u"BELIZE CITY"));
    EXPECT_FALSE(runtime::text_equals(u"belize", u"BELIZE"));
    EXPECT_TRUE(runtime::text_equals_exactly(u"READY ", u" READY"));
    EXPECT_FALSE(runtime::text_equals_exactly(u"READY2", u"READY"));
    EXPECT_FALSE(runtime::text_equals_exactly(u"", u"READY"));
}

} // namespace

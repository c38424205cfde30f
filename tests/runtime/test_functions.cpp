/*
 * Checks the runtime helpers that turn times, dates, names and addresses into text, and the
 * working list with the details loaded into its items. The text helpers are called directly with
 * tables of inputs and exact results, blanks and invalid values included. The customer tests build
 * records in memory and need no database. The detail tests insert gun and title rows into a data
 * folder, run the loader over items and read the fields back, once for each database engine
 * supplied by the test support code.
 */
#include "runtime/functions.h"
#include "tests/support/data_folder.h"

#include <QSysInfo>
#include <gtest/gtest.h>

namespace {

TEST(ConvertTime, ShowsTwelveHourTimes) {
    struct Case {
        const char* time;
        bool with_seconds;
        bool pad_hour;
        const char* shown;
    };
    // Input has to be exactly two digits each for hour, minute and second with colons between; a
    // one-digit hour, hour 24, minute 60, letters or dashes give empty text. Hour 00 becomes 12 am
    // and 13 becomes 1 pm. Seconds left out are cut, not rounded: 09:07:03 shows 9:07 am.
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
    // The escaped bytes make one character outside ASCII, which is dropped while the 4 stays. The
    // literal is in two parts because a hex escape takes in every hex digit after it, and would
    // swallow the 4.
    EXPECT_EQ(runtime::just_digits(QString::fromUtf8("\xd9\xa3"
                                                     "4")),
              QStringLiteral("4"));
    // Only text is searched for digits. A number gives empty text even though it would print as
    // digits, and so do a bool, a date and an empty variant.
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
    // The results equal the difference in years, less one while the birthday is still to come in
    // the reference year: 2023 - 1990 is 33, so July 3 gives 32. A February 29 birth turns a year
    // older on March 1 in a common year. The same rule goes below zero, and an invalid date on
    // either side gives 0.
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

// The order of arguments matters for text_equals: the second must be the start of the first, so
// swapping them turns a match into a mismatch. An empty second text matches anything, and case
// counts. The exact form ignores outer spaces but wants the whole text equal.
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

// The century is lost, so 1999 shows as 99 and 2000 as 00; the text cannot be turned back into a
// date without knowing it. An invalid date gives empty text.
TEST(FormatDate, WritesMonthDayTwoDigitYear) {
    EXPECT_EQ(runtime::format_date(QDate(2023, 7, 4)), QStringLiteral("07/04/23"));
    EXPECT_EQ(runtime::format_date(QDate(1999, 12, 31)), QStringLiteral("12/31/99"));
    EXPECT_EQ(runtime::format_date(QDate(2000, 1, 1)), QStringLiteral("01/01/00"));
    EXPECT_EQ(runtime::format_date(QDate()), QString());
}

TEST(ComputerName, ComesFromTheEnvironmentElseTheHostName) {
    const QByteArray saved = qgetenv("COMPUTERNAME");
    // qgetenv returns empty bytes both for an unset variable and for an empty one, so whether it
    // was set is kept apart for the restore at the end.
    const bool had = qEnvironmentVariableIsSet("COMPUTERNAME");
    qputenv("COMPUTERNAME", "  counter-2 ");
    // The value from the environment is trimmed and put in capitals; the host name used in its
    // place is in capitals too.
    EXPECT_EQ(runtime::computer_name(), QStringLiteral("COUNTER-2"));
    qunsetenv("COMPUTERNAME");
    const QString host = runtime::computer_name();
    EXPECT_FALSE(host.isEmpty());
    EXPECT_EQ(host, QSysInfo::machineHostName().toUpper());
    // Puts the variable back for tests that run later in the same process. If it was not set
    // before, it simply stays unset.
    if (had) {
        qputenv("COMPUTERNAME", saved);
    }
}

TEST(CompanyText, NamesAndAddressLineForReports) {
    runtime::CompanySettings c;
    c.c_company = QStringLiteral(" Acme Pawn ");
    c.c_tlcompany = QStringLiteral(" Acme Title ");
    // Spaces alone count as no name, so asking for this one falls back to c_company.
    c.c_rtcompany = QStringLiteral("  ");
    c.c_rcity = QStringLiteral(" Dallas ");
    c.c_rstate = QStringLiteral(" TX ");
    c.c_rzip = QStringLiteral(" 75001 ");
    EXPECT_EQ(runtime::company_name(c), QStringLiteral("Acme Pawn"));
    EXPECT_EQ(runtime::company_name(c, true), QStringLiteral("Acme Title"));
    EXPECT_EQ(runtime::company_name(c, false, true), QStringLiteral("Acme Pawn")); // empty check
    EXPECT_EQ(runtime::company_name(c, false, false, true), QStringLiteral("Acme Pawn"));
    EXPECT_EQ(runtime::company_name(c, true, true, true), QStringLiteral("Acme Title"));
    // With a check name filled in, the call that asks for it no longer falls back to the main
    // company name.
    c.c_ckcompany = QStringLiteral("Acme Checks");
    EXPECT_EQ(runtime::company_name(c, false, true, true), QStringLiteral("Acme Checks"));
    EXPECT_EQ(runtime::company_csz(c), QStringLiteral("Dallas, TX 75001"));
    // Without a state the comma after the city stays and a single space comes before the zip, so
    // no double gap is left.
    c.c_rstate.clear();
    EXPECT_EQ(runtime::company_csz(c), QStringLiteral("Dallas, 75001"));
}

class CustomerText : public ::testing::Test {
protected:
    // Returns an optional because the name functions take one, with nullopt standing for no
    // customer. City, state and zip are fixed, as the name cases do not depend on them.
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
    // SAYCUST cuts the middle name to an initial with a full stop. SAYCUSTLAST puts the last name
    // first, except for a vendor, whose name runs in natural order with the middle name whole.
    // Spaces around missing parts are kept: a vendor with only a last name gives " Acme Arms", and
    // one with only a first name gives "Acme " with a trailing space.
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
    // Two spaces stand between state and zip here, where company_csz writes one.
    EXPECT_EQ(runtime::SAYCSZ(cust("a", "", "b")), QStringLiteral("Belmopan, CA  90210"));
}

TEST_F(CustomerText, NoCustomerGivesEmptyText) {
    EXPECT_EQ(runtime::SAYCUST(std::nullopt), QString());
    EXPECT_EQ(runtime::SAYCUSTLAST(std::nullopt), QString());
    EXPECT_EQ(runtime::SAYCSZ(std::nullopt), QString());
}

TEST(WorkingList, CurrentRowIsOneBasedAndZeroOutside) {
    runtime::WorkingList list(store::table(u"invt_master"));
    EXPECT_EQ(list.smart_recno(), 0);
    EXPECT_EQ(list.current_record(), nullptr);
    // Three blank records with the list's own layout; the checks below depend on position alone,
    // not on content.
    list.rows.resize(3, store::Record(*list.layout));
    list.current = 0;
    EXPECT_EQ(list.smart_recno(), 1);
    list.current = 2;
    EXPECT_EQ(list.smart_recno(), 3);
    // The result is the address of the element inside rows, not of a copy, so changes through it
    // reach the list. Anything that makes the vector move its storage leaves the pointer invalid.
    EXPECT_EQ(list.current_record(), &list.rows[2]);
    list.current = 3; // after the last row
    EXPECT_EQ(list.smart_recno(), 0);
    list.current = -1; // before the first
    EXPECT_EQ(list.smart_recno(), 0);
    // Points at a real row first, so that the 0 after clear comes from the emptied list and not
    // from a position that was already outside.
    list.current = 1;
    list.clear();
    EXPECT_TRUE(list.rows.empty());
    EXPECT_EQ(list.smart_recno(), 0);
}

class InvtDetails : public ::testing::TestWithParam<store::Engine> {
protected:
    // Each test gets a fresh fixture and so a new data folder for its engine; rows put in by one
    // test are not found by the next.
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
    // The category number decides which detail table is used: the tests get gun details for 2,
    // title details for 3 and nothing for 1.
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

    // The items are out of number order, so details given out by position would land on the wrong
    // rows. Item 20 is in the gun category without a gun row, and 40 has both a gun and a title.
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
    // Loading adds detail fields but must leave the item's own fields, such as the category, as
    // they were.
    EXPECT_EQ(items[0].integer(u"catid"), 2);

    // The same number 40 now carries category 2 and takes the gun details, this time through the
    // form that loads a single record.
    store::Record one = item(40, 2);
    runtime::load_invt_master_details(db(), one);
    EXPECT_EQ(one.text(u"gunman"), QStringLiteral("Glock"));
}

TEST_P(InvtDetails, TitleDetailsGoIntoALayoutThatHasTheirFields) {
    title(7, "VIN7");
    // Static, so that the table outlives the list and records built on it. Unlike a full item
    // table it has just four fields, among them the vin that the title supplies.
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
    // Starts on item 8, which has no title row. Item 7 does have one, so a vin in row 0 after this
    // call would mean the loader went beyond the current row.
    list.current = 1;
    runtime::load_invt_master_details(db(), list, true);
    EXPECT_TRUE(list.rows[0].text(u"vin").isEmpty()); // only the current row
    // Moving to item 7 and making the same call now fills its vin, which shows that the blank
    // before came from the choice of row and not from missing data.
    list.current = 0;
    runtime::load_invt_master_details(db(), list, true);
    EXPECT_EQ(list.rows[0].text(u"vin"), QStringLiteral("VIN7"));
}

// Runs each InvtDetails test once for every engine that engines() returns, with EngineName making
// the suffix that tells the runs apart.
INSTANTIATE_TEST_SUITE_P(Engines, InvtDetails, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace

#include "runtime/functions.h"

#include <QSysInfo>
#include <gtest/gtest.h>

namespace {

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

} // namespace

// The A & D columns and texts of one record, case by case: each row names a record (with its
// linked form and police record, or without them), the settings, a function and its text.
#include "scrutor/ad_format.h"
#include "tests/scrutor/ad_fixture.h"

#include <functional>
#include <gtest/gtest.h>

using namespace scrutor;
using scrutor_tests::AdCase;
using scrutor_tests::Fields;
using scrutor_tests::Switches;

namespace {

using Fn = std::function<QString(const AdRow&, const AdSettings&)>;

// One row of the table. The rows fill it by position, so the order of the members matters, and a
// new member must go last with a default or every row needs an edit. A row whose expected text is
// QString() also accepts an empty but non-null result, because Qt compares the two as equal.
struct TextCase {
    const char* name;
    AdCase rec;
    // A std::function rather than a plain function pointer, since address() returns a lambda with
    // a captured line letter, which would not convert to a pointer.
    Fn fn;
    QString expected;
    // Last and defaulted, so that just the rows that depend on a setting have to spell one out,
    // such as {.middle = true}.
    Switches sw = Switches();
};

// These adapters give functions with and without a settings argument one signature. They must stay
// above cases: objects at namespace scope in one source file are initialised from top to bottom,
// and the table copies these wrappers while it is being built, so a wrapper defined further down
// would be copied before it exists.
const Fn status = [](const AdRow& r, const AdSettings&) { return say_log_status(r); };
// Reads the same status fields as say_log_status but words them differently: the shape stolen is
// "Stolen" there and "Shoplifted" here, a closed record without a status is "Redeem" there and
// "Redeemed" here. An unknown status is blank there and "Unknown" here. The two texts are not
// interchangeable.
const Fn detail = [](const AdRow& r, const AdSettings&) { return status_to_text(r); };
// The tavix number wins over the paper form's number: 512 together with gun4473 88 gives "E512",
// 88 alone gives "88" without a prefix, and neither gives an empty text.
const Fn number = [](const AdRow& r, const AdSettings&) { return say_log_4473_number(r); };
// The text is origtype followed by pawn, so P and 1234 give "P1234". A record without a pawn
// number still gets a text, "B0", because the missing number reads as zero. The ss value of the
// manual row replaces the whole ticket, even though that row also has a type and a number.
const Fn ticket = [](const AdRow& r, const AdSettings&) { return say_log_ticket(r); };
// Vendors are written first name first and persons last name first with a comma. The names are
// trimmed before they are joined ("GULF " and "COAST" leave one blank between them), but a vendor
// with just a last name keeps the joining blank in front: " ACME".
const Fn acq_from = [](const AdRow& r, const AdSettings&) { return say_log_acquisition_from(r); };
// Takes the settings because an in-house firearm is given the store's own name. For a sale the
// linked form's buyer comes first, and the names on the record are used when the form is absent or
// has no buyer names, even if it names a business. With gunidtype 8 the record's name is written
// first name first, without the comma.
const Fn dis_to = [](const AdRow& r, const AdSettings& s) { return say_log_disposed_to(r, s); };
// Each case has its own source with a fallback. A stolen firearm takes the police record's
// shoplift date and a pickup its pickup date, but just when that record is of the matching kind;
// otherwise the disposed date stands. A sale takes e36_dot from the form before gundate from the
// record, and an in-house firearm takes the date in the settings.
const Fn dis_date = [](const AdRow& r, const AdSettings& s) { return dispose_date(r, s); };
// By default the middle name is cut to an initial, so ALLEN gives "JOHN A. SMITH"; the middle
// switch keeps it whole. The id switch adds a second line for id type 1, while types 0, 8 and 9
// add none.
const Fn dis_name = [](const AdRow& r, const AdSettings& s) { return dispose_name(r, s); };
// The form's identification is used as a whole when it has a number. If e26a_num is blank, the
// form's type and state are ignored too and the record's own fields are read: gunidtype 3 with no
// state or number gives just "Passport", not "TN Passport".
const Fn dis_id = [](const AdRow& r, const AdSettings&) { return dispose_id(r); };
// For a person the address and city lines are written even when blank, so "JOHN SMITH" is followed
// by two line breaks. A licensee, gunaidtype 8, gets the licence line instead of an address, in
// the full form when the ffl switch is set.
const Fn acq_name = [](const AdRow& r, const AdSettings& s) { return acquisition_name(r, s); };
// Binds the line letter so that the result fits the Fn signature. In the in-house and pickup rows
// A asks for the first line, C for the last and B or an empty letter for both, while a sale with a
// form number answers B with that number. The lambda keeps the pointer and not the characters, so
// pass a string literal, which lives as long as the program; the characters are read when the test
// runs, long after this call.
Fn address(const char* line) {
    return [line](const AdRow& r, const AdSettings& s) {
        return dispose_address(r, s, QString::fromLatin1(line));
    };
}

// The separator within texts of several lines. It must match exactly, as a lone line feed would
// fail the comparison, and it has to be initialised before the table that joins with it.
const QString crlf = QStringLiteral("\r\n");
// Hidden inside the lambdas above that name their settings parameter s, so a text literal there
// needs another conversion.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Record shapes the cases share.
Fields sold(Fields more = {}) {
    // The names and dates differ from those in buyer_form (JOHN ALLEN SMITH on 3/4 against JANE
    // QUINN DOE on 5/6), so an expected text shows which of the two sources was read. No form
    // number or id type is set here; the rows add them where they matter.
    Fields f = {{u"status", s("S")},
                {u"sellpawn", 77},
                {u"gunfirst", s("JOHN")},
                {u"gunmid", s("ALLEN")},
                {u"gunlast", s("SMITH")},
                {u"gunadd", s("9 ELM ST")},
                {u"guncsz", s("TULSA OK 74103")},
                {u"gundate", QDate(2023, 3, 4)}};
    // Appended and not merged, so a field given again is in the list twice and the rows rely on
    // the later value winning: gunmid ALLEN followed by an empty gunmid must read as "JOHN SMITH".
    // Putting the extra fields in front would undo such overrides.
    f.insert(f.end(), more.begin(), more.end());
    return f;
}
// A form whose check has gone through: estatus 5 reads as "NICS Proceed" and makes the sale a
// transfer. The trailing blank in the last name is deliberate input for trimming, since the
// expected text is "DOE, JANE QUINN". The number 512 is the one that the rows with this form put
// on the sale.
const Fields buyer_form = {{u"tavix_num", 512},
                           {u"e9_last", s("DOE ")},
                           {u"e9_frst", s("JANE")},
                           {u"e9_mid", s("QUINN")},
                           {u"estatus", 5},
                           {u"e36_dot", QDate(2023, 5, 6)},
                           {u"e26a_type", s("DRIVER'S LICENSE")},
                           {u"e26a_ia", s("TN")},
                           {u"e26a_num", s("D123")}};
// Takes its lists by value, so a row can vary buyer_form without changing it for the rows after
// it. As in sold(), a later entry overrides an earlier one: estatus 5 followed by 8 reads as
// delayed.
Fields with(Fields base, Fields more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}
// Under status 1 the sub-status decides the meaning: 0 and 1 are stolen, 2 is a police hold and 3
// a pickup. The disposed date is there as the fallback for rows without a usable police record,
// which therefore expect 01/09/23.
const Fields stolen = {{u"status", s("1")}, {u"substat", 1}, {u"disposed", QDate(2023, 1, 9)}};
const Fields pickup = {{u"status", s("1")}, {u"substat", 3}, {u"disposed", QDate(2023, 1, 9)}};
// Has no disposed date because a held firearm still counts as in house: its date, name and address
// come from the settings, as 12/31/23 and "STORE INVENTORY" show.
const Fields hold = {{u"status", s("1")}, {u"substat", 2}};

const std::vector<TextCase> cases = {
    // say_log_status
    {"status consigned", {{{u"status", s("I")}, {u"consign", true}}}, status, s("Consigned")},
    {"status inventory", {{{u"status", s(" I ")}}}, status, s("Inventory")},
    {"status manual", {{{u"status", s("G")}}}, status, s("Manual Entry")},
    {"status sale", {sold()}, status, s("Sale 77")},
    {"status sale with proceed form",
     {sold({{u"tavix_num", 512}}), buyer_form},
     status,
     s("Sale 77 NICS Proceed")},
    {"status sale with delayed form",
     {sold({{u"tavix_num", 512}}), with(buyer_form, {{u"estatus", 8}})},
     status,
     s("Sale 77 NICS Delayed")},
    {"status form status above 15 has no text",
     {sold({{u"tavix_num", 512}}), with(buyer_form, {{u"estatus", 16}})},
     status,
     s("Sale 77")},
    {"status missing form has no suffix", {sold({{u"tavix_num", 999}})}, status, s("Sale 77")},
    {"status layaway", {{{u"status", s("L")}, {u"lay", 12}}}, status, s("Layaway 12")},
    {"status stolen 0", {{{u"status", s("1")}, {u"substat", 0}}}, status, s("Stolen")},
    {"status stolen 1", {stolen}, status, s("Stolen")},
    {"status police hold", {hold}, status, s("Police Hold")},
    {"status police pickup", {pickup}, status, s("Police Pickup")},
    {"status damaged", {{{u"status", s("2")}, {u"open", true}}}, status, s("Damaged")},
    {"status in pawn", {{{u"open", true}}}, status, s("In Pawn")},
    {"status redeemed", {{}}, status, s("Redeem")},
    {"status collection open", {{{u"status", s("3")}, {u"open", true}}}, status, s("In Pawn")},
    {"status collection closed", {{{u"status", s("3")}}}, status, QString()},
    {"status unknown", {{{u"status", s("X")}}}, status, QString()},
    // status_to_text
    {"detail consigned manual",
     {{{u"status", s("I")}, {u"noninvt", true}, {u"consign", true}}},
     detail,
     s("Consigned (manual entry)")},
    {"detail consigned", {{{u"status", s("I")}, {u"consign", true}}}, detail, s("Consigned")},
    {"detail inventory manual",
     {{{u"status", s("I")}, {u"noninvt", true}}},
     detail,
     s("Inventory (manual entry)")},
    {"detail bundle", {{{u"status", s("I")}, {u"bundle", 4}}}, detail, s("Inventory (bundle)")},
    {"detail inventory", {{{u"status", s("I")}}}, detail, s("Inventory")},
    {"detail manual gun", {{{u"status", s("G")}}}, detail, s("Manual A & D Gun Entry")},
    {"detail sold manual",
     {{{u"status", s("S")}, {u"noninvt", true}}},
     detail,
     s("Sold (manual entry)")},
    {"detail sold", {sold()}, detail, s("Sold")},
    {"detail layaway manual",
     {{{u"status", s("L")}, {u"noninvt", true}}},
     detail,
     s("Layaway (manual entry)")},
    {"detail layaway", {{{u"status", s("L")}}}, detail, s("Layaway")},
    {"detail shoplifted", {stolen}, detail, s("Shoplifted")},
    {"detail hold", {hold}, detail, s("Police Hold")},
    {"detail pickup", {pickup}, detail, s("Police Pickup")},
    {"detail damaged", {{{u"status", s("2")}}}, detail, s("Damaged")},
    {"detail collection", {{{u"status", s("3")}, {u"open", true}}}, detail, s("In Collection")},
    {"detail in pawn", {{{u"open", true}}}, detail, s("In Pawn")},
    {"detail redeemed", {{}}, detail, s("Redeemed")},
    {"detail unknown", {{{u"status", s("Z")}}}, detail, s("Unknown")},
    // say_log_4473_number and say_log_ticket
    {"4473 tavix", {sold({{u"tavix_num", 512}, {u"gun4473", 88}})}, number, s("E512")},
    {"4473 paper", {sold({{u"gun4473", 88}})}, number, s("88")},
    {"4473 none", {sold()}, number, QString()},
    {"ticket manual",
     {{{u"ss", s("GUN-MA-NUAL")}, {u"origtype", s("P")}, {u"pawn", 5}}},
     ticket,
     s("Manual Entry")},
    {"ticket",
     {{{u"ss", s("ABC-12-3456")}, {u"origtype", s("P")}, {u"pawn", 1234}}},
     ticket,
     s("P1234")},
    {"ticket without number", {{{u"origtype", s("B")}}}, ticket, s("B0")},
    // say_log_acquisition_from
    {"acquired from vendor",
     {{{u"vendoritem", true},
       {u"gunafirst", s("GULF ")},
       {u"gunamid", s("COAST")},
       {u"gunalast", s("ARMS")}}},
     acq_from,
     s("GULF COAST ARMS")},
    {"acquired from vendor with last name only",
     {{{u"vendoritem", true}, {u"gunalast", s("ACME")}}},
     acq_from,
     s(" ACME")},
    {"acquired from person",
     {{{u"gunafirst", s("JOHN")}, {u"gunamid", s("A")}, {u"gunalast", s("SMITH")}}},
     acq_from,
     s("SMITH, JOHN A")},
    {"acquired from person without middle",
     {{{u"gunafirst", s("JOHN")}, {u"gunalast", s("SMITH")}}},
     acq_from,
     s("SMITH, JOHN")},
    // say_log_disposed_to, by case
    {"disposed to stolen",
     {stolen, std::nullopt, Fields{{u"status", 1}, {u"complaint", s(" A-77 ")}}},
     dis_to,
     s("ATF Incident # A-77")},
    {"disposed to stolen without complaint", {stolen}, dis_to, s("ATF Incident # Missing")},
    {"disposed to pickup",
     {pickup, std::nullopt,
      Fields{{u"status", 3}, {u"department", s("TULSA PD")}, {u"pofficer", s("OFC. LEE")}}},
     dis_to,
     s("TULSA PD OFC. LEE")},
    {"disposed to pickup without department", {pickup}, dis_to, s("Police Department Missing")},
    {"disposed to police hold is in house", {hold}, dis_to, s("STORE INVENTORY")},
    {"disposed to sold with delayed form is in house",
     {sold({{u"tavix_num", 512}}), with(buyer_form, {{u"estatus", 8}})},
     dis_to,
     s("STORE INVENTORY")},
    {"disposed to form buyer",
     {sold({{u"tavix_num", 512}}), buyer_form},
     dis_to,
     s("DOE, JANE QUINN")},
    {"disposed to form business",
     {sold({{u"tavix_num", 512}}),
      with(buyer_form, {{u"e8_4biz", true}, {u"e8_name", s("ACME LLC ")}})},
     dis_to,
     s("DOE, JANE QUINN / ACME LLC")},
    // A form without the buyer's names: the firearm's own record names him, and the business
    // he bought for is kept.
    {"disposed to a business on a form without the buyer's names keeps the business",
     {sold({{u"tavix_num", 512}}),
      Fields{{u"tavix_num", 512}, {u"estatus", 5}, {u"e8_4biz", true}, {u"e8_name", s("ACME")}}},
     dis_to,
     s("SMITH, JOHN ALLEN / ACME")},
    {"disposed to a business and no names anywhere",
     {{{u"status", s("S")}, {u"tavix_num", 512}},
      Fields{{u"tavix_num", 512}, {u"estatus", 5}, {u"e8_4biz", true}, {u"e8_name", s("ACME")}}},
     dis_to,
     s("ACME")},
    {"disposed to missing form falls back",
     {sold({{u"tavix_num", 999}})},
     dis_to,
     s("SMITH, JOHN ALLEN")},
    {"disposed to licensee", {sold({{u"gunidtype", 8}})}, dis_to, s("JOHN ALLEN SMITH")},
    {"disposed to nobody", {{{u"status", s("S")}}}, dis_to, s("Missing Disposition")},
    // dispose_date, by case
    {"date stolen",
     {stolen, std::nullopt, Fields{{u"status", 1}, {u"shoplift", QDate(2023, 2, 1)}}},
     dis_date,
     s("02/01/23")},
    {"date stolen without report", {stolen}, dis_date, s("01/09/23")},
    {"date pickup",
     {pickup, std::nullopt, Fields{{u"status", 3}, {u"pickup", QDate(2023, 2, 2)}}},
     dis_date,
     s("02/02/23")},
    {"date pickup police record of another kind",
     {pickup, std::nullopt, Fields{{u"status", 1}}},
     dis_date,
     s("01/09/23")},
    {"date in house", {hold}, dis_date, s("12/31/23")},
    {"date of transfer on form",
     {sold({{u"tavix_num", 512}}), buyer_form},
     dis_date,
     s("05/06/23")},
    {"date without form", {sold()}, dis_date, s("03/04/23")},
    {"date empty", {{{u"status", s("S")}}}, dis_date, QString()},
    // dispose_name
    {"name stolen", {stolen}, dis_name, s("Reported Stolen")},
    {"name pickup",
     {pickup, std::nullopt, Fields{{u"status", 3}, {u"department", s(" TULSA PD")}}},
     dis_name,
     s("Police Pickup by TULSA PD")},
    {"name pickup without pickup record", {pickup}, dis_name, s("Police Pickup")},
    {"name in house", {hold}, dis_name, s("STORE INVENTORY")},
    {"name middle initial", {sold()}, dis_name, s("JOHN A. SMITH")},
    {"name middle in full", {sold()}, dis_name, s("JOHN ALLEN SMITH"), {.middle = true}},
    {"name without middle", {sold({{u"gunmid", QString()}})}, dis_name, s("JOHN SMITH")},
    {"name from form", {sold({{u"tavix_num", 512}}), buyer_form}, dis_name, s("JANE Q. DOE")},
    {"name on behalf of",
     {sold({{u"tavix_num", 512}}), with(buyer_form, {{u"e8_4biz", true}, {u"e8_name", s("ACME")}})},
     dis_name,
     s("JANE Q. DOE on behalf of ACME")},
    {"name of a business on a form without the buyer's names keeps the business",
     {sold({{u"tavix_num", 512}}),
      Fields{{u"tavix_num", 512}, {u"estatus", 5}, {u"e8_4biz", true}, {u"e8_name", s("ACME")}}},
     dis_name,
     s("JOHN A. SMITH on behalf of ACME")},
    {"name of a business and no names anywhere",
     {{{u"status", s("S")}, {u"tavix_num", 512}},
      Fields{{u"tavix_num", 512}, {u"estatus", 5}, {u"e8_4biz", true}, {u"e8_name", s("ACME")}}},
     dis_name,
     s("ACME")},
    {"name blank form falls back",
     {sold({{u"tavix_num", 512}}), Fields{{u"tavix_num", 512}, {u"estatus", 5}}},
     dis_name,
     s("JOHN A. SMITH")},
    {"name id line from form",
     {sold({{u"tavix_num", 512}, {u"gunidtype", 1}}), buyer_form},
     dis_name,
     s("JANE Q. DOE") + crlf + s("TN DRIVER'S LICENSE D123"),
     {.id = true}},
    {"name id line from record",
     {sold({{u"gunidtype", 1}, {u"gundlnsta", s("OK")}, {u"gundln", s("99")}})},
     dis_name,
     s("JOHN A. SMITH") + crlf + s("OK DL 99"),
     {.id = true}},
    {"name no id line for type 0", {sold()}, dis_name, s("JOHN A. SMITH"), {.id = true}},
    {"name no id line for a licensee",
     {sold({{u"gunidtype", 8}, {u"gundln", s("1-23-45678")}})},
     dis_name,
     s("JOHN A. SMITH"),
     {.id = true}},
    {"name no id line for type above 8",
     {sold({{u"gunidtype", 9}})},
     dis_name,
     s("JOHN A. SMITH"),
     {.id = true}},
    // dispose_address, every row and line
    {"address stolen A",
     {stolen, std::nullopt, Fields{{u"complaint", s("A-77")}}},
     address("A"),
     s("ATF Incident # A-77")},
    {"address stolen blank complaint", {stolen}, address("B"), s("ATF Incident # ")},
    {"address stolen C", {stolen}, address("C"), QString()},
    {"address pickup A",
     {pickup, std::nullopt, Fields{{u"pofficer", s("LEE")}, {u"complaint", s("R9")}}},
     address("A"),
     s("Officer: LEE")},
    {"address pickup B",
     {pickup, std::nullopt, Fields{{u"pofficer", s("LEE")}, {u"complaint", s("R9")}}},
     address(""),
     s("Officer: LEE") + crlf + s("Ref# R9")},
    {"address pickup C",
     {pickup, std::nullopt, Fields{{u"complaint", s("R9")}}},
     address("C"),
     s("Ref# R9")},
    {"address in house B", {hold}, address("B"), s("100 MAIN ST") + crlf + s("LUBBOCK TX 79401")},
    {"address in house C", {hold}, address("C"), s("LUBBOCK TX 79401")},
    {"address in house consigned FFL",
     {hold},
     address("A"),
     s("FFL 5-87-04567"),
     {.consign_ffl = s("5-87-123-01-3K-04567")}},
    {"address in house consigned FFL city line",
     {hold},
     address("C"),
     QString(),
     {.consign_ffl = s("5-87-123-01-3K-04567")}},
    {"address licensee",
     {sold({{u"gunidtype", 8}, {u"gundln", s("5-87-123-01-3K-04567")}})},
     address("B"),
     s("FFL 5-87-04567")},
    {"address tavix B", {sold({{u"tavix_num", 512}})}, address("B"), s("Tavix# 512")},
    {"address tavix A", {sold({{u"tavix_num", 512}})}, address("A"), s("9 ELM ST")},
    {"address tavix C", {sold({{u"tavix_num", 512}})}, address("C"), s("TULSA OK 74103")},
    {"address paper form", {sold({{u"gun4473", 88}})}, address("B"), s("4473# 88")},
    {"address otherwise", {sold()}, address("B"), s("9 ELM ST") + crlf + s("TULSA OK 74103")},
    // dispose_id
    {"id in house", {hold}, dis_id, QString()},
    {"id from record",
     {sold({{u"gundlnsta", s("TN")}, {u"gunidtype", 1}, {u"gundln", s("12345")}})},
     dis_id,
     s("TN Driver's License 12345")},
    {"id type above 8 reads as none",
     {sold({{u"gundlnsta", s("TN")}, {u"gunidtype", 9}, {u"gundln", s("12345")}})},
     dis_id,
     s("TN 12345")},
    {"id from form",
     {sold({{u"tavix_num", 512}, {u"gunidtype", 1}}), buyer_form},
     dis_id,
     s("TN DRIVER'S LICENSE D123")},
    {"id form without number",
     {sold({{u"tavix_num", 512}, {u"gunidtype", 3}}), with(buyer_form, {{u"e26a_num", QString()}})},
     dis_id,
     s("Passport")},
    // acquisition_name
    {"acquisition licensee",
     {{{u"gunaidtype", 8},
       {u"gunafirst", s("GULF COAST")},
       {u"gunalast", s("ARMS")},
       {u"gunadln", s("5-87-123-01-3K-04567")}}},
     acq_name,
     s("GULF COAST ARMS") + crlf + s("FFL 587123013K04567"),
     {.ffl = true}},
    {"acquisition person with id",
     {{{u"gunaidtype", 1},
       {u"gunafirst", s("JOHN")},
       {u"gunamid", s("ALLEN")},
       {u"gunalast", s("SMITH")},
       {u"gunaadd", s("1 A ST")},
       {u"gunacsz", s("X TX 1")},
       {u"gunadlnsta", s("TX")},
       {u"gunadln", s("55")}}},
     acq_name,
     s("JOHN A. SMITH") + crlf + s("1 A ST") + crlf + s("X TX 1") + crlf + s("TX DL 55"),
     {.id = true}},
    {"acquisition person without id",
     {{{u"gunaidtype", 1}, {u"gunafirst", s("JOHN")}, {u"gunalast", s("SMITH")}}},
     acq_name,
     s("JOHN SMITH") + crlf + crlf},
};

// Carries no state of its own; it ties the table's row type to the test, so that each row runs and
// is reported as a separate test.
class AdText : public ::testing::TestWithParam<TextCase> {};

TEST_P(AdText, GivesTheBookText) {
    const TextCase& c = GetParam();
    // A book of one record, which is why row 0 is read below. It is held in a named variable so
    // that it outlives the row taken from it.
    const AdBook book = scrutor_tests::book_of(c.rec);
    // The temporary settings last until the end of the full expression, so passing them by
    // reference is sound.
    EXPECT_EQ(c.fn(book.row(0), scrutor_tests::settings_of(c.sw)), c.expected);
}

// The keys of a whole book are composed as UTF-8: for every record of the table, and for
// records whose texts need trimming or leave parts empty, they are the texts themselves.
TEST_P(AdText, TheUtf8KeysAreTheTexts) {
    const TextCase& c = GetParam();
    const AdBook book = scrutor_tests::book_of(c.rec);
    const AdSettings settings = scrutor_tests::settings_of(c.sw);
    const AdRow row = book.row(0);
    std::string out;
    say_log_disposed_to_utf8(row, in_house_name_utf8(settings), out);
    EXPECT_EQ(QString::fromStdString(out), say_log_disposed_to(row, settings));
    say_log_acquisition_from_utf8(row, out);
    EXPECT_EQ(QString::fromStdString(out), say_log_acquisition_from(row));
    say_log_status_utf8(row, out);
    EXPECT_EQ(QString::fromStdString(out), say_log_status(row));
}

TEST(AdFormat, Utf8KeysOfRecordsWithUntrimmedOrEmptyParts) {
    const QString wide = QStringLiteral("\u2003\u00e9COLE\u00a0");
    const std::vector<AdCase> records = {
        {{{u"status", s("S")}, {u"gunlast", wide}, {u"gunfirst", s("  ANNE ")}}},
        {{{u"status", s("S")}, {u"gunlast", s("SMITH")}}},
        {{{u"status", s("S")}, {u"gunlast", s("GULF ARMS")}, {u"gunidtype", 8}}},
        {{{u"status", s("S")},
          {u"gunlast", s("GULF ARMS")},
          {u"gunidtype", 8},
          {u"gunfirst", wide}}},
        {{{u"vendoritem", true}, {u"gunalast", s("DOE")}}},
        {{{u"vendoritem", true}, {u"gunafirst", wide}, {u"gunamid", s("Q")}}},
        {{{u"gunalast", wide}}},
        {{{u"status", s("1")}, {u"substat", 3}}, std::nullopt, Fields{{u"department", wide}}},
        {{{u"status", s("1")}, {u"substat", 3}},
         std::nullopt,
         Fields{{u"department", s("TPD")}, {u"pofficer", s("LEE")}}},
        {{{u"status", s("1")}, {u"substat", 1}}, std::nullopt, Fields{{u"complaint", wide}}},
        {{{u"status", s("1")}, {u"substat", 1}}},
        {{{u"status", s("S")}, {u"tavix_num", 9}, {u"gunlast", s("OWN")}},
         Fields{
             {u"e9_frst", wide}, {u"e8_4biz", true}, {u"e8_name", s(" ACME ")}, {u"estatus", 5}}},
        {{{u"status", s("S")}, {u"tavix_num", 9}, {u"gunlast", s("OWN")}}, Fields{{u"estatus", 3}}},
        {{{u"status", s("L")}, {u"lay", 12}}, Fields{{u"estatus", 8}}},
        {{{u"status", s("?")}}},
    };
    for (const bool named : {false, true}) {
        AdSettings settings;
        if (named) {
            settings.gun.g_first = QStringLiteral(" IN ");
            settings.gun.g_last = wide;
        }
        for (size_t k = 0; k < records.size(); ++k) {
            const AdBook book = scrutor_tests::book_of(records[k]);
            const AdRow row = book.row(0);
            std::string out;
            say_log_disposed_to_utf8(row, in_house_name_utf8(settings), out);
            EXPECT_EQ(QString::fromStdString(out), say_log_disposed_to(row, settings)) << k;
            say_log_acquisition_from_utf8(row, out);
            EXPECT_EQ(QString::fromStdString(out), say_log_acquisition_from(row)) << k;
            say_log_status_utf8(row, out);
            EXPECT_EQ(QString::fromStdString(out), say_log_status(row)) << k;
        }
    }
}

// GoogleTest accepts just letters, digits and underscores in a parameter's name, and the names
// must be unique within the suite. "4473 tavix" becomes "4473_tavix". Two rows whose names differ
// in nothing but punctuation would collide here, so give new rows names with different words.
std::string case_name(const ::testing::TestParamInfo<TextCase>& info) {
    std::string n = info.param.name;
    for (char& ch : n) {
        // The cast is needed because isalnum is undefined for negative values, and a plain char
        // may be signed.
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return n;
}

// Without this line the rows would not run. A single row can be selected by its full name, for
// example Cases/AdText.GivesTheBookText/status_sale.
INSTANTIATE_TEST_SUITE_P(Cases, AdText, ::testing::ValuesIn(cases), case_name);

// Three related answers for one record. In this table in_house is the narrower one: wherever it is
// true in_house_firearm is true as well, and the disposition is in_house exactly where
// in_house_firearm is true.
struct HouseCase {
    const char* name;
    Fields record;
    // The rows that have a form give it nothing but estatus, the one form field that changes the
    // answers here.
    std::optional<Fields> form;
    bool in_house;
    bool in_house_firearm;
    Disposition disposition;
};

// The damaged, stolen and picked-up rows set open as well, to show that the status outranks an
// open pawn. Damaged and delayed sales are where the two flags part: in_house is false, yet the
// firearm has not left, so in_house_firearm is true. The same sale with estatus 5 instead of 8 is
// transferred and fails both.
const std::vector<HouseCase> house_cases = {
    {"inventory", {{u"status", s("I")}}, std::nullopt, true, true, Disposition::in_house},
    {"layaway", {{u"status", s("L")}}, std::nullopt, true, true, Disposition::in_house},
    {"collection", {{u"status", s("3")}}, std::nullopt, true, true, Disposition::in_house},
    {"police hold",
     {{u"status", s("1")}, {u"substat", 2}},
     std::nullopt,
     true,
     true,
     Disposition::in_house},
    {"in pawn", {{u"open", true}}, std::nullopt, true, true, Disposition::in_house},
    {"damaged",
     {{u"status", s("2")}, {u"open", true}},
     std::nullopt,
     false,
     true,
     Disposition::in_house},
    {"stolen pawn",
     {{u"status", s("1")}, {u"substat", 1}, {u"open", true}},
     std::nullopt,
     false,
     false,
     Disposition::stolen},
    {"stolen pawn sub-status 0",
     {{u"status", s("1")}, {u"substat", 0}, {u"open", true}},
     std::nullopt,
     false,
     false,
     Disposition::stolen},
    {"picked-up pawn",
     {{u"status", s("1")}, {u"substat", 3}, {u"open", true}},
     std::nullopt,
     false,
     false,
     Disposition::police_pickup},
    {"sold",
     {{u"status", s("S")}, {u"tavix_num", 5}},
     Fields{{u"estatus", 5}},
     false,
     false,
     Disposition::transferred},
    {"sold on a delayed check",
     {{u"status", s("S")}, {u"tavix_num", 5}},
     Fields{{u"estatus", 8}},
     false,
     true,
     Disposition::in_house},
    {"redeemed", {}, std::nullopt, false, false, Disposition::transferred},
};

TEST(AdInHouse, EveryStatusAndSubStatus) {
    // All rows share one test, so each check appends the row's name, and EXPECT lets the remaining
    // rows run after a failure.
    for (const HouseCase& c : house_cases) {
        // No row gets a police record: stolen and pickup must be recognised from status and
        // sub-status alone.
        const AdBook book = scrutor_tests::book_of({c.record, c.form, std::nullopt});
        EXPECT_EQ(in_house(book.row(0)), c.in_house) << c.name;
        EXPECT_EQ(in_house_firearm(book.row(0)), c.in_house_firearm) << c.name;
        EXPECT_EQ(disposition_case(book.row(0)), c.disposition) << c.name;
    }
}

// Asking an empty book for row 0 is allowed and gives a row without a record. The formatters must
// cope with it: the status says that nothing is selected, while the disposition gives the same
// text as a sale without any names.
TEST(AdFormat, NoCurrentRecord) {
    const AdBook empty;
    EXPECT_EQ(status_to_text(empty.row(0)), s("No Item Selected"));
    EXPECT_EQ(say_log_disposed_to(empty.row(0), scrutor_tests::settings_of({})),
              s("Missing Disposition"));
}

// The short form joins the first character, the next two and the last five of what is left once
// separators and any text before the first digit are dropped. "5-87-123-01-3K-04567" reduces to
// 587123013K04567 and gives 5, 87 and 04567. "FFL#9-81-04" leaves just 98104, so the last five
// repeat the digits already used: 9-81-98104. Text without a digit gives an empty result.
TEST(AdFormat, FormattedFflBothWays) {
    struct Case {
        const char* in;
        // Goes into the ffl switch: true asks for all characters without separators, false for the
        // short form.
        bool full;
        const char* out;
    };
    const Case cases_ffl[] = {
        {"5-87-123-01-3K-04567", false, "5-87-04567"},
        {"5-87-123-01-3K-04567", true, "587123013K04567"},
        {"# 5 87 123 01 3K 04567", false, "5-87-04567"},
        {"FFL#9-81-04", false, "9-81-98104"}, // shorter than eight: the parts overlap
        {"A-12", false, "1212"},
        {"NONE", false, ""},
        {"", true, ""},
    };
    for (const Case& c : cases_ffl) {
        EXPECT_EQ(formatted_ffl(s(c.in), scrutor_tests::settings_of({.ffl = c.full})), s(c.out))
            << c.in;
    }
}

// Codes are trimmed and compared without regard to case, and a longer word matches by its
// beginning: " pistol " starts with PIST. "PIS" is too short to match and comes back unchanged,
// and an unknown code comes back trimmed and in capitals, so " xyz " gives "XYZ" rather than an
// empty text.
TEST(AdFormat, GunTypeByCodePrefix) {
    const std::pair<const char*, const char*> types[] = {
        {"PIST", "Pistol"},
        {" pistol ", "Pistol"},
        {"REVL", "Revolver"},
        {"DERR", "Derringer"},
        {"RIFL", "Rifle"},
        {"SHOT", "Shotgun"},
        {"SBR", "Short Barrel Rifle"},
        {"SBS", "Short Barrel Shotgun"},
        {"PGF", "Pistol Grip Firearm"},
        {"FRAM", "Frame"},
        {"RCVR", "Receiver"},
        {"SUPR", "Suppressor"},
        {"MGUN", "Machine Gun"},
        {"CMBO", "Combo Firearm"},
        {"OTHR", "Other / Variant"},
        {" xyz ", "XYZ"},
        {"PIS", "PIS"},
        {"", ""},
    };
    for (const auto& [code, text] : types) {
        EXPECT_EQ(atf_gun_type(s(code)), s(text)) << code;
    }
}

} // namespace

// Saving one answer: normalisation, the side rule of its name, and the writes into the record.
#include "form_fixture.h"

#include "tavix/postal_lookup.h"

#include <functional>

namespace {

using form_testing::FormLogicTest;
using store::Record;

// One answer and what must follow from it: before prepares the earlier answers, value is then
// given to control, and each expected field is compared in the working copy and in the stored
// record. Messages must match as a whole, so a row that leaves them out demands silence.
struct SideRuleCase {
    const char* label;
    std::function<void(Record&)> before; // earlier answers, already in the record
    const char* control;
    QVariant value;
    std::vector<std::pair<const char*, QVariant>> expect; // in the working copy and the record
    std::vector<QString> messages = {};
    const char* status = "CUST"; // the state the answer is given in
};

QString s(const char* text) {
    return QString::fromUtf8(text);
}
// For rows that need no earlier answers.
void nothing(Record&) {}

// Built by the same function the lookup message comes from, so a change of wording does not break
// the row. The code 99999 is the one typed there and is not among the seeded ones.
const QString no_match = tavix::no_match_message(QStringLiteral("99999"));

// The rows do not depend on one another, as the test starts a new event for each. A field that a
// row does not list is not checked.
const std::vector<SideRuleCase>& cases() {
    static const std::vector<SideRuleCase> c = {
        {"business entity unchecked blanks its fields",
         form_testing::fill_business,
         "chk_8_4biz",
         false,
         {{"e8_4biz", false},
          {"e8_name", s("")},
          {"e8_add", s("")},
          {"e8_zip", s("")},
          {"e8_city", s("")},
          {"e8_stat", s("")}}},
        {"business zip fills city and state",
         [](Record& f) { f.set(u"e8_4biz", true); },
         "txt_8_zip",
         s(" 77001 "),
         {{"e8_zip", s("77001")}, {"e8_city", s("Houston")}, {"e8_stat", s("TX")}}},
        {"unmatched business zip blanks city and state",
         [](Record& f) {
             // City and state are filled beforehand, because on an empty form the blanking could
             // not be told from doing nothing.
             f.set(u"e8_4biz", true);
             f.set(u"e8_city", s("Austin"));
             f.set(u"e8_stat", s("TX"));
         },
         "txt_8_zip",
         s("99999"),
         {{"e8_city", s("")}, {"e8_stat", s("")}},
         {no_match}},
        {"residence zip fills city, state and county",
         nothing,
         "txt_10_zip1",
         s("73301"),
         {{"e10_cit1", s("Austin")}, {"e10_sta1", s("TX")}, {"e10_cou1", s("Travis")}}},
        {"second zip fills the second address",
         nothing,
         "txt_10_zip2",
         s("10001"),
         {{"e10_cit2", s("New York")}, {"e10_sta2", s("NY")}, {"e10_cou2", s("New York")}}},
        {"canadian code is upper-cased before the lookup",
         nothing,
         "txt_10_zip1",
         s(" k1a0b1"),
         {{"e10_zip1", s("K1A0B1")},
          {"e10_cit1", s("Ottawa")},
          {"e10_sta1", s("ON")},
          {"e10_cou1", s("")}}},
        {"clearing a zip leaves the place as it was",
         [](Record& f) {
             // Clearing the code differs from typing an unknown one: nothing is looked up, and
             // Houston stays where the unmatched code would have blanked it.
             f.set(u"e10_zip1", s("77001"));
             f.set(u"e10_cit1", s("Houston"));
         },
         "txt_10_zip1",
         s(""),
         {{"e10_zip1", s("")}, {"e10_cit1", s("Houston")}}},
        {"text goes through the house style",
         nothing,
         "txt_10_add1",
         s("  12 main street "),
         {{"e10_add1", s("12 Main Street")}}},
        {"single-letter last name", nothing, "txt_9_last", s("j"), {{"e9_last", s("J \"IO\"")}}},
        {"single-letter first name", nothing, "txt_9_frst", s("x"), {{"e9_frst", s("X \"IO\"")}}},
        {"single-letter middle name", nothing, "txt_9_mid", s("Q"), {{"e9_mid", s("Q \"IO\"")}}},
        {"empty middle name is NMN", nothing, "txt_9_mid", s("  "), {{"e9_mid", s("NMN")}}},
        {"city limits are exclusive",
         [](Record& f) { f.set(u"e10_resy", true); },
         "chk_10_resn",
         true,
         {{"e10_resy", false}, {"e10_resn", true}, {"e10_resu", false}}},
        {"unchecking checks nothing else",
         [](Record& f) { f.set(u"e10_resn", true); },
         "chk_10_resn",
         false,
         {{"e10_resy", false}, {"e10_resn", false}, {"e10_resu", false}}},
        {"second address warns of the PCS order",
         nothing,
         "txt_10_add2",
         s("unit 5 fort hood"),
         {{"e10_add2", s("Unit 5 Fort Hood")}},
         {tavix::message_pcs_proof}},
        {"empty second address does not warn", nothing, "txt_10_add2", s(""), {}},
        {"business state code upper case",
         [](Record& f) { f.set(u"e8_4biz", true); },
         "txt_8_stat",
         s("tx"),
         {{"e8_stat", s("TX")}}},
        {"residence state code upper case",
         nothing,
         "txt_10_sta1",
         s("ok"),
         {{"e10_sta1", s("OK")}}},
        {"second state code upper case", nothing, "txt_10_sta2", s("nm"), {{"e10_sta2", s("NM")}}},
        {"born in the USA clears the country",
         [](Record& f) {
             // Sets the opposite birthplace with its country, so the row shows both the other box
             // and the detail that depends on it being cleared.
             f.set(u"e11_fore", true);
             f.set(u"e11_ctry", s("Belize"));
         },
         "chk_11_usa",
         true,
         {{"e11_usa", true}, {"e11_fore", false}, {"e11_ctry", s("")}}},
        {"born abroad clears state and city",
         [](Record& f) {
             // State and city belong to a birth in the USA, so they must go together with the box
             // when the birth moves abroad.
             f.set(u"e11_usa", true);
             f.set(u"e11_stat", s("Texas"));
             f.set(u"e11_city", s("Austin"));
         },
         "chk_11_fore",
         true,
         {{"e11_fore", true}, {"e11_usa", false}, {"e11_stat", s("")}, {"e11_city", s("")}}},
        {"sex is exclusive",
         [](Record& f) { f.set(u"e14_male", true); },
         "chk_14_nonb",
         true,
         {{"e14_male", false}, {"e14_fema", false}, {"e14_nonb", true}}},
        {"a birth date in the future warns and is kept",
         nothing,
         "txt_15_dob",
         QDate(2027, 1, 5),
         {{"e15_dob", QDate(2027, 1, 5)}},
         {tavix::message_dob_invalid}},
        {"a real birth date says nothing",
         nothing,
         "txt_15_dob",
         QDate(1970, 1, 5),
         {{"e15_dob", QDate(1970, 1, 5)}}},
        {"nine digits are grouped",
         nothing,
         "txt_16_ssn",
         s("123456789"),
         {{"e16_ssn", s("123-45-6789")}}},
        {"hyphens typed anywhere are regrouped",
         nothing,
         "txt_16_ssn",
         s(" 12-345-67-89 "),
         {{"e16_ssn", s("123-45-6789")}}},
        {"eight digits lose their hyphens",
         nothing,
         "txt_16_ssn",
         s("123-45-678"),
         {{"e16_ssn", s("12345678")}}},
        {"ethnicity is exclusive",
         [](Record& f) { f.set(u"e18a_hl", true); },
         "chk_18a_nhl",
         true,
         {{"e18a_hl", false}, {"e18a_nhl", true}}},
        {"citizen of the USA answers 21(m1) No",
         [](Record& f) {
             // Starts from the answers furthest from the result: a citizen gets No in 21(m1), and
             // the 21(m2) answer, which belongs to a Yes, is cleared in both boxes.
             f.set(u"e21m1_y", true);
             f.set(u"e21m2_y", true);
         },
         "chk_19_usa",
         true,
         {{"e21m1_y", false}, {"e21m1_n", true}, {"e21m2_y", false}, {"e21m2_n", false}}},
        {"unchecking the USA clears 21(m1) No",
         [](Record& f) {
             // The No came with the citizenship and leaves with it. Yes is not put in its place,
             // so 21(m1) ends up unanswered and the buyer has to decide.
             f.set(u"e19_usa", true);
             f.set(u"e21m1_n", true);
         },
         "chk_19_usa",
         false,
         {{"e21m1_n", false}, {"e21m1_y", false}}},
        {"other countries unchecked blanks the list",
         [](Record& f) {
             // The list of countries has no meaning without its box, so it is blanked with it.
             f.set(u"e19_othr", true);
             f.set(u"e19_ocl", s("Belize"));
         },
         "chk_19_othr",
         false,
         {{"e19_ocl", s("")}}},
        {"other countries checked keeps the USA",
         [](Record& f) { f.set(u"e19_usa", true); },
         "chk_19_othr",
         true,
         {{"e19_usa", true}, {"e19_othr", true}}},
        {"alien kinds are exclusive",
         [](Record& f) {
             // The number survives a change from one kind to another, because one kind is still
             // checked afterwards.
             f.set(u"e20_ar", true);
             f.set(u"e20_num", s("A123"));
         },
         "chk_20_i94",
         true,
         {{"e20_ar", false}, {"e20_i94", true}, {"e20_num", s("A123")}}},
        {"no alien kind left blanks the number",
         [](Record& f) {
             // Here the last checked kind goes, and the number goes with it.
             f.set(u"e20_usc", true);
             f.set(u"e20_num", s("A123"));
         },
         "chk_20_usc",
         false,
         {{"e20_usc", false}, {"e20_num", s("")}}},
        {"21(a) is exclusive",
         [](Record& f) { f.set(u"e21a_n", true); },
         "chk_21a_nrr",
         true,
         {{"e21a_y", false}, {"e21a_n", false}, {"e21a_nrr", true}}},
        {"21(b) pair",
         [](Record& f) { f.set(u"e21b_y", true); },
         "chk_21b_n",
         true,
         {{"e21b_y", false}, {"e21b_n", true}}},
        {"21(l) pair",
         [](Record& f) { f.set(u"e21l_n", true); },
         "chk_21l_y",
         true,
         {{"e21l_y", true}, {"e21l_n", false}}},
        {"21(n) pair",
         [](Record& f) { f.set(u"e21n_y", true); },
         "chk_21n_n",
         true,
         {{"e21n_y", false}, {"e21n_n", true}}},
        {"21(m2) pair",
         [](Record& f) { f.set(u"e21m2_n", true); },
         "chk_21m2_y",
         true,
         {{"e21m2_y", true}, {"e21m2_n", false}}},
        {"21(m1) Yes clears its No",
         [](Record& f) { f.set(u"e21m1_n", true); },
         "chk_21m1_y",
         true,
         {{"e21m1_y", true}, {"e21m1_n", false}}},
        {"21(m1) No clears Yes and 21(m2)",
         [](Record& f) {
             // 21(m2) follows on a Yes, so answering No removes its answer as well, even though
             // that answer was No too.
             f.set(u"e21m1_y", true);
             f.set(u"e21m2_n", true);
         },
         "chk_21m1_n",
         true,
         {{"e21m1_y", false}, {"e21m1_n", true}, {"e21m2_y", false}, {"e21m2_n", false}}},
        {"helped question is exclusive",
         [](Record& f) { f.set(u"eb_rw_y", true); },
         "chk_b_rw_n",
         true,
         {{"eb_rw_y", false}, {"eb_rw_n", true}}},
        {"the recertify box stays shut without a date",
         nothing,
         "chk_d_cert",
         true,
         {{"ed_cert", false}, {"ed_date", QDate()}},
         {},
         "NICSCUST"},
        {"recertifying keeps a typed date",
         [](Record& f) { f.set(u"ed_date", QDate(2026, 12, 1)); },
         "chk_d_cert",
         true,
         {{"ed_cert", true}, {"ed_date", QDate(2026, 12, 1)}},
         {},
         "NICSCUST"},
        {"a typed recertification date is saved",
         nothing,
         "txt_d_date",
         QDate(2026, 12, 3),
         {{"ed_date", QDate(2026, 12, 3)}},
         {},
         "NICSCUST"},
        {"no answer of Section B changes in a recertification",
         nothing,
         "txt_9_last",
         s("smith"),
         {{"e9_last", s("")}},
         {},
         "NICSCUST"},
    };
    return c;
}

// Adds the postal codes that the lookups in the table need. The tests run once per database
// engine, so the writes are checked against each of them.
class SideRules : public FormLogicTest {
protected:
    void SetUp() override {
        // The set is chosen for the tests: 99999 is missing so that it finds nothing, and Texas
        // has two cities beside those of other states, which shows that the birth city list is
        // filtered.
        for (const auto& [zip, city, st, county] :
             std::vector<std::tuple<const char*, const char*, const char*, const char*>>{
                 {"77001", "Houston", "TX", "Harris"},
                 {"73301", "Austin", "TX", "Travis"},
                 {"10001", "New York", "NY", "New York"},
                 {"88001", "Las Cruces", "NM", "Dona Ana"}}) {
            Record z(store::table(u"zipcode"));
            z.set(u"zipcode", s(zip));
            z.set(u"city", s(city));
            z.set(u"state", s(st));
            z.set(u"county", s(county));
            ASSERT_TRUE(db.insert(z));
        }
        // Canadian codes live in a table of their own and are stored in upper case without a
        // space. No county is set, which is why that row expects e10_cou1 to be blank.
        Record c(store::table(u"zipcode_canada"));
        c.set(u"zipcode", s("K1A0B1"));
        c.set(u"city", s("Ottawa"));
        c.set(u"state", s("ON"));
        ASSERT_TRUE(db.insert(c));
    }
};

TEST_P(SideRules, EachNameAppliesItsRuleAndWritesWhatItChanges) {
    // Never filled in; it supplies the column definitions with which the expected values are
    // normalised.
    const Record blank_form(store::table(u"tavix_forms"));
    start_event(QStringLiteral("CUST"));
    // Raised before use, so the first row runs as event 42.
    int event = 41;
    for (const SideRuleCase& c : cases()) {
        SCOPED_TRACE(c.label);
        const QString status = QString::fromLatin1(c.status);
        ++event;
        // Rows in CUST start without a form number, the others with 1000 plus the event, so event
        // 50 would get 1050. The numbers therefore differ from row to row.
        start_event(status, QStringLiteral("S"), status == u"CUST" ? 0 : 1000 + event, event);
        // The notice is given once per buyer, so a flag left over from an earlier row would
        // silence a later one.
        state.pcs_proof_warning = false;
        requests.messages.clear();
        c.before(state.form);
        // The earlier answers were put in the working copy alone. Storing them first makes both
        // sides start alike, so a difference found later comes from the answer under test.
        store_working_copy();
        answer(c.control, c.value);
        const Record stored = stored_form();
        for (const auto& [field, value] : c.expect) {
            const QString name = QString::fromLatin1(field);
            // Brings the expected value into the form the column holds, so that an empty text or a
            // null date in the table compares equal to a blank field.
            const QVariant want = store::normalised(*blank_form.table().field(name), value);
            EXPECT_EQ(state.form.value(name), want) << field << " in the working copy";
            EXPECT_EQ(stored.value(name), want) << field << " in the record";
        }
        // Compares the whole list in order, so an extra message fails the row just like a missing
        // one.
        EXPECT_EQ(requests.messages, c.messages);
    }
}

// The two addresses differ, so the second answer is a real change; it still brings no second
// notice, because the flag is already set.
TEST_P(SideRules, PcsNoticeOncePerBuyer) {
    start_event(QStringLiteral("CUST"));
    answer("txt_10_add2", s("1 Base Rd"));
    answer("txt_10_add2", s("2 Base Rd"));
    EXPECT_EQ(requests.messages.size(), 1u);
    EXPECT_TRUE(state.pcs_proof_warning);
}

// The mark must be added once. Saving again reads back NMN and J "IO", which are neither empty nor
// a single letter, and must leave them alone.
TEST_P(SideRules, MarkedNamesSurviveASecondSave) {
    start_event(QStringLiteral("CUST"));
    answer("txt_9_mid", s(""));
    logic.save_field(QStringLiteral("txt_9_mid"));
    answer("txt_9_last", s("j"));
    logic.save_field(QStringLiteral("txt_9_last"));
    EXPECT_EQ(stored_form().text(u"e9_mid"), s("NMN"));
    EXPECT_EQ(stored_form().text(u"e9_last"), s("J \"IO\""));
}

TEST_P(SideRules, BirthStateFillsTheCityListWithItsCitiesOnly) {
    start_event(QStringLiteral("CUST"));
    answer("chk_11_usa", true);
    answer("cmb_11_stat", s("Texas"));
    // Houston was seeded before Austin, so the expected list also shows that the cities come
    // sorted by name.
    EXPECT_EQ(logic.cities(), (QStringList{s("Austin"), s("Houston")}));
    // A state without cities has to empty the list, not leave that of the previous state standing.
    answer("cmb_11_stat", s("Nowhere"));
    EXPECT_TRUE(logic.cities().isEmpty());
}

TEST_P(SideRules, WitnessImagesGoWhenTheHelpedAnswerLeavesYes) {
    start_event(QStringLiteral("CUST"));
    answer("chk_b_rw_y", true);
    // An event without a form number keeps its images under the temporary name of its FFL station,
    // here temp-ffl1.
    make_image(s("temp-ffl1"), tavix::kind_e1);
    make_image(s("temp-ffl1"), tavix::kind_e2);
    answer("chk_b_rw_y", true); // saving Yes again keeps them
    EXPECT_TRUE(has_image(s("temp-ffl1"), tavix::kind_e1));
    answer("chk_b_rw_n", true);
    EXPECT_FALSE(has_image(s("temp-ffl1"), tavix::kind_e1));
    EXPECT_FALSE(has_image(s("temp-ffl1"), tavix::kind_e2));
    // Deleting an image also raises its flag in the control record, which is how the other
    // stations can learn that the picture is gone.
    EXPECT_TRUE(stored_control().logical(u"e1_del"));
    EXPECT_TRUE(stored_control().logical(u"e2_del"));
}

TEST_P(SideRules, WithdrawnAnswerWithoutImagesReportsNothing) {
    start_event(QStringLiteral("CUST"));
    answer("chk_b_rw_y", true);
    make_image(s("temp-ffl1"), tavix::kind_e1);
    // Unchecking Yes counts as leaving it, just as checking No does. The flag goes up for the
    // first witness only, since no second image existed to delete.
    answer("chk_b_rw_y", false);
    EXPECT_TRUE(stored_control().logical(u"e1_del"));
    EXPECT_FALSE(stored_control().logical(u"e2_del"));
}

TEST_P(SideRules, CancelledEventLeavesNoTemporaryWitnessImagesOfItsOwn) {
    start_event(QStringLiteral("CUST"));
    requests.pad = true;
    // Written straight into the working copy, so that the witness button can be used without
    // saving the answer first.
    state.form.set(u"eb_rw_y", true);
    // Takes the signature through the button and not with make_image, because the event must know
    // the image as its own in order to clean it up.
    logic.signature_button(tavix::kind_e1);
    ASSERT_TRUE(has_image(s("temp-ffl1"), tavix::kind_e1));
    // Another customer station served by the same FFL station took its own second witness.
    make_image(s("temp-ffl1"), tavix::kind_e2);
    // A file under another name, which the clean-up must leave alone as well.
    make_image(s("77-e1"), tavix::kind_e1);
    // Ends the event: its own temporary image is deleted and flagged, while the second witness's
    // image, with the same temporary name but not taken by this event, stays without a flag.
    logic.init_memvars();
    EXPECT_FALSE(has_image(s("temp-ffl1"), tavix::kind_e1));
    EXPECT_TRUE(stored_control().logical(u"e1_del"));
    EXPECT_TRUE(has_image(s("temp-ffl1"), tavix::kind_e2));
    EXPECT_FALSE(stored_control().logical(u"e2_del"));
    EXPECT_TRUE(has_image(s("77-e1"), tavix::kind_e1));
    EXPECT_EQ(state.form.text(u"e9_last"), QString());
}

// The counterpart of the cancelled event: here the image has a name without the temporary prefix,
// and ending the event neither deletes nor flags it.
TEST_P(SideRules, CertifiedEventKeepsItsImagesAtTheEnd) {
    start_event(QStringLiteral("FFL2"), QStringLiteral("T"), -3);
    make_image(s("ffl1"), tavix::kind_e1);
    logic.init_memvars();
    EXPECT_TRUE(has_image(s("ffl1"), tavix::kind_e1));
    EXPECT_FALSE(stored_control().logical(u"e1_del"));
}

TEST_P(SideRules, RecertificationWithdrawnDeletesItsImage) {
    start_event(QStringLiteral("EDITCUST"), QStringLiteral("S"), 57);
    // In EDITCUST the recertification part is open only with this flag.
    state.control.set(u"edit_dct", true);
    state.form.set(u"ed_cert", true);
    state.form.set(u"ed_date", QDate(2026, 12, 1));
    // Puts the certificate and its date into the record, so that the checks below see them removed
    // and not merely absent.
    store_working_copy();
    make_image(s("57"), tavix::kind_er);
    // Prepares the yes with which the request to withdraw is confirmed.
    requests.answers = {true};
    EXPECT_TRUE(logic.change_recert_box(false));
    EXPECT_FALSE(has_image(s("57"), tavix::kind_er));
    EXPECT_TRUE(stored_control().logical(u"er_del"));
    // The date goes with the certificate, while the event stays in its state and the editing can
    // continue.
    EXPECT_FALSE(stored_form().date(u"ed_date").isValid());
    EXPECT_EQ(state.form_state, s("EDITCUST"));
}

// A button name has no column behind it. The whole record is compared, so a write to any field
// would show.
TEST_P(SideRules, NothingIsWrittenForANameWithoutField) {
    start_event(QStringLiteral("CUST"));
    const Record before = stored_form();
    logic.save_field(QStringLiteral("cmd_next"));
    EXPECT_EQ(stored_form(), before);
}

// Needs no database, so it is a plain test and runs once. An empty date and a refused one both
// give a null date; the valid flag alone tells them apart.
TEST(TypedDates, EmptyWholeOrRefused) {
    const struct {
        const char* text;
        bool valid;
        QDate date;
    } cases[] = {{"", true, {}},
                 {"//", true, {}},
                 {"  /  /    ", true, {}},
                 {"02/14/1980", true, {1980, 2, 14}},
                 {"02141980", true, {1980, 2, 14}},
                 {"02/29/2000", true, {2000, 2, 29}},
                 {"02/30/1990", false, {}},
                 {"13/01/1990", false, {}},
                 {"03/15/", false, {}},
                 {"02/3/1990", false, {}},
                 {"02/14/80", false, {}}};
    // An input mask without digits, such as "//", counts as empty. Eight digits pass with or
    // without slashes; a one-digit day, a two-digit year or a day the calendar lacks is refused,
    // so 02/29/2000 passes as a leap day and 02/30/1990 does not.
    for (const auto& c : cases) {
        const tavix::TypedDate d = tavix::typed_date(s(c.text));
        EXPECT_EQ(d.valid, c.valid) << c.text;
        EXPECT_EQ(d.date, c.date) << c.text;
    }
}

// Applies to the SideRules tests only; TypedDates is not parameterised.
INSTANTIATE_TEST_SUITE_P(Engines, SideRules, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace

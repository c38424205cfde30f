// The completeness rules: each one's message and target, in the order they are checked.
#include "form_fixture.h"

#include "tavix/completeness.h"

#include <functional>

namespace {

using store::Record;

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// One row of the rule table: breaks edits a complete form in place so that one rule fails, and
// message and object are what the check must then leave in cert_error and cert_object. The row's
// position in the table is the position of the rule it tests.
struct RuleCase {
    std::function<void(Record&)> breaks;
    const char* message;
    const char* object;
};

// Looks the column up in the record's own table so that the blank has the right type, for instance
// false for a box or an empty text for a name. The name must be a column of that table, because
// the definition found is dereferenced straight away.
void clear(Record& f, const char* field) {
    const store::Field* d = f.table().field(QString::fromLatin1(field));
    f.set(d->name, store::blank_value(*d));
}

// The returned function keeps the pointer and not the text, so the field name must outlive it; the
// string literals used here do.
std::function<void(Record&)> blanks(const char* field) {
    return [field](Record& f) { clear(f, field); };
}
// The list is copied into the returned function, but its elements are still pointers and need the
// same lifetime as in blanks.
std::function<void(Record&)> blanks_all(std::vector<const char*> fields) {
    return [fields](Record& f) {
        for (const char* field : fields) {
            clear(f, field);
        }
    };
}
// Makes the buyer a business with its details filled in and then takes one detail away. The fill
// has to come first, or it would put the cleared detail back.
std::function<void(Record&)> business_without(const char* field) {
    return [field](Record& f) {
        form_testing::fill_business(f);
        clear(f, field);
    };
}
// A yes/no question counts as unanswered when neither of its boxes is checked, so both are cleared
// whichever one the complete form holds. For "21b" the base is "e21b" and the fields are e21b_y
// and e21b_n.
std::function<void(Record&)> unanswered(const char* q) {
    const QString base = s("e") + QLatin1String(q);
    return [base](Record& f) {
        f.set(base + s("_y"), false);
        f.set(base + s("_n"), false);
    };
}

// Row i must break rule i of tavix::completeness_rules(), since the test compares the two lists by
// index. A new rule needs its row at the same place here, and both expected counts of 45 have to
// go up with it.
const std::vector<RuleCase>& rule_cases() {
    static const std::vector<RuleCase> c = {
        {business_without("e8_name"), "Business entity name cannot be blank.",
         "page_b_2.txt_8_name"},
        {business_without("e8_add"), "Business entity address cannot be blank.",
         "page_b_2.txt_8_add"},
        {business_without("e8_zip"), "Business entity zip code cannot be blank.",
         "page_b_2.txt_8_zip"},
        {business_without("e8_city"), "Business entity city cannot be blank.",
         "page_b_2.txt_8_city"},
        {business_without("e8_stat"), "Business entity state cannot be blank.",
         "page_b_2.txt_8_stat"},
        {blanks("e9_last"), "Last name cannot be blank.", "page_b_2.txt_9_last"},
        {blanks("e9_frst"), "First name cannot be blank.", "page_b_2.txt_9_frst"},
        {blanks("e9_mid"), "Middle name cannot be blank.", "page_b_2.txt_9_mid"},
        {blanks("e10_add1"), "Address cannot be blank.", "page_b_2.txt_10_add1"},
        {blanks("e10_zip1"), "Zip code cannot be blank.", "page_b_2.txt_10_zip1"},
        {blanks("e10_cit1"), "City cannot be blank.", "page_b_2.txt_10_cit1"},
        {blanks("e10_sta1"), "State cannot be blank.", "page_b_2.txt_10_sta1"},
        {blanks("e10_cou1"), "County cannot be blank.", "page_b_2.txt_10_cou1"},
        {blanks("e10_resy"), "Residing in city limits has not been answered.",
         "page_b_2.chk_10_resy"},
        {[](Record& f) { f.set(u"e10_add2", s("1 Base Rd")); },
         "Second address has to be blank or completely filled in.", "page_b_2.txt_10_add2"},
        {blanks("e11_usa"), "Place of birth USA or foreign country has not been selected.",
         "page_b_3.chk_11_usa"},
        {blanks("e11_stat"), "State of birth cannot be blank.", "page_b_3.cmb_11_stat"},
        {blanks("e11_city"), "City of birth cannot be blank.", "page_b_3.txt_11_city"},
        {[](Record& f) {
             // Moves the birth abroad without naming a country. The USA box goes off too, so that
             // the form claims a single birthplace.
             f.set(u"e11_usa", false);
             f.set(u"e11_fore", true);
         },
         "Country of birth cannot be blank.", "page_b_3.cmb_11_ctry"},
        {blanks("e12_feet"), "Height in feet cannot be blank.", "page_b_3.txt_12_feet"},
        // Stored as a number, the inches can only be missing as a value no box can hold.
        {[](Record& f) { f.set(u"e12_inch", -1); }, "Height in inches cannot be blank.",
         "page_b_3.txt_12_inch"},
        {blanks("e13_wght"), "Weight cannot be blank.", "page_b_3.txt_13_wght"},
        {blanks("e14_fema"), "Gender has not been selected.", "page_b_3.chk_14_male"},
        {blanks("e15_dob"), "Date of birth cannot be blank.", "page_b_3.txt_15_dob"},
        {[](Record& f) { f.set(u"e15_dob", form_testing::fixed_today); },
         "Invalid date of birth entered.", "page_b_3.txt_15_dob"},
        {[](Record& f) { f.set(u"e16_ssn", s("123-45-678")); },
         "Invalid social security number entered.", "page_b_3.txt_16_ssn"},
        {blanks("e18a_nhl"), "Ethnicity has not been selected.", "page_b_3.chk_18a_hl"},
        {blanks("e18b_whit"), "Race has not been selected.", "page_b_3.chk_18b_aian"},
        {blanks("e19_usa"), "Citizenship has not been selected.", "page_b_3.chk_19_usa"},
        {[](Record& f) { f.set(u"e19_othr", true); },
         "Foreign citizenship requires at least one country be specified.", "page_b_3.txt_19_ocl"},
        {[](Record& f) { f.set(u"e20_usc", true); },
         "When indicating you are an alien the admission or id number cannot be blank.",
         "page_b_3.txt_20_num"},
        {blanks_all({"e21a_y", "e21a_n", "e21a_nrr"}),
         "Are you the actual transferee / buyer of all the firearm(s) has not been answered.",
         "page_b_4.chk_21a_y"},
        {unanswered("21b"),
         "Intent to sell or dispose in furtherance of a felony has not been answered.",
         "page_b_5.chk_21b_y"},
        {unanswered("21c"), "Are you under indictment has not been answered.",
         "page_b_5.chk_21c_y"},
        {unanswered("21d"), "Have you been convicted of a felony has not been answered.",
         "page_b_5.chk_21d_y"},
        {unanswered("21e"), "Are you a fugitive from Justice has not been answered.",
         "page_b_5.chk_21e_y"},
        {unanswered("21f"), "Are you addicted to controlled substances has not been answered.",
         "page_b_6.chk_21f_y"},
        {unanswered("21g"),
         "Have you been committed to a mental institution has not been answered.",
         "page_b_6.chk_21g_y"},
        {unanswered("21h"),
         "Have you been discharged dishonorably from the armed forces has not been answered.",
         "page_b_6.chk_21h_y"},
        {unanswered("21i"), "Are you subject to a restraining order has not been answered.",
         "page_b_6.chk_21i_y"},
        {unanswered("21j"),
         "Have you been convicted of a domestic violence charge has not been answered.",
         "page_b_6.chk_21j_y"},
        {unanswered("21k"), "Have you been renounced your citizenship has not been answered.",
         "page_b_7.chk_21k_y"},
        {unanswered("21l"), "Are you an illegal alien has not been answered.",
         "page_b_7.chk_21l_y"},
        {[](Record& f) {
             // Turns 21(m1) from No to Yes and leaves both 21(m2) boxes empty; the follow-up
             // question is asked for once the first part is Yes.
             f.set(u"e21m1_n", false);
             f.set(u"e21m1_y", true);
         },
         "Do you fall within any of the listed exceptions has not been answered.",
         "page_b_7.chk_21m2_y"},
        {unanswered("21n"),
         "Do you intend to sell or dispose to a prohibited person has not been answered.",
         "page_b_7.chk_21n_y"},
    };
    return c;
}

// Starts every test in CUST, a state in which the form is validated, with a form that passes.
// GoogleTest builds a new fixture for each test, so a form broken in one test does not reach the
// next.
class Completeness : public ::testing::Test {
protected:
    Completeness() {
        state.form_state = s("CUST");
        form_testing::fill_complete(state.form);
    }
    tavix::StationState state;
};

// The baseline for the tests below: a failure after one edit can be blamed on that edit as long as
// the untouched form passes and leaves no message or target behind.
TEST_F(Completeness, ACompleteFormPasses) {
    EXPECT_TRUE(tavix::ok_to_certify(state, form_testing::fixed_today));
    EXPECT_TRUE(state.cert_error.isEmpty());
    EXPECT_TRUE(state.cert_object.isEmpty());
}

// Each rule is tried twice over: alone, through ok_to_certify, for its message and target, and
// then together with a sample of later rules, through first_failing_rule, for its place in the
// order.
TEST_F(Completeness, EveryRuleHasItsMessageAndTargetInOrder) {
    // These stop the test before the loop, where index i is used for both lists and must mean the
    // same rule in each.
    ASSERT_EQ(rule_cases().size(), 45u);
    ASSERT_EQ(tavix::completeness_rules().size(), 45u);
    // The breaks edit the form in place, so it is restored from this copy before each new
    // combination.
    const store::Record complete = state.form;
    for (size_t i = 0; i < rule_cases().size(); ++i) {
        const RuleCase& c = rule_cases()[i];
        SCOPED_TRACE(c.message);
        state.form = complete;
        c.breaks(state.form);
        EXPECT_FALSE(tavix::ok_to_certify(state, form_testing::fixed_today));
        EXPECT_EQ(state.cert_error, s(c.message)) << "rule " << i + 1;
        EXPECT_EQ(state.cert_object, s(c.object)) << "rule " << i + 1;
        // Any later rule failing too leaves this one first.
        for (size_t j = i + 1; j < rule_cases().size(); j += 7) {
            // Stepping by 7 samples the later rules instead of trying all pairs: for i = 0 the
            // partners are 1, 8, 15, 22, 29, 36 and 43, and for the last rule there are none.
            state.form = complete;
            // The later rule is broken first, so that the break of rule i has the last word on any
            // field both of them write.
            rule_cases()[j].breaks(state.form);
            c.breaks(state.form);
            // Asks rule i directly whether it still fails. One pair that clashes is i = 17, the
            // blank birth city, with j = 18, which moves the birth abroad.
            if (!tavix::completeness_rules()[i].fails(state.form, form_testing::fixed_today)) {
                continue; // the two breaks contradict each other (born abroad, other citizenship)
            }
            const auto first = tavix::first_failing_rule(state.form, form_testing::fixed_today);
            // Stops here when no rule fails, because the optional is dereferenced on the next
            // line. The index in it counts from 0, while the messages add 1.
            ASSERT_TRUE(first);
            EXPECT_EQ(*first, i) << "with rule " << j + 1 << " also failing";
        }
    }
}

// Breaks the last business rule and the first name rule together. The two are neighbours in the
// table, so this pins the border between the groups.
TEST_F(Completeness, BusinessRulesComeBeforeTheName) {
    business_without("e8_stat")(state.form);
    clear(state.form, "e9_last");
    EXPECT_FALSE(tavix::ok_to_certify(state, form_testing::fixed_today));
    EXPECT_EQ(state.cert_error, s("Business entity state cannot be blank."));
}

// The counterpart of the rule table: optional answers left out, and less usual answers given in
// full, must not stop the certification.
TEST_F(Completeness, AnswersTheRulesDoNotAskFor) {
    struct Case {
        const char* label;
        std::function<void(Record&)> change;
    };
    const std::vector<Case> cases = {
        {"no social security number", blanks("e16_ssn")},
        {"a full social security number", [](Record& f) { f.set(u"e16_ssn", s("123-45-6789")); }},
        {"no UPIN", blanks("e17_upin")},
        {"21(m1) unanswered", blanks("e21m1_n")},
        {"21(m1) Yes with 21(m2) No",
         [](Record& f) {
             // Yes to 21(m1) passes as soon as 21(m2) has an answer, even No. The rule asks
             // whether the question was answered, not how.
             f.set(u"e21m1_n", false);
             f.set(u"e21m1_y", true);
             f.set(u"e21m2_n", true);
         }},
        {"six feet even",
         [](Record& f) {
             // Zero inches is a real height. A rule that took 0 for a missing value would refuse
             // this form, which is why the rule table uses -1 for missing inches.
             f.set(u"e12_feet", 6);
             f.set(u"e12_inch", 0);
         }},
        {"a full second address",
         [](Record& f) {
             // All five fields are needed: the street alone is the very break the rule table uses
             // for a second address that is neither blank nor complete.
             f.set(u"e10_add2", s("1 Base Rd"));
             f.set(u"e10_zip2", s("76544"));
             f.set(u"e10_cit2", s("Fort Hood"));
             f.set(u"e10_sta2", s("TX"));
             f.set(u"e10_cou2", s("Bell"));
         }},
        {"the helped question unanswered", blanks("eb_rw_n")},
    };
    const store::Record complete = state.form;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Goes back to the complete form, so that a case is judged by its own change and not by
        // those before it.
        state.form = complete;
        c.change(state.form);
        EXPECT_TRUE(tavix::ok_to_certify(state, form_testing::fixed_today))
            << state.cert_error.toStdString();
    }
}

TEST_F(Completeness, OnlyTheDataEntryStatesValidate) {
    // Leftovers of an earlier validation. READY, the first state tried, has to clear them, which
    // shows that a refusal outside data entry also removes an old message.
    state.cert_error = s("stale");
    state.cert_object = s("page_b_2.txt_9_last");
    // In these states the complete form is refused without a message, so a false result does not
    // by itself mean that a rule failed.
    for (const char* st : {"READY", "FFL1", "FFL2", "NICSFFL", "FFL REVIEW"}) {
        state.form_state = s(st);
        EXPECT_FALSE(tavix::ok_to_certify(state, form_testing::fixed_today)) << st;
        EXPECT_TRUE(state.cert_error.isEmpty());
        EXPECT_TRUE(state.cert_object.isEmpty());
    }
    // The same form, untouched, passes here; the state alone made the difference above.
    for (const char* st : {"CUST", "NICSCUST", "EDITCUST"}) {
        state.form_state = s(st);
        EXPECT_TRUE(tavix::ok_to_certify(state, form_testing::fixed_today)) << st;
    }
}

} // namespace

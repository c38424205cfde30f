#include "tavix/completeness.h"

#include "runtime/text.h"

namespace tavix {
namespace {

using store::Record;

// A field holding nothing but spaces counts as blank, so typing a space does not satisfy a rule.
bool blank(const Record& f, const char* field) {
    return f.text(QString::fromLatin1(field)).trimmed().isEmpty();
}
bool on(const Record& f, const char* field) {
    return f.logical(QString::fromLatin1(field));
}
// For groups of check boxes where at least one must be set. It does not object to several being
// set; a rule that needs exactly one would need its own test.
bool none_of(const Record& f, std::initializer_list<const char*> fields) {
    for (const char* name : fields) {
        if (on(f, name)) {
            return false;
        }
    }
    return true;
}
// Builds both field names from the question's id: "21b" reads e21b_y and e21b_n. Either box is
// enough to count as an answer; which one was chosen makes no difference here.
bool unanswered(const Record& f, const QString& question) {
    return !f.logical(QStringLiteral("e") + question + QStringLiteral("_y")) &&
           !f.logical(QStringLiteral("e") + question + QStringLiteral("_n"));
}

// Adapts a test that needs just the form to the two-argument signature of CompletenessRule by
// dropping the date. A rule that depends on today's date has to be built directly, as the age rule
// is.
CompletenessRule rule(const char* message, const char* object,
                      std::function<bool(const Record&)> fails) {
    return {QString::fromUtf8(message), QString::fromLatin1(object),
            [fails = std::move(fails)](const Record& f, const QDate&) { return fails(f); }};
}

// The field is required just while e8_4biz is checked; a private buyer passes with all of these
// empty. The lambda keeps the bare pointer, not a copy of the name, so pass string literals, which
// outlive the stored rules.
CompletenessRule business(const char* message, const char* object, const char* field) {
    return rule(message, object,
                [field](const Record& f) { return on(f, "e8_4biz") && blank(f, field); });
}

// Keeps the bare field pointer like business(), so the argument must be a literal here too.
CompletenessRule required(const char* message, const char* object, const char* field) {
    return rule(message, object, [field](const Record& f) { return blank(f, field); });
}

// The page comes from comparing ids as text, which works because they are all "21" plus one
// letter. "21b" to "21e" give page_b_5, "21f" to "21j" give page_b_6, and "21k" onwards give
// page_b_7; "21h" thus leads to "page_b_6.chk_21h_y". If a question moves to another page, these
// limits must move with it, or the buyer is led to a control name that does not match.
CompletenessRule question_21(const char* message, const char* question) {
    const QString q = QString::fromLatin1(question);
    const QString page = q < QStringLiteral("21f")   ? QStringLiteral("page_b_5")
                         : q < QStringLiteral("21k") ? QStringLiteral("page_b_6")
                                                     : QStringLiteral("page_b_7");
    return {QString::fromUtf8(message), page + QStringLiteral(".chk_") + q + QStringLiteral("_y"),
            [q](const Record& f, const QDate&) { return unanswered(f, q); }};
}

// Rules run in the order they are pushed, which follows the pages from page_b_2 to page_b_7, so
// the buyer is led forward through the form. Some later rules also count on earlier ones having
// passed, so insert a new rule at its place on the form instead of at the end.
std::vector<CompletenessRule> make_rules() {
    std::vector<CompletenessRule> r;
    r.push_back(
        business("Business entity name cannot be blank.", "page_b_2.txt_8_name", "e8_name"));
    r.push_back(
        business("Business entity address cannot be blank.", "page_b_2.txt_8_add", "e8_add"));
    r.push_back(
        business("Business entity zip code cannot be blank.", "page_b_2.txt_8_zip", "e8_zip"));
    r.push_back(
        business("Business entity city cannot be blank.", "page_b_2.txt_8_city", "e8_city"));
    r.push_back(
        business("Business entity state cannot be blank.", "page_b_2.txt_8_stat", "e8_stat"));
    r.push_back(required("Last name cannot be blank.", "page_b_2.txt_9_last", "e9_last"));
    r.push_back(required("First name cannot be blank.", "page_b_2.txt_9_frst", "e9_frst"));
    r.push_back(required("Middle name cannot be blank.", "page_b_2.txt_9_mid", "e9_mid"));
    r.push_back(required("Address cannot be blank.", "page_b_2.txt_10_add1", "e10_add1"));
    r.push_back(required("Zip code cannot be blank.", "page_b_2.txt_10_zip1", "e10_zip1"));
    r.push_back(required("City cannot be blank.", "page_b_2.txt_10_cit1", "e10_cit1"));
    r.push_back(required("State cannot be blank.", "page_b_2.txt_10_sta1", "e10_sta1"));
    r.push_back(required("County cannot be blank.", "page_b_2.txt_10_cou1", "e10_cou1"));
    r.push_back(rule("Residing in city limits has not been answered.", "page_b_2.chk_10_resy",
                     [](const Record& f) {
                         return none_of(f, {"e10_resy", "e10_resn", "e10_resu"});
                     }));
    // Counts the filled fields of the second address: 0 and 5 pass, anything between fails. A
    // street and zip code alone give 2, and the buyer is sent to the street box even if another
    // box is the empty one.
    r.push_back(rule(
        "Second address has to be blank or completely filled in.", "page_b_2.txt_10_add2",
        [](const Record& f) {
            int filled = 0;
            for (const char* field : {"e10_add2", "e10_zip2", "e10_cit2", "e10_sta2", "e10_cou2"}) {
                filled += blank(f, field) ? 0 : 1;
            }
            return filled != 0 && filled != 5;
        }));
    // Has to come before the state, city and country rules: each of those applies under one of
    // these two boxes, so with neither checked they would all pass.
    r.push_back(rule("Place of birth USA or foreign country has not been selected.",
                     "page_b_3.chk_11_usa", [](const Record& f) {
                         return none_of(f, {"e11_usa", "e11_fore"});
                     }));
    r.push_back(rule("State of birth cannot be blank.", "page_b_3.cmb_11_stat",
                     [](const Record& f) { return on(f, "e11_usa") && blank(f, "e11_stat"); }));
    r.push_back(rule("City of birth cannot be blank.", "page_b_3.txt_11_city",
                     [](const Record& f) { return on(f, "e11_usa") && blank(f, "e11_city"); }));
    r.push_back(rule("Country of birth cannot be blank.", "page_b_3.cmb_11_ctry",
                     [](const Record& f) { return on(f, "e11_fore") && blank(f, "e11_ctry"); }));
    // Height and weight are stored as numbers, so 0 stands for an empty box. Zero inches is a
    // real answer (six feet even), so the inches only count as missing while the feet are.
    r.push_back(rule("Height in feet cannot be blank.", "page_b_3.txt_12_feet",
                     [](const Record& f) { return f.integer(u"e12_feet") <= 0; }));
    r.push_back(
        rule("Height in inches cannot be blank.", "page_b_3.txt_12_inch", [](const Record& f) {
            // Five feet and 0 inches pass, while a negative value fails whatever the feet are.
            // With the feet missing as well, the feet rule above is reported first.
            return f.integer(u"e12_inch") < 0 ||
                   (f.integer(u"e12_inch") == 0 && f.integer(u"e12_feet") <= 0);
        }));
    r.push_back(rule("Weight cannot be blank.", "page_b_3.txt_13_wght",
                     [](const Record& f) { return f.integer(u"e13_wght") <= 0; }));
    r.push_back(rule("Gender has not been selected.", "page_b_3.chk_14_male", [](const Record& f) {
        return none_of(f, {"e14_male", "e14_fema", "e14_nonb"});
    }));
    // Stands before the age rule so that a missing date gets its own message and the age is
    // computed, in the ordered walk, from a valid date.
    r.push_back(rule("Date of birth cannot be blank.", "page_b_3.txt_15_dob",
                     [](const Record& f) { return !f.date(u"e15_dob").isValid(); }));
    // Built directly because it needs today's date. An age of 0 or less fails, which catches a
    // birth date typed with the current year.
    r.push_back({QStringLiteral("Invalid date of birth entered."),
                 QStringLiteral("page_b_3.txt_15_dob"), [](const Record& f, const QDate& today) {
                     return runtime::age_in_years(f.date(u"e15_dob"), today) <= 0;
                 }});
    // The number is optional, so a blank box passes. Once something is entered, the count of its
    // digits must be 9; separators do not count towards it.
    r.push_back(
        rule("Invalid social security number entered.", "page_b_3.txt_16_ssn", [](const Record& f) {
            return !blank(f, "e16_ssn") && runtime::just_digits(f.text(u"e16_ssn")).size() != 9;
        }));
    r.push_back(
        rule("Ethnicity has not been selected.", "page_b_3.chk_18a_hl", [](const Record& f) {
            return none_of(f, {"e18a_hl", "e18a_nhl"});
        }));
    // Several races may be checked together; the rule asks for at least one.
    r.push_back(rule("Race has not been selected.", "page_b_3.chk_18b_aian", [](const Record& f) {
        return none_of(f, {"e18b_aian", "e18b_asia", "e18b_boaa", "e18b_nhpi", "e18b_whit"});
    }));
    r.push_back(
        rule("Citizenship has not been selected.", "page_b_3.chk_19_usa", [](const Record& f) {
            return none_of(f, {"e19_usa", "e19_othr"});
        }));
    r.push_back(rule("Foreign citizenship requires at least one country be specified.",
                     "page_b_3.txt_19_ocl",
                     [](const Record& f) { return on(f, "e19_othr") && blank(f, "e19_ocl"); }));
    // The number is demanded as soon as one of the three boxes is checked. With none checked the
    // question does not apply and a blank number passes.
    r.push_back(
        rule("When indicating you are an alien the admission or id number cannot be blank.",
             "page_b_3.txt_20_num", [](const Record& f) {
                 return !none_of(f, {"e20_ar", "e20_usc", "e20_i94"}) && blank(f, "e20_num");
             }));
    // This question has a third box, e21a_nrr, which unanswered() does not look at, so it cannot
    // go through question_21.
    r.push_back(
        rule("Are you the actual transferee / buyer of all the firearm(s) has not been answered.",
             "page_b_4.chk_21a_y", [](const Record& f) {
                 return none_of(f, {"e21a_y", "e21a_n", "e21a_nrr"});
             }));
    r.push_back(question_21(
        "Intent to sell or dispose in furtherance of a felony has not been answered.", "21b"));
    r.push_back(question_21("Are you under indictment has not been answered.", "21c"));
    r.push_back(question_21("Have you been convicted of a felony has not been answered.", "21d"));
    r.push_back(question_21("Are you a fugitive from Justice has not been answered.", "21e"));
    r.push_back(
        question_21("Are you addicted to controlled substances has not been answered.", "21f"));
    r.push_back(question_21(
        "Have you been committed to a mental institution has not been answered.", "21g"));
    r.push_back(question_21(
        "Have you been discharged dishonorably from the armed forces has not been answered.",
        "21h"));
    r.push_back(
        question_21("Are you subject to a restraining order has not been answered.", "21i"));
    r.push_back(question_21(
        "Have you been convicted of a domestic violence charge has not been answered.", "21j"));
    r.push_back(
        question_21("Have you been renounced your citizenship has not been answered.", "21k"));
    r.push_back(question_21("Are you an illegal alien has not been answered.", "21l"));
    // Asked just after a yes to 21m1; in every other case an empty 21m2 passes. The two-character
    // suffix is also why it is not built with question_21, whose page choice expects single-letter
    // ids.
    r.push_back(rule("Do you fall within any of the listed exceptions has not been answered.",
                     "page_b_7.chk_21m2_y", [](const Record& f) {
                         return on(f, "e21m1_y") && unanswered(f, QStringLiteral("21m2"));
                     }));
    r.push_back(question_21(
        "Do you intend to sell or dispose to a prohibited person has not been answered.", "21n"));
    return r;
}

} // namespace

// Built on the first call and kept for the life of the program, so the reference stays valid and a
// position found by first_failing_rule can be looked up later.
const std::vector<CompletenessRule>& completeness_rules() {
    static const std::vector<CompletenessRule> rules = make_rules();
    return rules;
}

// Returns a position instead of the rule itself; no value means that every rule passed. Position 0
// is a real failure, so test the optional, not the number in it.
std::optional<size_t> first_failing_rule(const store::Record& form, const QDate& today) {
    const auto& rules = completeness_rules();
    for (size_t i = 0; i < rules.size(); ++i) {
        if (rules[i].fails(form, today)) {
            return i;
        }
    }
    return std::nullopt;
}

// The old error is cleared before the state is looked at, so leaving the buyer's states cannot
// keep a stale message. A false result with an empty cert_error therefore means the state does not
// allow certifying, while false with a message means the form is incomplete.
bool ok_to_certify(StationState& state, const QDate& today) {
    state.cert_error.clear();
    state.cert_object.clear();
    const QString& s = state.form_state;
    if (!runtime::text_equals(s, u"CUST") && !runtime::text_equals(s, u"NICSCUST") &&
        !runtime::text_equals(s, u"EDITCUST")) {
        return false;
    }
    const auto failing = first_failing_rule(state.form, today);
    if (!failing) {
        return true;
    }
    // The position refers to the same shared list that first_failing_rule walked, so it is in
    // range.
    const CompletenessRule& r = completeness_rules()[*failing];
    state.cert_error = r.message;
    state.cert_object = r.object;
    return false;
}

} // namespace tavix

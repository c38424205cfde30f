// The enabling rules: pages, navigation, answers, the certification and recertification pages.
#include "form_fixture.h"

#include "coordination/registry.h"
#include "tavix/control_names.h"
#include "tavix/enabling.h"

#include <set>

namespace {

using tavix::Enabling;
using Names = std::set<QString>;

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Returns a set, so the order of the names in an expectation does not matter.
Names names(std::initializer_list<const char*> list) {
    Names out;
    for (const char* n : list) {
        out.insert(s(n));
    }
    return out;
}

// The states that the sweeping tests below walk through. A new state must be added here, or those
// tests will not cover it.
const std::vector<QString> all_states = {s("READY"),    s("FFL1"),       s("CUST"),
                                         s("FFL2"),     s("NICSCUST"),   s("NICSFFL"),
                                         s("EDITCUST"), s("FFL REVIEW"), s("")};

class Enablement : public ::testing::Test {
protected:
    Enabling decide(const QString& st) {
        state.form_state = st;
        return tavix::set_controls(state, inputs);
    }
    // What the buyer could change: every entry, box, list and button that is enabled.
    static Names enabled_entries(const Enabling& e) {
        Names out;
        for (const auto& [name, flags] : e.controls) {
            const bool entry = tavix::is_ruled_control(name) || name.startsWith(u"lbl_21m");
            const bool by_visibility =
                name.startsWith(u"chk_21m2_") || name == u"cmd_goto_error" || name == u"cmd_exit";
            if (entry && !by_visibility && flags.enabled && flags.visible) {
                out.insert(name);
            }
        }
        return out;
    }
    // Answers that open every dependent entry and still pass every completeness rule.
    void open_everything() {
        form_testing::fill_complete(state.form);
        state.form.set(u"e8_4biz", true);
        for (const char* f : {"e8_name", "e8_add", "e8_zip", "e8_city", "e8_stat"}) {
            state.form.set(QString::fromLatin1(f), s("X"));
        }
        state.form.set(u"e11_fore", true);
        state.form.set(u"e11_ctry", s("Belize"));
        state.form.set(u"e19_usa", false);
        state.form.set(u"e19_othr", true);
        state.form.set(u"e19_ocl", s("Belize"));
        state.form.set(u"e20_ar", true);
        state.form.set(u"e20_num", s("A1"));
        state.form.set(u"e21m1_n", false);
        state.form.set(u"eb_rw_y", true);
        state.form.set(u"ed_date", QDate(2026, 12, 1));
        inputs.pad_installed = true;
    }

    tavix::StationState state;
    tavix::EnablingInputs inputs{false, {}, form_testing::fixed_today};
};

// The page sets are compared whole, so a page that opens in a wrong state fails just like one that
// stays closed. A state name the rules do not know opens no page.
TEST_F(Enablement, PagesByState) {
    const std::vector<std::pair<QString, Names>> cases = {
        {s("READY"), names({"page_start"})},
        {s("FFL1"), names({"page_a"})},
        {s("CUST"), names({"page_a", "page_b_1", "page_b_2", "page_b_3", "page_b_4", "page_b_5",
                           "page_b_6", "page_b_7", "page_cert"})},
        {s("FFL2"), names({"page_cert"})},
        {s("NICSCUST"), names({"page_a", "page_b_1", "page_b_2", "page_b_3", "page_b_4", "page_b_5",
                               "page_b_6", "page_b_7", "page_cert", "page_recertify"})},
        {s("NICSFFL"), names({"page_recertify"})},
        {s("EDITCUST"), names({"page_a", "page_b_1", "page_b_2", "page_b_3", "page_b_4", "page_b_5",
                               "page_b_6", "page_b_7", "page_cert", "page_recertify"})},
        {s("FFL REVIEW"), {}},
        {s("SOMETHING"), {}},
    };
    for (const auto& [st, pages] : cases) {
        const Enabling e = decide(st);
        Names enabled;
        for (const auto& [name, flags] : e.controls) {
            // A page has a plain key such as "page_a", while its buttons have keys with a dot,
            // such as "page_a.cmd_next"; the dot test keeps the pages alone.
            if (name.startsWith(u"page_") && !name.contains(u'.') && flags.enabled) {
                enabled.insert(name);
            }
        }
        EXPECT_EQ(enabled, pages) << st.toStdString();
    }
}

TEST_F(Enablement, NavigationShowsOnlyInDataEntry) {
    for (const QString& st : all_states) {
        const Enabling e = decide(st);
        const bool entry = st == u"CUST" || st == u"NICSCUST" || st == u"EDITCUST";
        SCOPED_TRACE(st.toStdString());
        EXPECT_FALSE(e.controls.count(s("page_start.cmd_next")));
        EXPECT_FALSE(e.controls.count(s("page_a.cmd_back")));
        EXPECT_EQ(e.at(s("page_a.cmd_next")).visible, entry);
        EXPECT_EQ(e.at(s("page_b_4.cmd_back")).visible, entry);
        EXPECT_EQ(e.at(s("page_b_7.cmd_next")).visible, entry);
        EXPECT_EQ(e.at(s("page_cert.cmd_back")).visible, entry);
        EXPECT_FALSE(e.controls.count(s("page_cert.cmd_next")));
        for (const char* a : {"txt_6_qty", "chk_7_redm", "txt_7_list", "chk_8_ppt"}) {
            EXPECT_FALSE(e.at(s(a)).enabled) << a;
        }
    }
}

// Maps the tail of an edit flag to the entries it opens, so "9" stands for the control field
// edit_9. The grouping is not always by question number: the business entries hang on 10b, and 21b
// opens the questions from 21(b) to 21(n), while 21(a) has a flag of its own.
const std::vector<std::pair<QString, Names>>& items_by_flag() {
    static const std::vector<std::pair<QString, Names>> items = {
        {s("9"), names({"txt_9_last", "txt_9_frst", "txt_9_mid"})},
        {s("10"), names({"chk_10_resy", "chk_10_resn", "chk_10_resu", "txt_10_add1", "txt_10_zip1",
                         "txt_10_cit1", "txt_10_sta1", "txt_10_cou1"})},
        {s("10a"),
         names({"txt_10_add2", "txt_10_zip2", "txt_10_cit2", "txt_10_sta2", "txt_10_cou2"})},
        {s("10b"),
         names({"chk_8_4biz", "txt_8_name", "txt_8_add", "txt_8_zip", "txt_8_city", "txt_8_stat"})},
        {s("11"), names({"chk_11_usa", "chk_11_fore", "cmb_11_ctry", "cmb_11_stat", "txt_11_city",
                         "grd_11_lcity"})},
        {s("12"), names({"txt_12_feet", "txt_12_inch"})},
        {s("13"), names({"txt_13_wght"})},
        {s("14"), names({"chk_14_male", "chk_14_fema", "chk_14_nonb"})},
        {s("15"), names({"txt_15_dob"})},
        {s("16"), names({"txt_16_ssn"})},
        {s("17"), names({"txt_17_upin"})},
        {s("18a"), names({"chk_18a_hl", "chk_18a_nhl"})},
        {s("18b"),
         names({"chk_18b_aian", "chk_18b_asia", "chk_18b_boaa", "chk_18b_nhpi", "chk_18b_whit"})},
        {s("19"), names({"chk_19_usa", "chk_19_othr", "txt_19_ocl"})},
        {s("20"), names({"chk_20_ar", "chk_20_usc", "chk_20_i94", "txt_20_num"})},
        {s("21a"), names({"chk_21a_y", "chk_21a_n", "chk_21a_nrr"})},
        {s("21b"),
         names({"chk_21b_y", "chk_21b_n",  "chk_21c_y",  "chk_21c_n", "chk_21d_y", "chk_21d_n",
                "chk_21e_y", "chk_21e_n",  "chk_21f_y",  "chk_21f_n", "chk_21g_y", "chk_21g_n",
                "chk_21h_y", "chk_21h_n",  "chk_21i_y",  "chk_21i_n", "chk_21j_y", "chk_21j_n",
                "chk_21k_y", "chk_21k_n",  "chk_21l_y",  "chk_21l_n", "chk_21n_y", "chk_21n_n",
                "lbl_21m1a", "chk_21m1_y", "chk_21m1_n", "lbl_21m2a"})},
        {s("brw"),
         names({"chk_b_rw_y", "chk_b_rw_n", "cmd_witness1_signature", "cmd_witness2_signature"})},
        {s("bct"), names({"chk_b_cert"})},
        {s("bsg"), names({"cmd_cust_signature"})},
        {s("dct"), names({"txt_d_date", "cmd_d_clear", "cmd_d_today", "chk_d_cert"})},
        {s("dsg"), names({"cmd_recertify_signature"})},
    };
    return items;
}

// Everything that depends on an answer is opened first, so that what remains closed in EDITCUST is
// closed for want of its flag.
TEST_F(Enablement, EditingWithOneFlagOpensOnlyItsItems) {
    open_everything();
    // Catches an edit item added to the coordination list without a row here, which would
    // otherwise go untested.
    ASSERT_EQ(items_by_flag().size(), coordination::edit_items().size());
    EXPECT_EQ(enabled_entries(decide(s("EDITCUST"))), Names{}) << "no flag, nothing to edit";
    for (const auto& [flag, items] : items_by_flag()) {
        // A new control record for each flag, since the flags would otherwise add up: with edit_9
        // still set, the set for edit_10 would also contain the names.
        state.control = store::Record(store::table(u"tavix_control"));
        state.control.set(s("edit_") + flag, true);
        EXPECT_EQ(enabled_entries(decide(s("EDITCUST"))), items) << "edit_" << flag.toStdString();
    }
}

// Visible and enabled must go together here. The set comparisons in the other tests skip cmd_exit,
// so this is where it is checked.
TEST_F(Enablement, TheCancelButtonBelongsToTheBuyersStatesOnly) {
    for (const char* st :
         {"READY", "FFL1", "CUST", "FFL2", "NICSCUST", "NICSFFL", "EDITCUST", "FFL REVIEW", ""}) {
        const QString state_name = s(st);
        const bool buyers =
            state_name == u"CUST" || state_name == u"NICSCUST" || state_name == u"EDITCUST";
        const tavix::ControlFlags f = decide(state_name).at(s("cmd_exit"));
        EXPECT_EQ(f.visible, buyers) << st;
        EXPECT_EQ(f.enabled, buyers) << st;
    }
}

TEST_F(Enablement, CustomerEntryOpensEverySectionBAnswer) {
    open_everything();
    Names expected;
    for (const auto& [flag, items] : items_by_flag()) {
        // Leaves out the certification, the recertification and their signatures. The expected set
        // is then the union of all remaining items.
        if (flag != u"bct" && flag != u"bsg" && flag != u"dct" && flag != u"dsg") {
            expected.insert(items.begin(), items.end());
        }
    }
    // The box comes back in because the helped question is answered and the form is complete. The
    // customer signature stays out; its button opens in FFL2.
    expected.insert(s("chk_b_cert"));
    EXPECT_EQ(enabled_entries(decide(s("CUST"))), expected);
    // Checked by name, because enabled_entries passes over the 21(m2) boxes.
    EXPECT_TRUE(decide(s("CUST")).at(s("chk_21m2_y")).visible);
}

TEST_F(Enablement, RecertificationShowsSectionBReadOnly) {
    open_everything();
    const Enabling e = decide(s("NICSCUST"));
    // The date entries are open because ed_cert is not set yet, and the box is open because
    // open_everything has put in a date.
    EXPECT_EQ(enabled_entries(e),
              names({"txt_d_date", "cmd_d_clear", "cmd_d_today", "chk_d_cert"}));
    EXPECT_FALSE(e.at(s("chk_21m2_y")).visible);
    EXPECT_FALSE(e.at(s("chk_21m2_n")).visible);
    // Section B entries remain on view while closed, so the buyer can read the old answers; the
    // 21(m2) boxes are the exception and disappear.
    EXPECT_TRUE(e.at(s("txt_9_last")).visible);
    EXPECT_TRUE(e.at(s("cmb_11_ctry")).visible);
}

// The form has every answer and the pad is there, so the state alone decides: FFL2 opens the
// customer's signature and NICSFFL the one for the recertification.
TEST_F(Enablement, OutsideDataEntryNothingIsOpenButTheSignatureButtons) {
    open_everything();
    EXPECT_EQ(enabled_entries(decide(s("READY"))), Names{});
    EXPECT_EQ(enabled_entries(decide(s("FFL1"))), Names{});
    EXPECT_EQ(enabled_entries(decide(s("FFL2"))), names({"cmd_cust_signature"}));
    EXPECT_EQ(enabled_entries(decide(s("NICSFFL"))), names({"cmd_recertify_signature"}));
}

TEST_F(Enablement, CitizenshipOpensAndClosesQuestion21m) {
    struct Case {
        bool usa;
        bool m1_no;
        bool m1_enabled;
        bool m2_shown;
    };
    // A citizen has both parts closed. For others 21(m2) depends on the No box and not on the Yes
    // box: with 21(m1) still unanswered, as in the second case, it is already shown, and No hides
    // it again.
    for (const Case& c : std::vector<Case>{
             {true, true, false, false}, {false, false, true, true}, {false, true, true, false}}) {
        state.form.set(u"e19_usa", c.usa);
        state.form.set(u"e21m1_n", c.m1_no);
        const Enabling e = decide(s("CUST"));
        EXPECT_EQ(e.at(s("chk_21m1_y")).enabled, c.m1_enabled);
        EXPECT_EQ(e.at(s("lbl_21m1a")).enabled, c.m1_enabled);
        // The label of 21(m2) changes by being enabled, its boxes by being visible; the two must
        // agree.
        EXPECT_EQ(e.at(s("lbl_21m2a")).enabled, c.m2_shown);
        EXPECT_EQ(e.at(s("chk_21m2_y")).visible, c.m2_shown);
        EXPECT_EQ(e.at(s("chk_21m2_n")).visible, c.m2_shown);
    }
}

TEST_F(Enablement, BirthPlaceAndOtherCountriesShowTheirEntriesInEveryState) {
    for (const QString& st : all_states) {
        // All three answers are set again on each round, because the round before ended with a
        // buyer born abroad.
        state.form.set(u"e11_usa", true);
        state.form.set(u"e11_fore", false);
        state.form.set(u"e19_othr", false);
        Enabling e = decide(st);
        EXPECT_TRUE(e.at(s("cmb_11_stat")).visible);
        EXPECT_TRUE(e.at(s("lbl_11_city")).visible);
        EXPECT_TRUE(e.at(s("grd_11_lcity")).visible);
        EXPECT_FALSE(e.at(s("cmb_11_ctry")).visible);
        EXPECT_FALSE(e.at(s("lbl_11_ctry")).visible);
        EXPECT_FALSE(e.at(s("txt_19_ocl")).visible);
        // Turns the answers round within the same state. The shown entries must swap, which proves
        // that they follow the answers and not the state.
        state.form.set(u"e11_usa", false);
        state.form.set(u"e11_fore", true);
        state.form.set(u"e19_othr", true);
        e = decide(st);
        EXPECT_FALSE(e.at(s("txt_11_city")).visible);
        EXPECT_TRUE(e.at(s("cmb_11_ctry")).visible);
        EXPECT_TRUE(e.at(s("txt_19_ocl")).visible);
    }
}

TEST_F(Enablement, CertificationBoxWaitsForTheHelpedAnswer) {
    form_testing::fill_complete(state.form);
    Enabling e = decide(s("CUST"));
    // The form is complete but the helped question is open: the box stays closed, yet no error is
    // reported, because that question is not among the completeness rules.
    EXPECT_FALSE(e.at(s("chk_b_cert")).enabled);
    EXPECT_TRUE(state.cert_error.isEmpty());
    EXPECT_FALSE(e.at(s("lbl_cert_error")).visible);
    EXPECT_FALSE(e.at(s("cmd_goto_error")).visible);
    state.form.set(u"eb_rw_n", true);
    EXPECT_TRUE(decide(s("CUST")).at(s("chk_b_cert")).enabled);
    // With the same answers the box is closed outside the buyer's own entry, and in EDITCUST it
    // needs its edit flag.
    EXPECT_FALSE(decide(s("FFL2")).at(s("chk_b_cert")).enabled);
    EXPECT_FALSE(decide(s("EDITCUST")).at(s("chk_b_cert")).enabled) << "without edit_bct";
}

TEST_F(Enablement, ErrorLineShowsTheLatestValidation) {
    form_testing::fill_complete(state.form);
    state.form.set(u"eb_rw_n", true);
    state.form.set(u"e9_last", QString());
    // Decides twice and looks at the second result, so the text found by the first validation is
    // in the state by then, whether a pass sets the error line before or after it validates.
    decide(s("CUST"));
    const Enabling e = decide(s("CUST"));
    EXPECT_TRUE(e.at(s("lbl_cert_error")).visible);
    EXPECT_EQ(e.cert_error_text, s("Last name cannot be blank."));
    EXPECT_TRUE(e.at(s("cmd_goto_error")).visible);
    EXPECT_EQ(state.cert_object, s("page_b_2.txt_9_last"));
    EXPECT_FALSE(e.at(s("chk_b_cert")).enabled);
}

TEST_F(Enablement, WithoutThePadNoSignatureButtonEver) {
    open_everything();
    // Has to follow open_everything, which installs the pad. With all answers given and all flags
    // set, the pad is the one thing that can keep the buttons hidden.
    inputs.pad_installed = false;
    for (const auto& [flag, items] : items_by_flag()) {
        state.control.set(s("edit_") + flag, true);
    }
    for (const QString& st : all_states) {
        const Enabling e = decide(st);
        for (const char* b : {"cmd_cust_signature", "cmd_witness1_signature",
                              "cmd_witness2_signature", "cmd_recertify_signature"}) {
            EXPECT_FALSE(e.at(s(b)).visible) << b << " in " << st.toStdString();
        }
    }
}

TEST_F(Enablement, StoredImagesShowEvenWhereTheirButtonsDoNot) {
    inputs.pad_installed = true;
    // Stands in for the search on disk: it finds the customer's image, kind ec, and the second
    // witness's, kind e2, and reports the others as missing.
    inputs.existing_image = [](const QString& kind) -> std::optional<QString> {
        if (kind == u"ec" || kind == u"e2") {
            return s("/data/photos/tavix/signatures/57-") + kind + s(".jpg");
        }
        return std::nullopt;
    };
    const Enabling e = decide(s("NICSFFL"));
    // The button belongs to FFL2 and is hidden here, but the picture depends only on whether an
    // image was found.
    EXPECT_FALSE(e.at(s("cmd_cust_signature")).visible);
    EXPECT_TRUE(e.at(s("img_cust_signature")).visible);
    EXPECT_EQ(e.pictures.at(s("img_cust_signature")), s("/data/photos/tavix/signatures/57-ec.jpg"));
    EXPECT_TRUE(e.at(s("img_witness2_signature")).visible);
    EXPECT_FALSE(e.at(s("img_witness1_signature")).visible);
    EXPECT_FALSE(e.at(s("img_recertify_signature")).visible);
    // A missing image gets no path at all, not an empty one.
    EXPECT_FALSE(e.pictures.count(s("img_witness1_signature")));
}

TEST_F(Enablement, RecertificationDateAndBox) {
    // The date and its two buttons count as open only when all three are, so a true result covers
    // them together. A false result needs just one of them closed.
    const auto date_open = [this](const Enabling& e) {
        return e.at(s("txt_d_date")).enabled && e.at(s("cmd_d_today")).enabled &&
               e.at(s("cmd_d_clear")).enabled;
    };
    Enabling e = decide(s("NICSCUST"));
    EXPECT_TRUE(date_open(e));
    // The order is date first, then box: a date has to be in the form before the recertification
    // can be checked.
    EXPECT_FALSE(e.at(s("chk_d_cert")).enabled) << "no date yet";
    state.form.set(u"ed_date", QDate(2026, 12, 22));
    EXPECT_TRUE(decide(s("NICSCUST")).at(s("chk_d_cert")).enabled);
    // Once checked, the box locks the date it vouches for but stays open itself, so that it can be
    // unchecked again.
    state.form.set(u"ed_cert", true);
    e = decide(s("NICSCUST"));
    EXPECT_FALSE(date_open(e));
    EXPECT_TRUE(e.at(s("chk_d_cert")).enabled);
    EXPECT_FALSE(date_open(decide(s("NICSFFL"))));
}

// The logic's own pass: it asks the pad and looks for the images of the current form.
class LogicEnabling : public form_testing::FormLogicTest {};

TEST_P(LogicEnabling, ImagesOfTheCurrentNameAndThePad) {
    // The event carries the number 57, so its images are looked up under that name. The witness
    // image stored as temp-ffl1 is there to show that the temporary name is not searched for a
    // numbered form.
    start_event(s("FFL2"), s("S"), 57);
    make_image(s("57"), tavix::kind_ec);
    make_image(s("temp-ffl1"), tavix::kind_e1);
    requests.pad = true;
    int applied = 0;
    // Counts the calls of the hook that hands the result to the screen; one pass must call it
    // exactly once.
    logic.hooks().apply = [&](const Enabling&) { ++applied; };
    const Enabling e = logic.set_controls();
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(e.at(s("cmd_cust_signature")).visible);
    EXPECT_TRUE(e.at(s("img_cust_signature")).visible);
    EXPECT_FALSE(e.at(s("img_witness1_signature")).visible) << "the numbered name has none";
    EXPECT_EQ(e.pictures.at(s("img_cust_signature")),
              *tavix::signature_image_path(folder.path(), s("57"), tavix::kind_ec));
}

// Runs the parameterised tests once for each engine the test support lists, with the engine in the
// test's name.
INSTANTIATE_TEST_SUITE_P(Engines, LogicEnabling, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace

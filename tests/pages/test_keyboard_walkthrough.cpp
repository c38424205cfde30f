// A buyer with only a keyboard (or the tablet's on-screen keys: Tab, Shift+Tab, Return, Space)
// walks Section B from the Warning page to certification. Every key goes where the window
// system would send it: to an open drop-down list, else to the control that has the focus.
#include "tavix/form_logic.h"
#include "tests/pages/station_fixture.h"

#include <QComboBox>

using namespace station_support;

namespace {

class KeyboardWalkthrough : public StationFixture {
protected:
    static QWidget* keyboard() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            return popup->focusWidget() != nullptr ? popup->focusWidget() : popup;
        }
        return QApplication::focusWidget();
    }
    static std::string focused() {
        const QWidget* w = keyboard();
        if (w == nullptr) {
            return "<nothing>";
        }
        if (QApplication::activePopupWidget() != nullptr) {
            return "<open list>";
        }
        return w->objectName().toStdString();
    }
    static bool list_open() { return QApplication::activePopupWidget() != nullptr; }
    // What a key set off (a focus request, a list dropping open) runs before the next key.
    static void settle() {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
        }
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* w = keyboard();
        ASSERT_NE(w, nullptr) << "no control has the keyboard";
        QTest::keyClick(w, k, modifiers);
        settle();
    }
    void keys(const QString& text) {
        QWidget* w = keyboard();
        ASSERT_NE(w, nullptr) << "no control has the keyboard";
        QTest::keyClicks(w, text);
        settle();
    }
    // Tabs forward (or back) until `name` has the keyboard, at most about one round.
    void tab_to(const char* name, bool backward = false) {
        std::string passed = focused();
        for (int i = 0; i < 60 && focused() != name; ++i) {
            key(Qt::Key_Tab, backward ? Qt::ShiftModifier : Qt::NoModifier);
            passed += " > " + focused();
        }
        ASSERT_EQ(focused(), name) << "Tab went " << passed;
    }
    void tab_back_to(const char* name) { tab_to(name, true); }
    void check(const char* box) {
        tab_to(box);
        key(Qt::Key_Space);
        EXPECT_TRUE(control<QAbstractButton>(s(box))->isChecked()) << box;
    }
    void answer(const char* box, const QString& text) {
        tab_to(box);
        keys(text);
        key(Qt::Key_Tab);
    }
    void next_page(const char* expected, Qt::Key press = Qt::Key_Space) {
        tab_to("cmd_next");
        key(press);
        ASSERT_EQ(current_page(), s(expected));
    }
    // The form record holds these answers, as the store reads them.
    void expect_saved(std::initializer_list<std::pair<const char*, const char*>> answers) {
        const store::Record f = form_record();
        for (const auto& [field, value] : answers) {
            EXPECT_EQ(f.value(s(field)).toString().trimmed(), s(value)) << field;
        }
    }
    void to_page_b_3() {
        event = start_event(s("CUST"));
        main->tick();
        next_page("page_b_2");
        next_page("page_b_3");
    }
};

TEST_P(KeyboardWalkthrough, ABuyerWithOnlyAKeyboardCertifiesSectionB) {
    event = start_event(s("CUST"));
    main->tick();
    ASSERT_EQ(current_page(), s("page_b_1"));

    // 9-10: the empty last name has the cursor; Enter saves a box and stays in it.
    next_page("page_b_2");
    main->tick();
    ASSERT_EQ(focused(), "txt_9_last");
    keys(s("o'brien"));
    key(Qt::Key_Tab);
    answer("txt_9_frst", s("patrick"));
    // The help icons are tapped, never tabbed to: Tab from a name goes to the next box, and
    // the first blank of the street is the street's.
    EXPECT_EQ(focused(), "txt_9_mid");
    keys(s("j"));
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), "txt_10_add1");
    keys(s("12 main st"));
    key(Qt::Key_Tab);
    EXPECT_TRUE(helps.empty()) << "a blank typed after Tab opened a help box";
    click(s("help_9"));
    EXPECT_EQ(helps, (std::vector<QString>{s("Your full legal name.")}));
    tab_to("txt_10_zip1");
    keys(s("10001"));
    key(Qt::Key_Return);
    EXPECT_EQ(focused(), "txt_10_zip1");
    check("chk_10_resy");
    EXPECT_EQ(focused(), "txt_10_add2");
    expect_saved({{"e9_last", "O'Brien"},
                  {"e9_frst", "Patrick"},
                  {"e9_mid", "J \"IO\""},
                  {"e10_add1", "12 Main St"},
                  {"e10_cit1", "New York"},
                  {"e10_sta1", "NY"},
                  {"e10_cou1", "New York"},
                  {"e10_resy", "true"}});
    EXPECT_TRUE(messages.empty());

    // 11-20: the state list drops open; a typed name and Return choose, and it stays shut.
    next_page("page_b_3", Qt::Key_Return);
    check("chk_11_usa");
    ASSERT_TRUE(list_open());
    keys(s("Tex"));
    key(Qt::Key_Return);
    EXPECT_FALSE(list_open());
    EXPECT_EQ(focused(), "cmb_11_stat");
    EXPECT_EQ(form_record().text(u"e11_stat"), s("Texas"));
    // The city from the list: one letter narrows it, the arrow and Return pick.
    tab_to("txt_11_city");
    keys(s("a"));
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), "grd_11_lcity");
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(form_record().text(u"e11_city"), s("Austin"));
    EXPECT_EQ(focused(), "txt_12_feet");
    keys(s("5"));
    key(Qt::Key_Tab);
    answer("txt_12_inch", s("11"));
    answer("txt_13_wght", s("180"));
    // The answer to 14 leads to the birth date, which takes the digits typed next.
    check("chk_14_male");
    ASSERT_EQ(focused(), "txt_15_dob");
    keys(s("02141980"));
    key(Qt::Key_Tab);
    check("chk_18a_nhl");
    EXPECT_EQ(focused(), "chk_18b_aian");
    check("chk_18b_whit");
    check("chk_19_usa");
    expect_saved({{"e11_usa", "true"},
                  {"e12_feet", "5"},
                  {"e12_inch", "11"},
                  {"e13_wght", "180"},
                  {"e14_male", "true"},
                  {"e15_dob", "1980-02-14"},
                  {"e18a_nhl", "true"},
                  {"e18b_whit", "true"},
                  {"e19_usa", "true"},
                  {"e21m1_n", "true"}});

    // Question 21, box by box.
    next_page("page_b_4");
    check("chk_21a_y");
    next_page("page_b_5", Qt::Key_Return);
    for (const char* box : {"chk_21b_n", "chk_21c_n", "chk_21d_n", "chk_21e_n"}) {
        check(box);
    }
    next_page("page_b_6");
    for (const char* box : {"chk_21f_n", "chk_21g_n", "chk_21h_n", "chk_21i_n", "chk_21j_n"}) {
        check(box);
    }
    next_page("page_b_7", Qt::Key_Return);
    for (const char* box : {"chk_21k_n", "chk_21l_n", "chk_21n_n"}) {
        check(box);
    }
    expect_saved({{"e21a_y", "true"},
                  {"e21b_n", "true"},
                  {"e21c_n", "true"},
                  {"e21d_n", "true"},
                  {"e21e_n", "true"},
                  {"e21f_n", "true"},
                  {"e21g_n", "true"},
                  {"e21h_n", "true"},
                  {"e21i_n", "true"},
                  {"e21j_n", "true"},
                  {"e21k_n", "true"},
                  {"e21l_n", "true"},
                  {"e21n_n", "true"}});

    // Certify: the helped answer opens the box above it; Space certifies after the question.
    next_page("page_cert");
    main->tick();
    EXPECT_EQ(control_record().text(u"custpage"), s("PAGE_CERT"));
    check("chk_b_rw_n");
    tab_back_to("chk_b_cert");
    answers.push_back(true);
    key(Qt::Key_Space);
    EXPECT_EQ(questions, (std::vector<QString>{tavix::question_certify}));
    expect_saved({{"eb_rw_n", "true"}, {"eb_cert", "true"}});
    EXPECT_GT(form_record().integer(u"tavix_num"), 0);
    EXPECT_EQ(control_record().text(u"status").trimmed(), s("FFL2"));
    // The shut box hands the keyboard to its page, not to the cancel button next in the chain.
    EXPECT_EQ(focused(), "page_cert");
    main->tick();
    EXPECT_EQ(focused(), "page_cert");
}

// A list that drops open on focus closes with Escape, a choice or Tab, and stays shut until the
// buyer opens it again; the country is chosen from its list as the state is.
TEST_P(KeyboardWalkthrough, ADroppedListClosesAndStaysShut) {
    to_page_b_3();
    const struct {
        const char *box, *list, *typed, *field, *chosen, *after;
    } cases[] = {{"chk_11_fore", "cmb_11_ctry", "Mex", "e11_ctry", "Mexico", "txt_12_feet"},
                 {"chk_11_usa", "cmb_11_stat", "Tex", "e11_stat", "Texas", "txt_11_city"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        tab_back_to(c.box);
        key(Qt::Key_Space);
        ASSERT_TRUE(list_open());
        key(Qt::Key_Escape);
        EXPECT_FALSE(list_open());
        EXPECT_EQ(focused(), c.list);
        key(Qt::Key_Space); // the buyer opens it again
        ASSERT_TRUE(list_open());
        keys(s(c.typed));
        key(Qt::Key_Return);
        EXPECT_FALSE(list_open());
        EXPECT_EQ(focused(), c.list);
        EXPECT_EQ(form_record().text(s(c.field)), s(c.chosen));
        // Tabbing past: the list opens on the way, and Tab goes on from it.
        key(Qt::Key_Tab, Qt::ShiftModifier);
        key(Qt::Key_Tab);
        ASSERT_TRUE(list_open());
        key(Qt::Key_Tab);
        EXPECT_FALSE(list_open());
        EXPECT_EQ(focused(), c.after);
        EXPECT_EQ(form_record().text(s(c.field)), s(c.chosen));
    }
}

// Each focus move after an answer box lands on a control that shows and takes the keys; a move
// whose target the answer just hid leaves the focus on the box.
TEST_P(KeyboardWalkthrough, FocusMovesAfterABoxKeepTheKeyboard) {
    to_page_b_3();
    const struct {
        const char *box, *target, *typed, *field, *saved;
    } cases[] = {
        {"chk_14_fema", "txt_15_dob", "07041976", "e15_dob", "1976-07-04"},
        {"chk_18a_hl", "chk_18b_aian", "", "", ""},
        {"chk_19_othr", "chk_19_othr", "", "", ""},
        {"chk_20_usc", "txt_20_num", "A123", "e20_num", "A123"},
        {"chk_11_usa", "<open list>", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        check(c.box);
        ASSERT_EQ(focused(), c.target);
        if (*c.typed != 0) {
            keys(s(c.typed));
            key(Qt::Key_Return);
            expect_saved({{c.field, c.saved}});
        }
    }
    key(Qt::Key_Escape);
    tab_back_to("chk_11_usa");
    key(Qt::Key_Space); // no longer born in the U.S.: the state list it led to is hidden
    EXPECT_FALSE(form_record().logical(u"e11_usa"));
    EXPECT_FALSE(control<QWidget>(s("cmb_11_stat"))->isVisible());
    EXPECT_EQ(focused(), "chk_11_usa");
}

// The error line's button takes the keyboard to the missing answer; BACK leads home.
TEST_P(KeyboardWalkthrough, TheErrorButtonAndBackWorkFromTheKeyboard) {
    event = start_event(s("CUST"));
    main->tick();
    for (const char* page :
         {"page_b_2", "page_b_3", "page_b_4", "page_b_5", "page_b_6", "page_b_7", "page_cert"}) {
        next_page(page);
    }
    main->tick();
    tab_to("cmd_goto_error");
    key(Qt::Key_Return);
    ASSERT_EQ(current_page(), s("page_b_2"));
    ASSERT_EQ(focused(), "txt_9_last");
    keys(s("smith"));
    key(Qt::Key_Tab);
    EXPECT_EQ(form_record().text(u"e9_last").trimmed(), s("Smith"));
    for (const char* page : {"page_b_1", "page_a"}) {
        tab_back_to("cmd_back");
        key(Qt::Key_Return);
        ASSERT_EQ(current_page(), s(page));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, KeyboardWalkthrough,
                         ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace

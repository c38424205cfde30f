// Navigation targets, focus moves, the birth-city filter and the city-field decision.
#include "tavix/page_rules.h"

#include <gtest/gtest.h>

using namespace tavix;

// An empty target means there is no page that way. The chain runs from page_a through the page_b
// pages to page_cert, so page_b_7 leads on to page_cert and page_a has nothing before it. The
// start and recertify pages stand outside the chain and have neither neighbour.
TEST(PageRules, NextAndBackTargets) {
    const struct {
        const char* page;
        const char* next;
        const char* back;
    } cases[] = {{"page_a", "page_b_1", ""},
                 {"page_b_1", "page_b_2", "page_a"},
                 {"page_b_3", "page_b_4", "page_b_2"},
                 {"page_b_7", "page_cert", "page_b_6"},
                 {"page_cert", "", "page_b_7"},
                 {"page_start", "", ""},
                 {"page_recertify", "", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(next_page(QString::fromLatin1(c.page)), QString::fromLatin1(c.next)) << c.page;
        EXPECT_EQ(back_page(QString::fromLatin1(c.page)), QString::fromLatin1(c.back)) << c.page;
    }
}

// Enter on a checked box steps to another box of the same question, as from chk_10_resy to
// chk_10_resu, while checking it without Enter skips to the next answer, as from chk_10_resn to
// txt_10_add2. An empty target names no box to move to. Question 11 differs: chk_11_usa unchecked
// with Enter still leads to cmb_11_stat, and chk_11_fore with Enter names itself.
TEST(PageRules, FocusMovesAfterAnAnswer) {
    const struct {
        const char* box;
        bool checked;
        bool enter;
        const char* target;
    } cases[] = {
        {"chk_10_resy", true, true, "chk_10_resu"},
        {"chk_10_resn", true, false, "txt_10_add2"},
        {"chk_10_resy", false, false, ""},
        {"chk_10_resu", true, true, ""},
        {"chk_10_resu", true, false, "txt_10_add2"},
        {"chk_11_usa", true, true, "chk_11_fore"},
        {"chk_11_usa", true, false, "cmb_11_stat"},
        {"chk_11_usa", false, true, "cmb_11_stat"},
        {"chk_11_fore", true, true, "chk_11_fore"},
        {"chk_11_fore", false, false, "cmb_11_ctry"},
        {"chk_14_fema", true, true, "chk_14_nonb"},
        {"chk_14_male", true, false, "txt_15_dob"},
        {"chk_14_nonb", true, false, "txt_15_dob"},
        {"chk_14_nonb", true, true, ""},
        {"chk_18a_hl", true, true, "chk_18a_nhl"},
        {"chk_18a_hl", true, false, "chk_18b_aian"},
        {"chk_18a_nhl", true, false, "chk_18b_aian"},
        {"chk_20_usc", true, true, "chk_20_i94"},
        {"chk_20_ar", true, false, "txt_20_num"},
        {"chk_20_i94", true, false, "txt_20_num"},
        {"chk_20_i94", true, true, ""},
        {"chk_18b_whit", true, false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(focus_after_box(QString::fromLatin1(c.box), c.checked, c.enter),
                  QString::fromLatin1(c.target))
            << c.box << " checked=" << c.checked << " enter=" << c.enter;
    }
    // Only true yields a target. The null string expected for false equals an empty one in Qt, so
    // it reads like the empty targets above.
    EXPECT_EQ(focus_after_birth_state(true), QStringLiteral("txt_11_city"));
    EXPECT_EQ(focus_after_birth_state(false), QString());
}

TEST(PageRules, CityFilterKeepsATrailingBlankOnlyAfterTheSpaceBar) {
    const QStringList cities{QStringLiteral("Newark"), QStringLiteral("New York"),
                             QStringLiteral("New Paltz"), QStringLiteral("Albany")};
    // Matching ignores case and looks at the start of the name: "new" finds Newark, New York and
    // New Paltz but not Albany.
    EXPECT_EQ(filter_cities(cities, QStringLiteral("new"), false).size(), 3);
    // With the flag set the blank counts as typed, so Newark drops out and the other two keep
    // their order in the list.
    EXPECT_EQ(filter_cities(cities, QStringLiteral("NEW "), true),
              (QStringList{QStringLiteral("New York"), QStringLiteral("New Paltz")}));
    // Without the flag the trailing blank is ignored and Newark matches again, making three.
    EXPECT_EQ(filter_cities(cities, QStringLiteral("NEW "), false).size(), 3);
    // Blanks alone filter nothing, even with the flag set, whereas text that matches no city gives
    // an empty list.
    EXPECT_EQ(filter_cities(cities, QStringLiteral("  "), true), cities);
    EXPECT_TRUE(filter_cities(cities, QStringLiteral("Zz"), false).isEmpty());
}

// The typed text is compared with the current city regardless of case and trailing blank, so
// "albany " counts as Albany. The question comes only when the text differs, is long enough and
// was left with Enter while cities are listed: "Smallville" with no rows disables the list in
// spite of Enter.
TEST(PageRules, LeavingTheCityField) {
    using R = CityListAfterLeave;
    const QString albany = QStringLiteral("Albany");
    const struct {
        const char* typed;
        std::optional<QString> current;
        int rows;
        bool enter;
        R expected;
    } cases[] = {
        {"albany ", albany, 5, false, R::disable},         // the listed city: skip the list
        {"Alban", albany, 5, true, R::ask_unknown},        // five letters and Enter
        {"Alban", albany, 5, false, R::leave_enabled},     // without Enter nothing is asked
        {"Al", albany, 5, true, R::leave_enabled},         // too short to be a city
        {"Smallville", std::nullopt, 0, true, R::disable}, // nothing listed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(city_list_after_leave(QString::fromLatin1(c.typed), c.current, c.rows, c.enter),
                  c.expected)
            << c.typed;
    }
    // Blanks around the typed name are trimmed before it is quoted, so " Alban " appears as
    // "Alban".
    EXPECT_EQ(unknown_city_question(QStringLiteral(" Alban ")),
              QStringLiteral("Are you adding the unknown city \"Alban\" ?"));
}

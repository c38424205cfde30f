// The identity pages with a recording host: every answer control is there by name with a
// spoken name, the birth-city list filters as the buyer types, picking or leaving the city does
// what the buyer expects, and answers move the focus.
#include "tavix/ui/firearms_model.h"
#include "tavix/ui/identity_page_11_20.h"
#include "tavix/ui/identity_page_9_10.h"
#include "tavix/ui/intro_pages.h"
#include "tavix/ui/page_host.h"
#include "tests/pages/recording_host.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>

using namespace tavix::ui;

using page_support::key_text;
using page_support::RecordingHost;

// The tests put the identity and intro pages on a recording host and act as the buyer would, by
// typing, clicking and picking. The pages hand focus moves, saves, questions and help requests to
// the host, which keeps them in lists the tests then read, so no store or main window is needed.
// Where a question is expected, its answer has to be queued in the host before the key that raises
// it. Each test builds its own host, so the recorded lists start out empty.
TEST(IdentityPages, CarryEveryAnswerControlWithASpokenName) {
    RecordingHost host;
    IdentityPage910 p910(host, key_text);
    IdentityPage1120 p1120(host, key_text);
    const std::pair<QWidget*, QStringList> expected[] = {
        {&p910,
         {QStringLiteral("chk_8_4biz"), QStringLiteral("txt_8_name"), QStringLiteral("txt_8_zip"),
          QStringLiteral("txt_9_last"), QStringLiteral("txt_9_frst"), QStringLiteral("txt_9_mid"),
          QStringLiteral("txt_10_add1"), QStringLiteral("txt_10_cou1"),
          QStringLiteral("chk_10_resu"), QStringLiteral("txt_10_add2"),
          QStringLiteral("txt_10_cou2")}},
        {&p1120,
         {QStringLiteral("chk_11_usa"), QStringLiteral("cmb_11_stat"),
          QStringLiteral("txt_11_city"), QStringLiteral("grd_11_lcity"),
          QStringLiteral("cmb_11_ctry"), QStringLiteral("txt_12_feet"),
          QStringLiteral("txt_12_inch"), QStringLiteral("txt_13_wght"),
          QStringLiteral("chk_14_nonb"), QStringLiteral("txt_15_dob"), QStringLiteral("txt_16_ssn"),
          QStringLiteral("txt_17_upin"), QStringLiteral("chk_18a_nhl"),
          QStringLiteral("chk_18b_whit"), QStringLiteral("chk_19_othr"),
          QStringLiteral("txt_19_ocl"), QStringLiteral("chk_20_i94"),
          QStringLiteral("txt_20_num")}}};
    for (const auto& [page, names] : expected) {
        for (const QString& n : names) {
            // The search covers only this page's children, so a control that moved to the other
            // page fails here too.
            auto* w = page->findChild<QWidget*>(n);
            ASSERT_NE(w, nullptr) << n.toStdString();
            EXPECT_FALSE(w->accessibleName().isEmpty()) << n.toStdString();
        }
    }
    EXPECT_EQ(p1120.findChild<QLineEdit*>(QStringLiteral("txt_12_feet"))->maxLength(), 1);
    EXPECT_EQ(p1120.findChild<QLineEdit*>(QStringLiteral("txt_16_ssn"))->maxLength(), 11);
    EXPECT_EQ(p910.findChild<QLineEdit*>(QStringLiteral("txt_9_last"))->maxLength(), 18);
}

TEST(IdentityPages, TappedAnswersMoveTheFocusOn) {
    RecordingHost host;
    IdentityPage1120 page(host, key_text);
    page.show();
    auto* male = page.findChild<QCheckBox*>(QStringLiteral("chk_14_male"));
    // The click lands near the left edge at mid-height, where a left-to-right check box draws its
    // indicator; the centre of a wide box can lie beyond its text and miss.
    QTest::mouseClick(male, Qt::LeftButton, {}, QPoint(5, male->height() / 2));
    // Exactly one request is expected, and the check also guards the back() call that follows.
    ASSERT_EQ(host.focus.size(), 1u);
    EXPECT_EQ(host.focus.back(), QStringLiteral("page_b_3.txt_15_dob"));
}

TEST(IdentityPages, TheCityListFollowsTypingAndPicking) {
    RecordingHost host;
    IdentityPage1120 page(host, key_text);
    page.resize(1280, 800);
    page.show();
    page.set_cities(
        {QStringLiteral("Newark"), QStringLiteral("New York"), QStringLiteral("Albany")});
    auto* city = page.findChild<QLineEdit*>(QStringLiteral("txt_11_city"));
    city->setFocus();
    // Capitals match regardless of case: "NEW" keeps Newark and New York and drops Albany.
    QTest::keyClicks(city, QStringLiteral("NEW"));
    EXPECT_EQ(page.shown_cities().size(), 2);
    // The space counts as part of the typed text, so "NEW " no longer matches Newark and one city
    // is left.
    QTest::keyClick(city, Qt::Key_Space);
    EXPECT_EQ(page.shown_cities(), QStringList{QStringLiteral("New York")});

    // Picking a row fills the city, saves it and moves on to the height.
    page.city_list()->setCurrentIndex(page.city_list()->model()->index(0, 0));
    // Making a row current is not yet a pick; the activated signal is what fills the box. Row 0 is
    // counted in the narrowed list, so it is New York, although Newark came first in set_cities.
    Q_EMIT page.city_list()->activated(page.city_list()->currentIndex());
    EXPECT_EQ(city->text(), QStringLiteral("New York"));
    ASSERT_FALSE(host.saved.empty());
    EXPECT_EQ(host.saved.back(), QStringLiteral("txt_11_city"));
    EXPECT_EQ(host.focus.back(), QStringLiteral("page_b_3.txt_12_feet"));
}

TEST(IdentityPages, EnterOnThePrefixOfAListedCityAsksAboutAnUnknownCity) {
    // Both replies run on a fresh host and page, so the count of holds begins at zero each time.
    for (const bool yes : {true, false}) {
        RecordingHost host;
        host.answers.push_back(yes);
        IdentityPage1120 page(host, key_text);
        page.show();
        page.set_cities({QStringLiteral("Albany"), QStringLiteral("Albion")});
        auto* city = page.findChild<QLineEdit*>(QStringLiteral("txt_11_city"));
        city->setFocus();
        // "Alban" fits Albany but not Albion. Even with a single match left, Return must not take
        // it as the choice, because the typed text is not the full name.
        QTest::keyClicks(city, QStringLiteral("Alban"));
        QTest::keyClick(city, Qt::Key_Return);
        ASSERT_EQ(host.asked.size(), 1u);
        EXPECT_EQ(host.asked[0], QStringLiteral("Are you adding the unknown city \"Alban\" ?"));
        // The enabling rules shut the list; the page only asks for it.
        EXPECT_EQ(host.holds, yes ? 1 : 0);
    }
}

// A tap on the birth date box puts the cursor on its first blank wherever the finger landed
// past it, so the digits typed next fill the date from its start; a tap inside digits already
// typed stays there.
TEST(IdentityPages, ATapOnTheBirthDateStartsAtItsFirstBlank) {
    RecordingHost host;
    IdentityPage1120 page(host, key_text);
    page.resize(1024, 900);
    page.show();
    auto* dob = page.findChild<QLineEdit*>(QStringLiteral("txt_15_dob"));
    ASSERT_NE(dob, nullptr);
    const struct {
        const char* where;
        QString before;
        double at; // share of the box's width tapped
        QString typed, after;
    } cases[] = {
        {"right of the mask", {}, 0.95, QStringLiteral("01021990"), QStringLiteral("01/02/1990")},
        {"near the start", {}, 0.02, QStringLiteral("0102"), QStringLiteral("01/02/")},
        {"past two typed digits", QStringLiteral("12"), 0.9, QStringLiteral("251980"),
         QStringLiteral("12/25/1980")},
    };
    for (const auto& c : cases) {
        dob->setText(c.before);
        dob->clearFocus();
        QTest::mouseClick(dob, Qt::LeftButton, {},
                          QPoint(static_cast<int>(dob->width() * c.at), dob->height() / 2));
        QTest::keyClicks(dob, c.typed);
        EXPECT_EQ(dob->text().toStdString(), c.after.toStdString()) << c.where;
    }
    // Correcting a digit: a tap inside the typed digits keeps its place.
    dob->setText(QStringLiteral("01021990"));
    dob->setCursorPosition(1);
    QTest::mouseClick(dob, Qt::LeftButton, {},
                      dob->inputMethodQuery(Qt::ImCursorRectangle).toRect().center());
    EXPECT_EQ(dob->cursorPosition(), 1);
}

TEST(IntroPages, SectionAIsReadOnlyAndHelpIconsNameTheirTopics) {
    RecordingHost host;
    // The record list, the model and the page are declared in this order so that they are
    // destroyed in reverse, the page first. No firearms are needed, as the controls exist without
    // any.
    std::vector<store::Record> guns;
    FirearmsModel model(guns, {});
    SectionAPage page(host, &model, key_text);
    for (const char* n : {"txt_6_qty", "chk_7_redm", "txt_7_list", "chk_8_ppt"}) {
        auto* w = page.findChild<QWidget*>(QString::fromLatin1(n));
        ASSERT_NE(w, nullptr) << n;
        // Unlike isVisible(), isEnabled() does not depend on the page being shown.
        EXPECT_FALSE(w->isEnabled()) << n;
    }
    auto* help6 = page.findChild<QAbstractButton*>(QStringLiteral("help_6"));
    ASSERT_NE(help6, nullptr);
    help6->click();
    // The topic passed to the host is the icon's own object name, so renaming the icon changes
    // which help is asked for.
    EXPECT_EQ(host.helps, std::vector<QString>{QStringLiteral("help_6")});
}

// What the buyer certified stays as certified, on the real screens: an edit that opens one item
// changes no other, pasted control characters are not stored, a postal code left unchanged
// keeps the city corrected by hand, and the next buyer finds no trace of the last. Run offscreen
// and on a bare X server.
#include "tests/pages/bare_x_station.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>

using namespace station_support;

namespace {

template <class Base> class Stays : public Base {
protected:
    using Base::click;
    using Base::event;
    using Base::ffl;
    using Base::form_record;
    using Base::main;
    using Base::press_nav;
    using Base::type;

    void tick() { main->tick(); }
    void leave(const char* name) {
        auto* e = this->template control<QLineEdit>(s(name));
        e->setFocus();
        QTest::keyClick(e, Qt::Key_Tab);
        QApplication::processEvents();
    }
    void choose_state(const QString& name) {
        auto* combo = this->template control<QComboBox>(s("cmb_11_stat"));
        const int i = combo->findText(name);
        ASSERT_GE(i, 0);
        combo->setCurrentIndex(i);
        Q_EMIT combo->activated(i);
        QApplication::processEvents();
    }
    int cities_shown() {
        return this->template control<QListView>(s("grd_11_lcity"))->model()->rowCount();
    }
    QScrollBar* scroll_of(const char* page) {
        const auto areas = main->page(s(page))->template findChildren<QScrollArea*>();
        return areas.isEmpty() ? nullptr : areas.first()->verticalScrollBar();
    }

    // A certified form with 21.m.1 and 21.m.2 Yes, opened for an edit of question 19 only.
    void edit_of_question_19_keeps_21m() {
        event = this->start_event(s("FFL1"));
        auto& db = *this->db;
        ASSERT_TRUE(db.update(store::table(u"tavix_forms"),
                              {{s("tavix_num"), 7001},
                               {s("eb_cert"), true},
                               {s("e21m1_y"), true},
                               {s("e21m2_y"), true}},
                              s("event = ?"), {event}));
        ffl({s("event"), s("end"), s("--station"), station});
        tick();
        event =
            ffl({s("edit"), s("--station"), station, s("--form"), s("7001"), s("--allow"), s("19")})
                .toLongLong();
        tick();
        this->logic->hooks().show_page(s("page_b_3"));
        click(s("chk_19_usa"));
        click(s("chk_19_usa"));
        const auto f = db.find(store::table(u"tavix_forms"), u"tavix_num", 7001);
        ASSERT_TRUE(f);
        EXPECT_FALSE(f->logical(u"e19_usa"));
        EXPECT_TRUE(f->logical(u"e21m1_y")) << "an answer the store did not open changed";
        EXPECT_TRUE(f->logical(u"e21m2_y")) << "an answer the store did not open changed";
        EXPECT_FALSE(f->logical(u"e21m1_n"));
    }

    // Tab from the middle name goes to the street, not to question 10's help icon, and the
    // street's first blank stays the street's.
    void tab_passes_over_the_help_icons() {
        event = this->start_event(s("CUST"));
        tick();
        press_nav(s("page_b_1"), s("cmd_next"));
        auto* middle = this->template control<QLineEdit>(s("txt_9_mid"));
        middle->setFocus();
        QTest::keyClicks(middle, s("lee"));
        QTest::keyClick(middle, Qt::Key_Tab);
        QApplication::processEvents();
        QWidget* next = QApplication::focusWidget();
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->objectName(), s("txt_10_add1"));
        QTest::keyClicks(next, s("123 NORTH MAIN ST"));
        QTest::keyClick(next, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_TRUE(this->helps.empty()) << "a help box opened";
        EXPECT_EQ(form_record().text(u"e10_add1"), s("123 North Main St"));
    }

    void pasted_control_characters_are_not_stored() {
        event = this->start_event(s("CUST"));
        tick();
        press_nav(s("page_b_1"), s("cmd_next"));
        auto* street = this->template control<QLineEdit>(s("txt_10_add1"));
        street->setFocus();
        street->insert(s("12 elm st\a\x1b[31m\tapt 4\r\nrm -rf")); // what a paste inserts
        QTest::keyClick(street, Qt::Key_Tab);
        QApplication::processEvents();
        const QString saved = form_record().text(u"e10_add1");
        EXPECT_TRUE(saved.contains(s("Apt 4"))) << saved.toStdString();
        for (const QChar c : saved) {
            EXPECT_FALSE(c.category() == QChar::Other_Control)
                << "stored control 0x" << std::hex << int(c.unicode());
        }
        EXPECT_EQ(street->text(), saved) << "the box shows what was stored";
    }

    void an_unchanged_code_keeps_the_city_corrected_by_hand() {
        for (const char* city : {"Knoxville", "Fountain City"}) {
            store::Record z(store::table(u"zipcode"));
            z.set(u"zipcode", s("37902"));
            z.set(u"city", s(city));
            z.set(u"state", s("TN"));
            z.set(u"county", s("Knox"));
            ASSERT_TRUE(this->db->insert(z));
        }
        int picks = 0;
        this->screen->screens().pick = [&picks](const std::vector<store::Record>&, bool, QWidget*) {
            ++picks;
            return 0;
        };
        event = this->start_event(s("CUST"));
        tick();
        press_nav(s("page_b_1"), s("cmd_next"));
        type(s("txt_10_zip1"), s("37902"));
        EXPECT_EQ(picks, 1);
        EXPECT_FALSE(form_record().text(u"e10_cit1").isEmpty());
        type(s("txt_10_cit1"), s("Smithwood"));
        leave("txt_10_zip1");
        EXPECT_EQ(form_record().text(u"e10_cit1"), s("Smithwood"));
        EXPECT_EQ(picks, 1) << "the picker opened again for the same code";
        type(s("txt_10_zip1"), s("10001"));
        EXPECT_EQ(form_record().text(u"e10_cit1"), s("New York")) << "a new code is looked up";
    }

    void the_next_buyer_finds_nothing_of_the_last() {
        event = this->start_event(s("CUST"));
        tick();
        press_nav(s("page_b_1"), s("cmd_next"));
        press_nav(s("page_b_2"), s("cmd_next"));
        click(s("chk_11_usa"));
        choose_state(s("Texas"));
        ASSERT_EQ(cities_shown(), 2);
        auto* city = this->template control<QLineEdit>(s("txt_11_city"));
        city->setFocus();
        QTest::keyClicks(city, s("Add"));
        QApplication::processEvents();
        ASSERT_EQ(cities_shown(), 1);
        QScrollBar* bar = scroll_of("page_b_3");
        if (bar != nullptr) {
            bar->setValue(bar->maximum());
        }
        // Cancelled by the store; the next sale.
        ffl({s("event"), s("end"), s("--station"), station});
        tick();
        event = this->start_event(s("CUST"));
        tick();
        press_nav(s("page_b_1"), s("cmd_next"));
        press_nav(s("page_b_2"), s("cmd_next"));
        if (bar != nullptr) {
            EXPECT_EQ(bar->value(), 0) << "the page opened where the last buyer left it";
        }
        click(s("chk_11_usa"));
        EXPECT_EQ(cities_shown(), 0) << "the last buyer's city list";
        choose_state(s("Texas"));
        EXPECT_EQ(cities_shown(), 2);

        // Started again inside the event: the list is the record's state's.
        this->restart_station();
        tick();
        this->logic->hooks().show_page(s("page_b_3"));
        EXPECT_EQ(cities_shown(), 2) << "the restarted station lost the city list";
    }
};

class StaysOffscreen : public Stays<StationFixture> {};

TEST_P(StaysOffscreen, AnEditOfOneItemChangesNoOther) {
    edit_of_question_19_keeps_21m();
}
TEST_P(StaysOffscreen, PastedControlCharactersAreNotStored) {
    pasted_control_characters_are_not_stored();
}
TEST_P(StaysOffscreen, AnUnchangedPostalCodeKeepsTheCityCorrectedByHand) {
    an_unchanged_code_keeps_the_city_corrected_by_hand();
}
TEST_P(StaysOffscreen, TheNextBuyerFindsNothingOfTheLast) {
    the_next_buyer_finds_nothing_of_the_last();
}

INSTANTIATE_TEST_SUITE_P(Engines, StaysOffscreen, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

class StaysOnBareX : public Stays<BareXStation> {
protected:
    StaysOnBareX() { bare_x_only = false; }
};

TEST_P(StaysOnBareX, APasteAndAPostalCodeLeftUnchangedAsAKioskRunsThem) {
    if (ran_elsewhere()) {
        return;
    }
    pasted_control_characters_are_not_stored();
    ffl({s("event"), s("end"), s("--station"), station});
    tick();
    an_unchanged_code_keeps_the_city_corrected_by_hand();
}

TEST_P(StaysOnBareX, TabPassesOverTheHelpIconsAsAKioskRunsThem) {
    if (ran_elsewhere()) {
        return;
    }
    tab_passes_over_the_help_icons();
}

TEST_P(StaysOnBareX, AnEditAndTheNextBuyerAsAKioskRunsThem) {
    if (ran_elsewhere()) {
        return;
    }
    edit_of_question_19_keeps_21m();
    ffl({s("event"), s("end"), s("--station"), station});
    tick();
    the_next_buyer_finds_nothing_of_the_last();
}

INSTANTIATE_TEST_SUITE_P(Engines, StaysOnBareX, ::testing::Values(store::Engine::sqlite),
                         testing_support::EngineName());

} // namespace

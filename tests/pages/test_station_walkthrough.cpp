// A buyer walks through Section B on the real screens, from the store's CUST to the Certify
// page, and every answer is in the shared form record as soon as the buyer leaves it.
#include "tavix/form_logic.h"
#include "tavix/page_rules.h"
#include "tavix/ui/nav_button.h"
#include "tests/pages/station_fixture.h"

#include <QComboBox>
#include <QEnterEvent>
#include <QLabel>

using namespace station_support;

namespace {

// Drives the station's main window as a buyer would, with clicks and keys, and compares the
// widgets with the stored form and control records. A test brings the station into a state by
// starting an event or changing its status, then calls main->tick(), which makes the screen take
// that state up. `event` holds the number of the running event and is the key for writing to its
// form record behind the screen's back. Controls are looked up by object name, and navigation
// buttons by page and name, because pages reuse the button names. Steps within a test build on
// each other, so page checks are mostly ASSERTs.
class Walkthrough : public StationFixture {};

TEST_P(Walkthrough, FirearmsAndSectionAShowWithoutNavigationInFFL1) {
    event = start_event(s("FFL1"));
    main->tick();
    EXPECT_EQ(current_page(), s("page_a"));
    EXPECT_EQ(control_record().text(u"custpage"), s("PAGE_A"));
    auto* grid = control<QWidget>(s("grid_firearms"));
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(state.guns.size(), 1u);
    // The quantity is shown as a word: the single gun line reads "one", not "1".
    EXPECT_EQ(control<QLineEdit>(s("txt_6_qty"))->text(), s("one"));
    // The two buttons are absent in different ways: cmd_next exists on this page but is hidden,
    // while cmd_back does not exist there and the lookup gives null.
    EXPECT_FALSE(page_control(s("page_a"), s("cmd_next"))->isVisible());
    EXPECT_EQ(page_control(s("page_a"), s("cmd_back")), nullptr);
}

TEST_P(Walkthrough, ABuyerAnswersEveryPageAndReachesTheCertifyPage) {
    event = start_event(s("CUST"));
    main->tick();
    ASSERT_EQ(current_page(), s("page_b_1"));
    EXPECT_EQ(control_record().text(u"custpage"), s("PAGE_B_1"));

    // Warning page -> 9-10: the empty last name takes the cursor at the next tick.
    press_nav(s("page_b_1"), s("cmd_next"));
    ASSERT_EQ(current_page(), s("page_b_2"));
    main->tick();
    EXPECT_EQ(control_record().text(u"custpage"), s("PAGE_B_2"));
    EXPECT_TRUE(control<QLineEdit>(s("txt_9_last"))->hasFocus());

    // Help: case and blanks of the topic do not matter.
    click(s("help_9"));
    ASSERT_EQ(helps.size(), 1u);
    EXPECT_EQ(helps[0], s("Your full legal name."));
    click(s("help_10")); // no record: nothing shown
    EXPECT_EQ(helps.size(), 1u);

    // Typed in lower case so that the capitalisation shows in the record: "o'brien" is saved as
    // "O'Brien" and "12 main st" as "12 Main St". The single letter "j" also gets the "IO" mark.
    type(s("txt_9_last"), s("o'brien"));
    type(s("txt_9_frst"), s("patrick"));
    type(s("txt_9_mid"), s("j"));
    type(s("txt_10_add1"), s("12 main st"));
    // City, state and county are never typed on this page; the values checked below come from this
    // ZIP code.
    type(s("txt_10_zip1"), s("10001"));
    click(s("chk_10_resy"));
    // A copy of the record as it is now. It does not follow later answers, which is why f is read
    // again after each group of pages.
    store::Record f = form_record();
    EXPECT_EQ(f.text(u"e9_last"), s("O'Brien"));
    EXPECT_EQ(f.text(u"e9_frst"), s("Patrick"));
    EXPECT_EQ(f.text(u"e9_mid"), s("J \"IO\""));
    EXPECT_EQ(f.text(u"e10_add1"), s("12 Main St"));
    EXPECT_EQ(f.text(u"e10_cit1"), s("New York"));
    EXPECT_EQ(f.text(u"e10_sta1"), s("NY"));
    EXPECT_EQ(f.text(u"e10_cou1"), s("New York"));
    EXPECT_TRUE(f.logical(u"e10_resy"));
    // The filled city shows on the page too.
    EXPECT_EQ(control<QLineEdit>(s("txt_10_cit1"))->text(), s("New York"));

    // 11-20
    press_nav(s("page_b_2"), s("cmd_next"));
    ASSERT_EQ(current_page(), s("page_b_3"));
    EXPECT_EQ(control_record().text(u"custpage"), s("PAGE_B_3"));
    // The state list stays hidden until the USA box is ticked, so the click has to come before the
    // list is used.
    EXPECT_FALSE(control<QWidget>(s("cmb_11_stat"))->isVisible());
    click(s("chk_11_usa"));
    auto* st = control<QComboBox>(s("cmb_11_stat"));
    ASSERT_TRUE(st->isVisible());
    const int texas = st->findText(s("Texas"));
    ASSERT_GE(texas, 0);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test emits it itself; the saving of the state is checked after that.
    st->setCurrentIndex(texas);
    Q_EMIT st->activated(texas);
    QApplication::processEvents();
    EXPECT_EQ(form_record().text(u"e11_stat"), s("Texas"));
    // Choosing the state also loads its cities, which the city box relies on: Texas gives Addison
    // and Austin.
    EXPECT_EQ(logic->cities(), (QStringList{s("Addison"), s("Austin")}));
    type(s("txt_11_city"), s("Austin"));
    type(s("txt_12_feet"), s("5"));
    type(s("txt_12_inch"), s("11"));
    type(s("txt_13_wght"), s("180"));
    click(s("chk_14_male"));
    // Typed as month, day and year without separators: 02141980 becomes 14 February 1980.
    type(s("txt_15_dob"), s("02141980"));
    click(s("chk_18a_nhl"));
    click(s("chk_18b_whit"));
    click(s("chk_19_usa"));
    f = form_record();
    EXPECT_TRUE(f.logical(u"e11_usa"));
    EXPECT_EQ(f.text(u"e11_city"), s("Austin"));
    EXPECT_EQ(f.integer(u"e12_feet"), 5);
    EXPECT_EQ(f.integer(u"e12_inch"), 11);
    EXPECT_EQ(f.integer(u"e13_wght"), 180);
    EXPECT_TRUE(f.logical(u"e14_male"));
    EXPECT_EQ(f.date(u"e15_dob"), QDate(1980, 2, 14));
    EXPECT_TRUE(f.logical(u"e18a_nhl"));
    EXPECT_TRUE(f.logical(u"e18b_whit"));
    EXPECT_TRUE(f.logical(u"e19_usa"));
    EXPECT_TRUE(f.logical(u"e21m1_n")); // citizenship answers 21.m.1
    EXPECT_TRUE(messages.empty());

    // 21A to 21K-21N
    press_nav(s("page_b_3"), s("cmd_next"));
    ASSERT_EQ(current_page(), s("page_b_4"));
    click(s("chk_21a_y"));
    press_nav(s("page_b_4"), s("cmd_next"));
    ASSERT_EQ(current_page(), s("page_b_5"));
    // The short question name builds both names: "21b" gives the box chk_21b_n here and the field
    // e21b_n in the check after the last question page.
    for (const char* q : {"21b", "21c", "21d", "21e"}) {
        click(s("chk_") + s(q) + s("_n"));
    }
    press_nav(s("page_b_5"), s("cmd_next"));
    for (const char* q : {"21f", "21g", "21h", "21i", "21j"}) {
        click(s("chk_") + s(q) + s("_n"));
    }
    press_nav(s("page_b_6"), s("cmd_next"));
    ASSERT_EQ(current_page(), s("page_b_7"));
    EXPECT_FALSE(control<QWidget>(s("chk_21m1_y"))->isEnabled()); // a citizen answered No already
    EXPECT_FALSE(control<QWidget>(s("chk_21m2_y"))->isVisible());
    // Neither part of 21.m can be clicked here, one being disabled and the other hidden, so the
    // loop passes over them.
    for (const char* q : {"21k", "21l", "21n"}) {
        click(s("chk_") + s(q) + s("_n"));
    }
    f = form_record();
    EXPECT_TRUE(f.logical(u"e21a_y"));
    for (const char* q :
         {"21b", "21c", "21d", "21e", "21f", "21g", "21h", "21i", "21j", "21k", "21l", "21n"}) {
        EXPECT_TRUE(f.logical(s("e") + s(q) + s("_n"))) << q;
    }

    // Certify: nothing is missing, but the helped question keeps the box closed until answered.
    press_nav(s("page_b_7"), s("cmd_next"));
    ASSERT_EQ(current_page(), s("page_cert"));
    main->tick();
    EXPECT_EQ(control_record().text(u"custpage"), s("PAGE_CERT"));
    EXPECT_FALSE(control<QLabel>(s("lbl_cert_error"))->isVisible());
    EXPECT_FALSE(control<QWidget>(s("chk_b_cert"))->isEnabled());
    click(s("chk_b_rw_n"));
    EXPECT_TRUE(control<QWidget>(s("chk_b_cert"))->isEnabled());
    // This page has no cmd_next at all, so the lookup itself must give null; a hidden button would
    // fail here.
    EXPECT_FALSE(page_control(s("page_cert"), s("cmd_next")));
    EXPECT_TRUE(page_control(s("page_cert"), s("cmd_back"))->isVisible());
}

TEST_P(Walkthrough, BackLeadsToThePreviousPageAndThePagesReportThemselves) {
    event = start_event(s("CUST"));
    main->tick();
    const char* forward[] = {"page_b_2", "page_b_3", "page_b_4", "page_b_5",
                             "page_b_6", "page_b_7", "page_cert"};
    QString at = s("page_b_1");
    // `at` names the page being left, whose own button must be pressed; it moves on only once the
    // new page is confirmed.
    for (const char* next : forward) {
        press_nav(at, s("cmd_next"));
        ASSERT_EQ(current_page(), s(next));
        EXPECT_EQ(control_record().text(u"custpage"), s(next).toUpper());
        at = s(next);
    }
    // Back goes one page further than the buyer's start: from page_b_1 it leads to page_a, so this
    // list is one longer than the forward one.
    const char* backward[] = {"page_b_7", "page_b_6", "page_b_5", "page_b_4",
                              "page_b_3", "page_b_2", "page_b_1", "page_a"};
    for (const char* back : backward) {
        press_nav(at, s("cmd_back"));
        ASSERT_EQ(current_page(), s(back));
        at = s(back);
    }
}

// The poll runs every second while the buyer types: a box not yet left keeps what was typed.
TEST_P(Walkthrough, ThePollDoesNotRedrawABoxTheBuyerIsTyping) {
    event = start_event(s("CUST"));
    main->tick();
    press_nav(s("page_b_1"), s("cmd_next"));
    ASSERT_EQ(current_page(), s("page_b_2"));
    auto* last = control<QLineEdit>(s("txt_9_last"));
    last->setFocus();
    // No Tab or Return follows, so the box keeps the focus and "Smi" is unfinished input while
    // both ticks run.
    QTest::keyClicks(last, s("Smi"));
    main->tick();
    main->tick();
    EXPECT_EQ(last->text(), s("Smi"));
    // The new keys must join the old ones: "Smi" and "th" give "Smith" only if the ticks left both
    // the text and the cursor alone. Tab then leaves the box, which saves it.
    QTest::keyClicks(last, s("th"));
    QTest::keyClick(last, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(form_record().text(u"e9_last").trimmed(), s("Smith"));
}

// Answers already in the form record when the buyer's turn begins are on the pages at once,
// whether the station saw the store's preparation or not.
TEST_P(Walkthrough, EnteringCustShowsTheAnswersOfTheFormRecord) {
    // CUST first means the station meets the form with the answer already in it. FFL1 first means
    // it has already ticked with "Jones" before the record changes.
    for (const char* first : {"CUST", "FFL1"}) {
        SCOPED_TRACE(first);
        event = start_event(s(first));
        ASSERT_TRUE(db->update(store::table(u"tavix_forms"), {{s("e9_last"), s("Jones")}},
                               s("event = ?"), {event}));
        main->tick();
        // The name changes to "Miller" between the two ticks, together with the status, so a copy
        // of the form kept from FFL1 would show up as "Jones".
        if (QLatin1String(first) == u"FFL1") {
            ASSERT_TRUE(db->update(store::table(u"tavix_forms"), {{s("e9_last"), s("Miller")}},
                                   s("event = ?"), {event}));
            ffl({s("event"), s("status"), QString::number(event), s("CUST")});
            main->tick();
        }
        ASSERT_EQ(current_page(), s("page_b_1"));
        EXPECT_EQ(control<QLineEdit>(s("txt_9_last"))->text().trimmed(),
                  QLatin1String(first) == u"FFL1" ? s("Miller") : s("Jones"));
        // Ending the event brings the station back to the start page, so the second round does not
        // begin inside the first one's event.
        ffl({s("event"), s("end"), s("--station"), station});
        main->tick();
        ASSERT_EQ(current_page(), s("page_start"));
    }
}

// A button left highlighted when the screen lost the focus is back to normal on its return.
TEST_P(Walkthrough, ActivatingTheMainScreenResetsTheButtonFills) {
    event = start_event(s("CUST"));
    main->tick();
    ASSERT_EQ(current_page(), s("page_b_1"));
    const struct {
        const char* page;
        const char* button;
        QColor normal;
    } cases[] = {{"page_b_1", "cmd_next", tavix::ui::mbutton_blue},
                 {"page_b_1", "cmd_back", tavix::ui::mbutton_red},
                 {"page_cert", "cmd_goto_error", tavix::ui::mbutton_red}};
    for (const auto& c : cases) {
        auto* b = qobject_cast<tavix::ui::NavButton*>(page_control(s(c.page), s(c.button)));
        ASSERT_NE(b, nullptr) << c.page << '.' << c.button;
        // A made-up enter event highlights the button without moving the real pointer. The ASSERT
        // after it proves that the fill changed; otherwise the final check would pass with nothing
        // to reset.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(b, &enter);
        ASSERT_NE(b->fill(), c.normal) << c.button;
        main->hide();
        main->show();
        // Stopped so that no timed tick falls between the checks.
        main->timer()->stop();
        EXPECT_EQ(b->fill(), c.normal) << c.page << '.' << c.button;
    }
}

TEST_P(Walkthrough, AnUnknownCityKeepsTheListShutUntilTheNextTick) {
    cust_on_page_11_20();
    // A failed ASSERT inside the helper ends only the helper, so the test has to look for it and
    // stop by itself. The same check follows the other calls of this helper.
    ASSERT_FALSE(HasFatalFailure());
    click(s("chk_11_usa"));
    auto* st = control<QComboBox>(s("cmb_11_stat"));
    const int texas = st->findText(s("Texas"));
    ASSERT_GE(texas, 0);
    st->setCurrentIndex(texas);
    Q_EMIT st->activated(texas);
    QApplication::processEvents();
    auto* city = control<QLineEdit>(s("txt_11_city"));
    city->setFocus();
    // "Aus" is only the start of "Austin" and no city of the Texas list, so Return leads to the
    // question instead of a plain save.
    QTest::keyClicks(city, s("Aus"));
    // The reply is queued before Return, because the question comes up while that key is being
    // handled.
    answers.push_back(true);
    QTest::keyClick(city, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], s("Are you adding the unknown city \"Aus\" ?"));
    EXPECT_EQ(form_record().text(u"e11_city"), s("Aus"));
    auto* list = control<QWidget>(s("grd_11_lcity"));
    EXPECT_FALSE(list->isEnabled());
    main->tick();
    EXPECT_TRUE(list->isEnabled());
}

// A country whose name the capitalisation rule changes is still shown by the list.
TEST_P(Walkthrough, TheCountryListShowsTheSavedCountry) {
    // Inserted before the restart so that the station opens with this country already in the
    // table.
    store::Record c(store::table(u"countries"));
    c.set(u"country", QString::fromUtf8("Côte d'Ivoire"));
    ASSERT_TRUE(db->insert(c));
    restart_station();
    cust_on_page_11_20();
    ASSERT_FALSE(HasFatalFailure());
    click(s("chk_11_fore"));
    auto* list = control<QComboBox>(s("cmb_11_ctry"));
    const int i = list->findText(QString::fromUtf8("Côte d'Ivoire"));
    ASSERT_GE(i, 0);
    list->hidePopup();
    list->setCurrentIndex(i);
    Q_EMIT list->activated(i);
    QApplication::processEvents();
    // Record and list now differ in case, "D'ivoire" against "d'Ivoire". An exact comparison would
    // find no entry, so the list must look the saved answer up without regard to case, both now
    // and after the tick.
    EXPECT_EQ(form_record().text(u"e11_ctry"), QString::fromUtf8("Côte D'ivoire"));
    EXPECT_EQ(list->currentText(), QString::fromUtf8("Côte d'Ivoire"));
    main->tick();
    EXPECT_EQ(list->currentText(), QString::fromUtf8("Côte d'Ivoire"));
}

// The result is the index of the entry, or -1. The whole entry has to match once trimmed: " mexico
// " gives 2, but "Can" does not find "Canada", and an empty answer finds nothing.
TEST(ListEntries, StoredAnswersFindTheirEntryTrimmedAndWithoutCase) {
    const QStringList entries = {s("Canada"), QString::fromUtf8("Côte d'Ivoire"), s("Mexico")};
    EXPECT_EQ(tavix::list_entry_of(entries, QString::fromUtf8("Côte D'ivoire")), 1);
    EXPECT_EQ(tavix::list_entry_of(entries, s(" mexico ")), 2);
    EXPECT_EQ(tavix::list_entry_of(entries, s("Can")), -1);
    EXPECT_EQ(tavix::list_entry_of(entries, s("")), -1);
}

// Entering a data-entry state shows the enabling of the loaded form at once: the page change
// that the first pass of the rules causes must not leave an older pass applied last.
TEST_P(Walkthrough, EnteringAStateShowsItsEnablingInTheSameTick) {
    event = start_event(s("CUST"));
    // Both flags are stored before the first tick, so the rules meet them on entering the state:
    // e8_4biz enables txt_8_name and e19_othr brings out txt_19_ocl.
    ASSERT_TRUE(db->update(store::table(u"tavix_forms"),
                           {{s("e8_4biz"), true}, {s("e19_othr"), true}}, s("event = ?"), {event}));
    main->tick();
    ASSERT_EQ(current_page(), s("page_b_1"));
    EXPECT_TRUE(control<QWidget>(s("txt_8_name"))->isEnabled());
    // isHidden() asks whether the box itself was hidden. isVisible() would be false here in any
    // case, because the box sits on a page that is not current.
    EXPECT_FALSE(control<QWidget>(s("txt_19_ocl"))->isHidden());
    expect_screen_follows_rules("entering CUST");
}

// Leaving a box saves what it holds, typed in or not: an empty middle name is the answer "no
// middle name", and what the store filled in gets the rules of its answer.
TEST_P(Walkthrough, LeavingABoxWithoutTypingSavesIt) {
    event = start_event(s("CUST"));
    ASSERT_TRUE(db->update(store::table(u"tavix_forms"),
                           {{s("e9_last"), s("o'brien")}, {s("e10_zip1"), s("10001")}},
                           s("event = ?"), {event}));
    main->tick();
    press_nav(s("page_b_1"), s("cmd_next"));
    ASSERT_EQ(current_page(), s("page_b_2"));
    // Gives the box the focus and leaves it with Tab, typing nothing. The ASSERT ends only this
    // lambda, so a disabled box is reported while the test goes on.
    const auto pass_through = [this](const char* name) {
        auto* e = control<QLineEdit>(s(name));
        ASSERT_TRUE(e->isEnabled());
        e->setFocus(Qt::TabFocusReason);
        QTest::keyClick(e, Qt::Key_Tab);
        QApplication::processEvents();
    };
    // The three boxes cover three cases: a stored name that still needs capitals, an empty box
    // whose blank is itself an answer, and a stored ZIP code whose city and county are not yet
    // filled in.
    pass_through("txt_9_last");
    pass_through("txt_9_mid");
    pass_through("txt_10_zip1");
    const store::Record f = form_record();
    EXPECT_EQ(f.text(u"e9_last"), s("O'Brien"));
    EXPECT_EQ(f.text(u"e9_mid"), s("NMN"));
    EXPECT_EQ(f.text(u"e10_cit1"), s("New York"));
    EXPECT_EQ(f.text(u"e10_cou1"), s("New York"));
    EXPECT_EQ(control<QLineEdit>(s("txt_9_mid"))->text(), s("NMN"));
}

// A date box is saved whatever it holds when left: cleared, it saves an empty date; a date that
// is not on the calendar (or only part of one) is refused with a message and the box shows the
// date saved before.
TEST_P(Walkthrough, DatesAreClearedOrRefusedNeverSilentlyReplaced) {
    struct Box {
        const char* name;
        const char* field;
        QString message;
    };
    const Box boxes[] = {{"txt_15_dob", "e15_dob", tavix::message_dob_invalid},
                         {"txt_d_date", "ed_date", tavix::message_recert_date_invalid}};
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.name);
        // The two boxes belong to different kinds of event: the birth date to a buyer's form, the
        // other date to the recertification of a form that already exists.
        const bool recert = QLatin1String(b.name) == u"txt_d_date";
        if (recert) {
            // The birth date round leaves its event open, so it is ended and the station ticked
            // before the recertification starts.
            ffl({s("event"), s("end"), s("--station"), station});
            main->tick();
            // Recertifying asks for a form by number, so form 77 is put into the table first,
            // under an event of its own.
            store::Record certified(store::table(u"tavix_forms"));
            certified.set(u"event", 900);
            certified.set(u"tavix_num", 77);
            ASSERT_TRUE(db->insert(certified));
            // The command answers with the number of the new event as text.
            event =
                ffl({s("recertify"), s("--station"), station, s("--form"), s("77")}).toLongLong();
            main->tick();
            ASSERT_EQ(current_page(), s("page_recertify"));
        } else {
            cust_on_page_11_20();
            ASSERT_FALSE(HasFatalFailure());
        }
        // Reads the date afresh from the database at each call. In a recertification the date
        // belongs to form 77, stored under event 900, so it is looked up by form number and not by
        // `event`.
        const auto stored = [&] {
            const auto r = recert ? db->find(store::table(u"tavix_forms"), u"tavix_num", 77)
                                  : db->find(store::table(u"tavix_forms"), u"event", event);
            // A missing record gives a valid but wrong date. An invalid one would let the check
            // for a cleared date pass with no record there.
            return r ? r->date(QString::fromLatin1(b.field)) : QDate(1, 1, 1);
        };
        auto* box = control<QLineEdit>(s(b.name));
        // Sets the good date that both refusals have to fall back to.
        type(s(b.name), s("03151985"));
        EXPECT_EQ(stored(), QDate(1985, 3, 15));

        messages.clear();
        // 02301990 is 30 February, and 0315 has a month and a day but no year.
        for (const char* impossible : {"02301990", "0315"}) {
            type(s(b.name), s(impossible));
            EXPECT_EQ(stored(), QDate(1985, 3, 15)) << impossible;
            EXPECT_EQ(box->text(), s("03/15/1985")) << impossible;
        }
        // One message for each refusal and no more; the list was emptied after the good date was
        // saved.
        EXPECT_EQ(messages, (std::vector<QString>{b.message, b.message}));

        // Cleared: the box and the record are empty.
        box->setFocus(Qt::TabFocusReason);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClick(box, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_FALSE(stored().isValid()) << stored().toString().toStdString();
        // An emptied date box keeps its separators, so its text is "//" and not an empty string.
        EXPECT_EQ(box->text(), s("//"));
    }
}

// Runs each Walkthrough test once per engine that engines() returns, with the engine in the test's
// name. ListEntries is a plain TEST and is not repeated.
INSTANTIATE_TEST_SUITE_P(Engines, Walkthrough, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace

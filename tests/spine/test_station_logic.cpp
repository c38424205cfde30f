// The customer station's poll, state derivation and transitions, driven through the shared
// tables exactly as the store writes them.
#include "spine_fixture.h"
#include "tavix/file_names.h"

#include <QDir>
#include <QFile>
#include <algorithm>

using namespace coordination;
using namespace spine_support;
using tavix::StationLogic;

using StationLogicTest = StationLogicFixture;

// start() only writes the row. The state, the page and the status line come from the first tick,
// which reads that row back.
TEST_P(StationLogicTest, StartRegistersReadyAndTheFirstTickShowsTheStartPage) {
    start();
    EXPECT_EQ(row().status, status_ready);
    // Puts the station on another page, so that the tick has to lead it back to the start page.
    state.active_page = QStringLiteral("page_a"); // e.g. a tab the buyer tapped
    EXPECT_EQ(tick(), std::vector<QString>{QStringLiteral("page_start")});
    EXPECT_EQ(state.form_state, status_ready);
    EXPECT_TRUE(logic.ctrl_s_bound());
    EXPECT_FALSE(exit_shown());
    EXPECT_EQ(logic.status_line(), QStringLiteral("COUNTER2 3:07 pm - READY"));
    EXPECT_GE(set_controls, 1);
    ASSERT_FALSE(refreshed.empty());
    EXPECT_EQ(refreshed.back().size(), 11); // every page while not in a data-entry state
}

TEST_P(StationLogicTest, ARestartedStationReentersTheEventOfItsRow) {
    // The row must exist before start_event(), which ends by setting the event on it. SHUTDOWN
    // stands for what an earlier run left behind.
    ASSERT_TRUE(ffl.registry.register_station(station, status_shutdown));
    ffl.start_event(5, control_cust, QStringLiteral("D"), 0, 2);
    start();
    // start() resets the status but keeps the event number. Had SHUTDOWN stayed, the station would
    // be told to close; had the event been cleared, the buyer's form would be lost.
    EXPECT_EQ(row().status, status_ready);
    EXPECT_EQ(row().event, 5);
    EXPECT_EQ(tick(), std::vector<QString>{QStringLiteral("page_b_1")});
    // Both firearm lines of event 5 are loaded again, and type D gives the redemption caption.
    EXPECT_EQ(state.guns.size(), 2u);
    EXPECT_EQ(logic.exit_caption(), QStringLiteral("Cancel Firearm Redemption"));
}

// The station's poll marks its row once it has seen itself READY without an event (the store
// then writes the next event at once), and only then: not before its first poll, not while
// it is busy, and anew after every event.
TEST_P(StationLogicTest, APollThatSeesReadyMarksTheRowForTheNextEvent) {
    start();
    EXPECT_FALSE(row().ready_polled) << "registered, not yet polled";
    tick();
    EXPECT_TRUE(row().ready_polled);
    ffl.start_event(5, control_cust, QStringLiteral("D"), 0, 1);
    EXPECT_FALSE(row().ready_polled) << "the event cleared it";
    tick();
    EXPECT_FALSE(row().ready_polled) << "busy with the event";
    ASSERT_TRUE(ffl.registry.set_ready(station));
    EXPECT_FALSE(row().ready_polled) << "READY again, not yet seen";
    tick();
    EXPECT_TRUE(row().ready_polled);
}

// One row per transition of the table: what the store writes after READY, and what the
// station shows and loads.
struct TransitionCase {
    const char* name;
    QString status;
    // Zero makes start_event() write a new form and its firearm lines. Any other number points to
    // a form already stored, and then only the control record is written.
    qint64 tavix_num;
    QString page;
    QString caption;
    // Expected number of lines: 2 for a form written with the event, 3 for the stored form 57, so
    // the count shows which of the two was loaded.
    size_t guns;
    QString last;
};

class Transitions : public StationLogicFixture {};

TEST_P(Transitions, FromReadyEachCommandLoadsAndShowsItsPage) {
    const std::vector<TransitionCase> cases = {
        {"ffl1", control_ffl1, 0, QStringLiteral("page_a"), tavix::exit_caption_initial, 2,
         QStringLiteral("BUYER")},
        {"cust (ffl1 missed)", control_cust, 0, QStringLiteral("page_b_1"),
         QStringLiteral("Cancel Firearm Sale"), 2, QStringLiteral("BUYER")},
        {"nicscust", control_nicscust, 57, QStringLiteral("page_recertify"),
         tavix::exit_caption_recertify, 3, QStringLiteral("CERTIFIED")},
        {"editcust", control_editcust, 57, QStringLiteral("page_b_2"), tavix::exit_caption_edit, 3,
         QStringLiteral("CERTIFIED")},
    };
    // Three lines and the name CERTIFIED, against the two lines and BUYER of the new events. Form
    // 57 belongs to event 1, so it can be found only by its number.
    ffl.old_form(57, 3);
    start();
    // The station has to be seen READY before the first event, because a command that follows a
    // certified state without READY loads nothing.
    tick();
    qint64 event = 10;
    for (const TransitionCase& c : cases) {
        SCOPED_TRACE(c.name);
        ffl.start_event(event, c.status, QStringLiteral("S"), c.tavix_num, 2);
        EXPECT_EQ(tick(), std::vector<QString>{c.page});
        // After a transition that was carried out, form_previous holds the new status. When one is
        // passed over it keeps the old value, as the test of FFL1 after FFL2 shows.
        EXPECT_EQ(state.form_previous, c.status);
        EXPECT_EQ(state.active_page, c.page);
        EXPECT_EQ(logic.exit_caption(), c.caption);
        EXPECT_EQ(state.guns.size(), c.guns);
        EXPECT_EQ(state.form.text(u"e9_last"), c.last);
        // The page is stored in upper case: page_b_1 becomes PAGE_B_1.
        EXPECT_EQ(ffl.control.read(event)->text(u"custpage"), c.page.toUpper());
        // The answer pages show the record just loaded (in a data-entry state the poll alone
        // would leave them as they were).
        const bool answers_drawn =
            std::any_of(refreshed.begin(), refreshed.end(), [](const QStringList& pages) {
                return pages.contains(QStringLiteral("page_b_2")) &&
                       pages.contains(QStringLiteral("page_recertify"));
            });
        EXPECT_TRUE(answers_drawn);
        // The store ends the event; the station blanks its working copy at the next tick.
        ASSERT_TRUE(ffl.registry.set_ready(station));
        const std::vector<QString> shown_now = tick();
        if (c.status != control_ffl2 && c.status != control_nicsffl) {
            EXPECT_EQ(shown_now, std::vector<QString>{QStringLiteral("page_start")});
        }
        EXPECT_EQ(state.form_state, status_ready);
        // Back at READY the form is blank, so one buyer's answers cannot appear in the next
        // buyer's event.
        EXPECT_TRUE(state.form.text(u"e9_last").isEmpty());
        ++event;
    }
}

// The two halves are treated differently on entry to CUST: the form is read again from the table,
// while the firearms stay as FFL1 loaded them.
TEST_P(Transitions, Ffl1ThenCustKeepsTheFirearmsAndReloadsTheForm) {
    start();
    tick();
    ffl.start_event(7, control_ffl1, QStringLiteral("T"), 0, 1);
    tick();
    // The event now has two firearm rows in the table, so the count of 1 checked below proves that
    // the list was not read again.
    ffl.add_guns(7, 0, 1); // a line the store adds later is not reloaded on entry to CUST
    ASSERT_TRUE(store_db->update(store::table(u"tavix_forms"),
                                 {{QStringLiteral("e9_last"), QStringLiteral("CHANGED")}},
                                 QStringLiteral("event = ?"), {7}));
    ASSERT_TRUE(ffl.control.set_status(7, control_cust));
    EXPECT_EQ(tick(), std::vector<QString>{QStringLiteral("page_b_1")});
    EXPECT_EQ(state.guns.size(), 1u);
    EXPECT_EQ(state.form.text(u"e9_last"), QStringLiteral("CHANGED"));
    // The control record says "Front Desk"; the station keeps it in lower case and without the
    // space.
    EXPECT_EQ(state.mdemo_pc, QStringLiteral("frontdesk"));
    EXPECT_EQ(logic.exit_caption(), QStringLiteral("Cancel Tavix Demo Mode"));
    // In CUST the cancel button is there but Ctrl+S is not bound, so the buyer can cancel the form
    // but cannot close the station from the keyboard.
    EXPECT_TRUE(exit_shown());
    EXPECT_FALSE(logic.ctrl_s_bound());
    // While the buyer types, the data-entry pages are left alone.
    ASSERT_FALSE(refreshed.empty());
    EXPECT_EQ(refreshed.back(),
              (QStringList{QStringLiteral("page_start"), QStringLiteral("page_a")}));
}

// Certifying does not clear the working copy; READY does. Until READY is seen, a new event must
// not load over the certified form.
TEST_P(Transitions, CertifiedThenFfl1WithoutReadyLoadsNothingNew) {
    start();
    tick();
    ffl.start_event(7, control_cust);
    tick();
    ASSERT_TRUE(ffl.control.set_status(7, control_ffl2));
    // Certifying moves no page: the tick shows nothing and only takes the cancel button away.
    EXPECT_TRUE(tick().empty());
    EXPECT_EQ(state.form_previous, control_ffl2);
    EXPECT_FALSE(exit_shown());
    // A new event written before the station was seen READY.
    ffl.start_event(8, control_ffl1, QStringLiteral("S"), 0, 3, QStringLiteral("OTHER"));
    // Event 8 carries three lines and the name OTHER, but the station still holds event 7's single
    // line and BUYER. The state moves on to FFL1 while form_previous stays at FFL2.
    EXPECT_TRUE(tick().empty());
    EXPECT_EQ(state.form_state, control_ffl1);
    EXPECT_EQ(state.form_previous, control_ffl2);
    EXPECT_EQ(state.guns.size(), 1u);
    EXPECT_EQ(state.form.text(u"e9_last"), QStringLiteral("BUYER"));
}

// The order of the cases matters: X is no known type and is expected to show the caption of T, the
// case just before it.
TEST_P(Transitions, CaptionsFollowTheTypeAndAnUnknownTypeKeepsThePreviousOne) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("D"), QStringLiteral("Cancel Firearm Redemption")},
        {QStringLiteral("S"), QStringLiteral("Cancel Firearm Sale")},
        {QStringLiteral("L"), QStringLiteral("Cancel Firearm Layaway Tavix")},
        {QStringLiteral("P"), QStringLiteral("Cancel Firearm Layaway Payoff")},
        {QStringLiteral("M"), QStringLiteral("Cancel Firearm Manual Entry")},
        {QStringLiteral("T"), QStringLiteral("Cancel Tavix Demo Mode")},
        {QStringLiteral("X"), QStringLiteral("Cancel Tavix Demo Mode")}};
    start();
    tick();
    qint64 event = 20;
    for (const auto& [type, caption] : cases) {
        ffl.start_event(event++, control_cust, type);
        tick();
        EXPECT_EQ(logic.exit_caption(), caption) << type.toStdString();
        // READY between the events makes each one a fresh entry from READY. Without it the station
        // would still be in CUST when the next event arrives.
        ASSERT_TRUE(ffl.registry.set_ready(station));
        tick();
    }
}

TEST_P(StationLogicTest, CancelFollowsTheStationRow) {
    start();
    tick();
    ffl.start_event(7, control_cust);
    tick();
    // The control record says cancelled while the station's row says FFL REVIEW; the state must be
    // taken from the row.
    ASSERT_TRUE(ffl.control.set_status(7, control_cancel));
    ASSERT_TRUE(ffl.registry.set_status(station, status_ffl_review));
    tick();
    EXPECT_EQ(state.form_state, QStringLiteral("FFL REVIEW"));
}

TEST_P(StationLogicTest, ShutdownWaitsUntilTheEventEnds) {
    start();
    tick();
    ffl.start_event(7, control_cust);
    tick();
    // The command arrives while event 7 is open. It is held back: nothing is released and the
    // station stays in CUST, so the buyer can finish.
    ASSERT_TRUE(ffl.registry.set_status(station, status_shutdown));
    tick();
    EXPECT_EQ(releases, 0);
    EXPECT_EQ(state.form_state, control_cust);
    // Only the event is cleared. SHUTDOWN is still in the row, so the next tick finds no event in
    // the way and closes the station.
    ASSERT_TRUE(ffl.registry.set_event(station, 0));
    tick();
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(logic.released());
    EXPECT_FALSE(row().found);
}

TEST_P(StationLogicTest, CtrlSClosesOnlyWhileReady) {
    start();
    tick();
    ffl.start_event(7, control_cust);
    tick();
    // In CUST the key press has no effect, which matches ctrl_s_bound() being false in that state.
    // The same press closes the station once it is READY.
    logic.ctrl_s_pressed();
    tick();
    EXPECT_EQ(releases, 0);
    ASSERT_TRUE(ffl.registry.set_ready(station));
    tick();
    logic.ctrl_s_pressed();
    tick();
    EXPECT_EQ(releases, 1);
    EXPECT_FALSE(row().found);
}

struct CancelCase {
    const char* name;
    QString status;
    qint64 tavix_num;
    // Separates the answer "no" from the case where no question is expected; a plain bool could
    // not hold all three.
    std::optional<bool> answer; // none: no question may be asked
    QString question;
    QString reply; // control status afterwards; empty: unchanged
};

TEST_P(StationLogicTest, TheCancelButtonAsksAndRepliesByState) {
    const std::vector<CancelCase> cases = {
        {"cust yes", control_cust, 0, true, tavix::question_cancel_transaction, control_cancel},
        {"cust no", control_cust, 0, false, tavix::question_cancel_transaction, {}},
        {"nicscust yes", control_nicscust, 57, true, tavix::question_cancel_recertify,
         control_cancel},
        {"nicscust no", control_nicscust, 57, false, tavix::question_cancel_recertify, {}},
        {"finished editing", control_editcust, 57, std::nullopt, {}, control_editffl},
        // After certifying or recertifying the button is gone; a click that still arrives
        // changes nothing.
        {"certified", control_ffl2, 0, std::nullopt, {}, {}},
        {"recertified", control_nicsffl, 57, std::nullopt, {}, {}},
    };
    // The cases with number 57 write no form of their own, so it has to be stored beforehand.
    ffl.old_form(57, 1);
    start();
    tick();
    qint64 event = 30;
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Questions pile up over the cases, and the comparison below is meant for this click
        // alone.
        dialogs.questions.clear();
        ffl.start_event(event, c.status, QStringLiteral("S"), c.tavix_num);
        tick();
        // An answer is given only where a question is expected. The check that dialogs.unexpected
        // is empty then covers a question asked in the other cases.
        if (c.answer) {
            dialogs.answer(*c.answer);
        }
        logic.cancel_clicked();
        EXPECT_EQ(dialogs.questions,
                  c.question.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.question});
        EXPECT_TRUE(dialogs.unexpected.empty());
        EXPECT_EQ(ffl.control.read(event)->text(u"status"), c.reply.isEmpty() ? c.status : c.reply);
        // Without a reply the event stays open: the row keeps its number, another tick leaves the
        // state alone, and in CUST and NICSCUST the buyer's answers are still there.
        if (c.reply.isEmpty()) {
            EXPECT_EQ(row().event, event);
            tick();
            EXPECT_EQ(state.form_state, c.status);
            if (c.status == control_cust || c.status == control_nicscust) {
                EXPECT_FALSE(state.form.text(u"e9_last").isEmpty());
            }
            ASSERT_TRUE(ffl.registry.set_ready(station));
        } else {
            // With a reply the station frees itself: its row is back at event 0 and READY before
            // any tick and without the store's help.
            EXPECT_EQ(row().event, 0);
            EXPECT_EQ(row().status, status_ready);
        }
        const std::vector<QString> shown_now = tick();
        // The page is not checked for the two certified states; their return to READY and the
        // blank form are checked below like the others.
        if (c.status != control_ffl2 && c.status != control_nicsffl) {
            EXPECT_EQ(shown_now, std::vector<QString>{QStringLiteral("page_start")});
        }
        EXPECT_EQ(state.form_state, status_ready);
        EXPECT_TRUE(state.form.text(u"e9_last").isEmpty());
        ++event;
    }
}

TEST_P(StationLogicTest, ARowRemovedBySomeoneElseLeavesTheStationIdleWithoutARow) {
    start();
    tick();
    ASSERT_TRUE(ffl.registry.unregister(station));
    // A missing row gives an empty state instead of READY: no page is shown, Ctrl+S is unbound,
    // and the status line has only the time, with neither station nor status.
    EXPECT_TRUE(tick().empty());
    EXPECT_TRUE(state.form_state.isEmpty());
    EXPECT_FALSE(logic.ctrl_s_bound());
    EXPECT_EQ(logic.status_line(), QStringLiteral("3:07 pm"));
    EXPECT_FALSE(row().found); // never re-created by the poll
    // A lost row is not a shutdown command, so the station keeps running.
    EXPECT_EQ(releases, 0);
}

TEST_P(StationLogicTest, PagesReportedAndFocusRequestsAppliedAtTheEndOfTheTick) {
    start();
    tick();
    ffl.start_event(7, control_cust);
    tick();
    // The page goes to the control record within this call. The focus request below differs: it
    // waits for the next tick.
    logic.page_activated(QStringLiteral("page_b_3"));
    EXPECT_EQ(ffl.control.read(7)->text(u"custpage"), QStringLiteral("PAGE_B_3"));
    state.move_focus = QStringLiteral("page_b_2.txt_9_last");
    tick();
    EXPECT_EQ(focused, std::vector<QString>{QStringLiteral("page_b_2.txt_9_last")});
    // A request is used once. It is cleared after it has been applied, or each later tick would
    // pull the cursor back to the same field.
    EXPECT_TRUE(state.move_focus.isEmpty());
    tick();
    // tick() empties shown and refreshed but not focused, so the size still being 1 means that the
    // second tick added nothing.
    EXPECT_EQ(focused.size(), 1u);
}

TEST_P(StationLogicTest, ShutdownDeletesOnlyTheTemporaryWitnessImagesThisStationTook) {
    start();
    tick();
    ffl.start_event(7, control_cust);
    tick();
    // The name is made from the store's machine, "Front Desk", and not from this station's, so
    // customer stations serving one machine share it. The name alone cannot tell whose image a
    // file is.
    ASSERT_EQ(tavix::tavix_filename(state, true), QStringLiteral("temp-frontdesk"));
    const QString folder_path = folder.file(QStringLiteral("photos/tavix/signatures"));
    QDir().mkpath(folder_path);
    const QStringList names = {
        QStringLiteral("temp-frontdesk-e1.jpg"), QStringLiteral("temp-frontdesk-e2.jpg"),
        QStringLiteral("temp-frontdesk-ec.jpg"), QStringLiteral("temp-other-e1.jpg")};
    for (const QString& n : names) {
        QFile f(QDir(folder_path).filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // This station took the first witness; the second is another customer station's of the
    // same FFL station.
    state.temp_images = {{QStringLiteral("temp-frontdesk"), QStringLiteral("e1")}};
    // The only entry, temp-frontdesk with e1, leads to temp-frontdesk-e1.jpg. The e2 and ec files
    // have the same beginning and must stay, so deleting by pattern would be wrong.
    logic.shutdown();
    EXPECT_FALSE(QFile::exists(QDir(folder_path).filePath(names[0])));
    EXPECT_TRUE(QFile::exists(QDir(folder_path).filePath(names[1])));
    EXPECT_TRUE(QFile::exists(QDir(folder_path).filePath(names[2])));
    EXPECT_TRUE(QFile::exists(QDir(folder_path).filePath(names[3])));
    EXPECT_FALSE(row().found);
    // shutdown() also removes the row and empties the working copy, without waiting for a tick,
    // even though event 7 is still open.
    EXPECT_TRUE(state.guns.empty());
}

TEST_P(StationLogicTest, AStoredMachineNameNeverReachesOutsideTheSignatureFolder) {
    start();
    state.temp_images = {{QStringLiteral("temp-/../../victim"), QStringLiteral("e1")},
                         {QStringLiteral("/../../victim"), QStringLiteral("e1")}};
    const QString outside = folder.file(QStringLiteral("victim-e1.jpg"));
    folder.write_file(QStringLiteral("victim-e1.jpg"), "x");
    logic.shutdown();
    EXPECT_TRUE(QFile::exists(outside));
}

// Covers the edges of the twelve-hour clock: hour 0 is written as 12 am, hour 12 stays 12 pm, and
// 13 becomes 1 pm. Minutes keep their leading zero, and seconds are cut off, not rounded, so
// 23:59:59 is still 11:59 pm.
TEST(StationTexts, StatusTimeIsTwelveHourWithoutSeconds) {
    const std::vector<std::pair<QTime, QString>> cases = {
        {QTime(0, 5, 9), QStringLiteral("12:05 am")},
        {QTime(9, 7, 3), QStringLiteral("9:07 am")},
        {QTime(12, 0, 0), QStringLiteral("12:00 pm")},
        {QTime(13, 45, 0), QStringLiteral("1:45 pm")},
        {QTime(23, 59, 59), QStringLiteral("11:59 pm")}};
    for (const auto& [time, text] : cases) {
        EXPECT_EQ(tavix::status_time(time), text);
    }
}

// The name here must be the one used in TEST_P. StationLogicTest is only an alias of the fixture,
// but the test macros work with the name as written.
INSTANTIATE_TEST_SUITE_P(Engines, StationLogicTest, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());
// Transitions is a suite of its own and needs its own instantiation; without one its tests would
// not run on any engine.
INSTANTIATE_TEST_SUITE_P(Engines, Transitions, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

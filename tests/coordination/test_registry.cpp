// The registry and control record operations on both engines, each seen from a second
// connection as another station would see it.
#include "coordination/registry.h"
#include "tests/support/data_folder.h"

#include <functional>
#include <gtest/gtest.h>

using namespace coordination;
using testing_support::DataFolder;

// Runs the station registry and the control record helpers against a real database, once for each
// engine that engines() returns. `mine` works on the folder's own connection, while each test that
// needs a second party builds a Registry or Control on `other_db`, a separate connection to the
// same folder. A value written on one side and read on the other must therefore have gone through
// the database. The fixture is built anew for each test, so rows are set up inside the test that
// reads them.
class Coordination : public ::testing::TestWithParam<store::Engine> {
protected:
    Coordination() : folder(GetParam()), mine(folder.db()), other_db(folder.open()) {}

    // Only builds the record in memory; a test that needs it stored inserts it itself. The form
    // number is fixed at 57, which the lookup by form number relies on.
    store::Record control(qint64 event, const QString& status) {
        store::Record c(store::table(u"tavix_control"));
        c.set(u"event", event);
        c.set(u"status", status);
        c.set(u"tavix_num", 57);
        return c;
    }

    // Declared first because the other two members are built from it, and so destroyed after them.
    DataFolder folder;
    Registry mine;
    std::unique_ptr<store::Database> other_db;
};

TEST_P(Coordination, RegisterAppendsOnceAndKeepsTheEvent) {
    ASSERT_TRUE(mine.register_station(QStringLiteral("COUNTER2"), status_ready));
    Registry other(*other_db);
    ASSERT_TRUE(other.set_event(QStringLiteral("COUNTER2"), 12));
    // Moves the row away from READY, so that the second registration has something to overwrite.
    ASSERT_TRUE(other.set_status(QStringLiteral("COUNTER2"), status_shutdown));

    // A restarted station reuses its row: the status is overwritten, the event kept.
    ASSERT_TRUE(mine.register_station(QStringLiteral("COUNTER2"), status_ready));
    EXPECT_EQ(folder.db().count(store::table(u"tavix_machines")), 1);
    const StationRow row = mine.poll(QStringLiteral("COUNTER2"));
    EXPECT_TRUE(row.found);
    EXPECT_EQ(row.status, status_ready);
    EXPECT_EQ(row.event, 12);
}

TEST_P(Coordination, EveryPollSeesTheOtherPartysLatestWrite) {
    ASSERT_TRUE(mine.register_station(QStringLiteral("COUNTER2"), status_ready));
    Registry other(*other_db);
    // The same Registry polls after each write, so a row remembered from the first poll would fail
    // at 4. The closing 0 shows that an event can also be cleared.
    for (qint64 event : {3, 4, 0}) {
        ASSERT_TRUE(other.set_event(QStringLiteral("COUNTER2"), event));
        EXPECT_EQ(mine.poll(QStringLiteral("COUNTER2")).event, event);
    }
    ASSERT_TRUE(other.set_ready(QStringLiteral("COUNTER2")));
    EXPECT_EQ(mine.poll(QStringLiteral("COUNTER2")).status, status_ready);
}

// The mark a station's poll leaves on its READY row lets the store write the next event at
// once; it must never outlive that READY: every write of the status or the event clears it,
// the registry's own and another program's that knows nothing of the mark.
TEST_P(Coordination, TheReadyMarkSpeaksOnlyOfTheReadyThatIsThere) {
    const QString station = QStringLiteral("COUNTER2");
    ASSERT_TRUE(mine.register_station(station, status_ready));
    EXPECT_FALSE(mine.poll(station).ready_polled) << "a new row has not been polled";
    Registry other(*other_db);
    const auto raw = [this](const char* sql) {
        return [this, sql] { return other_db->exec(QString::fromLatin1(sql)).has_value(); };
    };
    const struct {
        const char* what;
        std::function<bool()> write;
    } writes[] = {
        {"an event", [&] { return other.set_event(station, 5); }},
        {"READY again", [&] { return other.set_ready(station); }},
        {"another status", [&] { return other.set_status(station, status_shutdown); }},
        {"a restart", [&] { return other.register_station(station, status_ready); }},
        {"the store's program ending an event",
         raw("UPDATE tavix_machines SET status = 'READY', event = 0")},
        {"the store's program writing an event", raw("UPDATE tavix_machines SET event = 3")},
    };
    for (const auto& w : writes) {
        ASSERT_TRUE(mine.set_ready(station));
        ASSERT_TRUE(mine.mark_ready_polled(station));
        ASSERT_TRUE(other.poll(station).ready_polled) << w.what;
        ASSERT_TRUE(w.write()) << w.what;
        EXPECT_FALSE(other.poll(station).ready_polled) << w.what;
    }
    // A poll that saw READY marks nothing once the row has moved on.
    ASSERT_TRUE(mine.set_event(station, 8));
    ASSERT_TRUE(mine.mark_ready_polled(station));
    EXPECT_FALSE(mine.poll(station).ready_polled) << "busy with an event";
    ASSERT_TRUE(mine.set_ready(station));
    ASSERT_TRUE(mine.set_status(station, status_ffl_review));
    ASSERT_TRUE(mine.mark_ready_polled(station));
    EXPECT_FALSE(mine.poll(station).ready_polled) << "not READY";
}

TEST_P(Coordination, NamesMatchExactlyAndStationsOfOnePcKeepTwoRows) {
    // The name is trimmed and put in upper case; the examiner's name also gets the prefix ATF-,
    // which keeps two programs on one computer in separate rows.
    EXPECT_EQ(tavix_station_name(QStringLiteral(" frontdesk2 ")), QStringLiteral("FRONTDESK2"));
    EXPECT_EQ(scrutor_station_name(QStringLiteral("frontdesk2")), QStringLiteral("ATF-FRONTDESK2"));
    ASSERT_TRUE(mine.register_station(QStringLiteral("FRONTDESK2"), status_ready));
    ASSERT_TRUE(mine.register_station(QStringLiteral("ATF-FRONTDESK2"), status_examiner));
    // FRONTDESK is the beginning of FRONTDESK2, so a lookup by prefix would wrongly find a row.
    EXPECT_FALSE(mine.poll(QStringLiteral("FRONTDESK")).found);
    EXPECT_EQ(mine.all().size(), 2u);
    EXPECT_EQ(mine.poll(QStringLiteral("ATF-FRONTDESK2")).status, status_examiner);
}

TEST_P(Coordination, AMissingRowReadsEmptyAndUnregisterDeletesOnlyTheOwnRow) {
    ASSERT_TRUE(mine.register_station(QStringLiteral("A"), status_ready));
    ASSERT_TRUE(mine.register_station(QStringLiteral("B"), status_ready));
    EXPECT_TRUE(Registry(*other_db).unregister(QStringLiteral("A")));
    const StationRow gone = mine.poll(QStringLiteral("A"));
    EXPECT_FALSE(gone.found);
    EXPECT_TRUE(gone.status.isEmpty());
    EXPECT_EQ(gone.event, 0);
    // The row is already gone, so the result tells whether a row was really deleted.
    EXPECT_FALSE(mine.unregister(QStringLiteral("A")));
    EXPECT_TRUE(mine.poll(QStringLiteral("B")).found);
}

TEST_P(Coordination, ControlRecordRepliesAreSeenByTheStore) {
    // The record starts with CUST and 57, so the FFL2 and 58 read below can come only from the
    // setters.
    ASSERT_TRUE(folder.db().insert(control(7, control_cust)));
    Control station(folder.db());
    Control store_side(*other_db);
    ASSERT_TRUE(station.set_custpage(7, QStringLiteral("PAGE_B_2")));
    ASSERT_TRUE(station.set_status(7, control_ffl2));
    ASSERT_TRUE(station.set_tavix_num(7, 58));
    ASSERT_TRUE(station.set_flag(7, QStringLiteral("e1_add")));
    const auto seen = store_side.read(7);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->text(u"custpage"), QStringLiteral("PAGE_B_2"));
    EXPECT_EQ(seen->text(u"status"), control_ffl2);
    EXPECT_EQ(seen->integer(u"tavix_num"), 58);
    EXPECT_TRUE(seen->logical(u"e1_add"));
    EXPECT_FALSE(seen->logical(u"e2_add"));
    EXPECT_FALSE(store_side.read(8));
}

TEST_P(Coordination, TheFormAndFirearmsAreFoundByEventOrByFormNumber) {
    const store::Table& forms = store::table(u"tavix_forms");
    // This form carries only event 9 and the other one number 57. A control record with both
    // values can reach either, and e9_last tells which was taken.
    store::Record by_event(forms);
    by_event.set(u"event", 9);
    by_event.set(u"e9_last", QStringLiteral("NEW"));
    store::Record old(forms);
    old.set(u"event", 2);
    old.set(u"tavix_num", 57);
    old.set(u"e9_last", QStringLiteral("OLD"));
    ASSERT_TRUE(folder.db().insert(by_event));
    ASSERT_TRUE(folder.db().insert(old));
    for (int line : {2, 1}) {
        store::Record g(store::table(u"tavix_guns"));
        g.set(u"event", 2);
        g.set(u"tavix_num", 57);
        g.set(u"gunline", line);
        ASSERT_TRUE(folder.db().insert(g));
    }
    struct Case {
        QString status;
        QString last;
    };
    // CUST and CANCEL look up event 9 and get NEW; NICSCUST and EDITCUST look up number 57 and get
    // OLD. The padded lower-case status must count as EDITCUST.
    for (const Case& c :
         {Case{control_cust, QStringLiteral("NEW")}, Case{control_nicscust, QStringLiteral("OLD")},
          Case{QStringLiteral(" editcust "), QStringLiteral("OLD")},
          Case{control_cancel, QStringLiteral("NEW")}}) {
        const auto form = read_form(*other_db, control(9, c.status), 9);
        ASSERT_TRUE(form) << c.status.toStdString();
        EXPECT_EQ(form->text(u"e9_last"), c.last) << c.status.toStdString();
    }
    const auto guns = guns_by_tavix_num(*other_db, 57);
    ASSERT_EQ(guns.size(), 2u);
    EXPECT_EQ(guns[0].integer(u"gunline"), 1);
    EXPECT_EQ(guns_by_event(*other_db, 2).size(), 2u);
    EXPECT_TRUE(guns_by_event(*other_db, 9).empty());
}

// Needs no database, so it is a plain test that runs once. Adding or dropping an item changes the
// 22.
TEST(CoordinationNames, EditItemsFollowTheControlRecord) {
    const auto& items = edit_items();
    ASSERT_EQ(items.size(), 22u);
    EXPECT_EQ(items.front(), QStringLiteral("9"));
    EXPECT_EQ(items.back(), QStringLiteral("dsg"));
}

INSTANTIATE_TEST_SUITE_P(Engines, Coordination, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

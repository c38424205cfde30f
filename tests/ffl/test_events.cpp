// The console's event commands refuse what the store's FFL application never does: an event
// for a station that is not READY, a customer station's reply written by the store, and READY
// written into an examiner station's row. A refused command writes nothing.
#include "coordination/registry.h"
#include "tests/ffl/console.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace coordination;
using testing_support::DataFolder;

namespace {

const QString ready_station = QStringLiteral("COUNTER1");
const QString closing_station = QStringLiteral("COUNTER2");
const QString examiner = QStringLiteral("ATF-COUNTER1");

QString s(const char* text) {
    return QString::fromUtf8(text);
}

class FflEvents : public ::testing::TestWithParam<store::Engine> {
protected:
    FflEvents() : folder(GetParam()), registry(folder.db()) {}

    void SetUp() override {
        ASSERT_TRUE(registry.register_station(ready_station, status_ready));
        ASSERT_TRUE(registry.register_station(closing_station, status_shutdown));
        ASSERT_TRUE(registry.register_station(examiner, status_examiner));
        store::Record form(store::table(u"tavix_forms"));
        form.set(u"event", 1);
        form.set(u"tavix_num", 57);
        form.set(u"type", s("S"));
        ASSERT_TRUE(folder.db().insert(form));
    }

    ffl_testing::Result ffl(QStringList args) {
        return ffl_testing::run(args << s("--data") << folder.path());
    }
    QString started(const QStringList& args) {
        const ffl_testing::Result r = ffl(args);
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        return r.out.trimmed();
    }
    QString control_status(const QString& event) {
        const auto c = Control(folder.db()).read(event.toLongLong());
        return c ? c->text(u"status") : QString();
    }
    qint64 controls() { return folder.db().count(store::table(u"tavix_control")); }

    DataFolder folder;
    Registry registry;
};

TEST_P(FflEvents, AStationThatIsNotReadyTakesNoEvent) {
    const std::vector<QStringList> cases = {
        {s("event"), s("start"), s("--station"), closing_station, s("--type"), s("S")},
        {s("recertify"), s("--station"), closing_station, s("--form"), s("57")},
        {s("edit"), s("--station"), closing_station, s("--form"), s("57"), s("--allow"), s("9")},
    };
    for (const QStringList& args : cases) {
        const ffl_testing::Result r = ffl(args);
        EXPECT_NE(r.rc, 0) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(s("SHUTDOWN"))) << r.err.toStdString();
    }
    EXPECT_EQ(controls(), 0);
    EXPECT_EQ(registry.poll(closing_station).event, 0);
    EXPECT_EQ(registry.poll(closing_station).status, status_shutdown);

    EXPECT_EQ(started({s("event"), s("start"), s("--station"), ready_station, s("--type"), s("S")}),
              s("1"));
}

TEST_P(FflEvents, TheStoreMovesASaleOnlyToItsOwnStatuses) {
    const QString sale =
        started({s("event"), s("start"), s("--station"), ready_station, s("--type"), s("S")});
    ASSERT_EQ(control_status(sale), control_ffl1);
    for (const QString& status : {control_ffl2, control_nicsffl, control_editffl, control_cancel,
                                  control_nicscust, control_editcust}) {
        const ffl_testing::Result r = ffl({s("event"), s("status"), sale, status});
        EXPECT_NE(r.rc, 0) << status.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(control_status(sale), control_ffl1) << status.toStdString();
    }
    EXPECT_EQ(ffl({s("event"), s("status"), sale, s("cust")}).rc, 0);
    EXPECT_EQ(control_status(sale), control_cust);
}

TEST_P(FflEvents, ARecertificationStaysARecertification) {
    const QString recert =
        started({s("recertify"), s("--station"), ready_station, s("--form"), s("57")});
    for (const QString& status : {control_ffl1, control_cust}) {
        EXPECT_NE(ffl({s("event"), s("status"), recert, status}).rc, 0) << status.toStdString();
    }
    EXPECT_EQ(control_status(recert), control_nicscust);
}

// A record written before the station kept control characters out still shows on one line,
// with nothing a terminal would act on.
TEST_P(FflEvents, ShowingAnEventEscapesControlCharactersOfTheRecord) {
    const QString sale =
        started({s("event"), s("start"), s("--station"), ready_station, s("--type"), s("S")});
    ASSERT_TRUE(folder.db().update(store::table(u"tavix_forms"),
                                   {{s("e10_add1"), s("12 Elm St\a\x1b[31m\tApt 4\r\nRm")}},
                                   s("event = ?"), {sale.toLongLong()}));
    const ffl_testing::Result r = ffl({s("event"), s("show"), sale});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(s("e10_add1: 12 Elm St\\x07\\x1b[31m\\tApt 4\\r\\nRm\n")))
        << r.out.toStdString();
    for (const QChar c : r.out) {
        EXPECT_TRUE(c == u'\n' || c.category() != QChar::Other_Control) << int(c.unicode());
    }
}

TEST_P(FflEvents, EndingAnEventLeavesExaminerStationsAlone) {
    const ffl_testing::Result r = ffl({s("event"), s("end"), s("--station"), examiner});
    EXPECT_NE(r.rc, 0);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(registry.poll(examiner).status, status_examiner);

    ASSERT_TRUE(registry.set_event(ready_station, 7));
    EXPECT_EQ(ffl({s("event"), s("end"), s("--station"), ready_station}).rc, 0);
    EXPECT_EQ(registry.poll(ready_station).event, 0);
}

// A customer station enters a new event only from READY as its own poll sees it: the console
// writes an event only once the station has been READY for longer than one poll (1000 ms), and
// refuses, or waits with --wait, while it is not.
TEST_P(FflEvents, ANewEventWaitsUntilTheStationWasReadyForMoreThanOnePoll) {
    // Another writer, as the station or a second console would be, after a while.
    const auto later = [this](int ms, std::function<void(Registry&)> act) {
        return std::thread([this, ms, act] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            const auto db = folder.open();
            Registry r(*db);
            act(r);
        });
    };
    const QStringList start = {s("event"),    s("start"),  s("--station"),
                               ready_station, s("--type"), s("S")};

    // Just ended: the event is written only after more than one poll of READY.
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(started(start), s("1"));
    EXPECT_GE(t.elapsed(), 1000);
    ASSERT_EQ(ffl({s("event"), s("end"), s("--station"), ready_station}).rc, 0);

    // Taken by another event while the console watched: refused with the reason, nothing written.
    std::thread other = later(300, [](Registry& r) { r.set_event(ready_station, 99); });
    ffl_testing::Result r = ffl(start);
    other.join();
    EXPECT_NE(r.rc, 0);
    EXPECT_TRUE(r.err.contains(s("less than one poll"))) << r.err.toStdString();
    EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    EXPECT_EQ(controls(), 1);

    // Busy: refused at once without --wait; with it, written once READY has lasted.
    t.restart();
    r = ffl(start);
    EXPECT_NE(r.rc, 0);
    EXPECT_TRUE(r.err.contains(s("busy with event 99"))) << r.err.toStdString();
    EXPECT_LT(t.elapsed(), 1000);
    other = later(400, [](Registry& r) { r.set_ready(ready_station); });
    t.restart();
    EXPECT_EQ(started(QStringList(start) << s("--wait")), s("2"));
    other.join();
    EXPECT_GE(t.elapsed(), 1400);
    EXPECT_EQ(registry.poll(ready_station).event, 2);

    // A recertification and an edit are new events too.
    ASSERT_EQ(ffl({s("event"), s("end"), s("--station"), ready_station}).rc, 0);
    other = later(200, [](Registry& r) { r.set_event(ready_station, 98); });
    r = ffl({s("recertify"), s("--station"), ready_station, s("--form"), s("57")});
    other.join();
    EXPECT_NE(r.rc, 0);
    EXPECT_EQ(controls(), 2);
}

// A station whose own poll has marked its row READY takes the next event at once; after that
// event the mark is gone and the console watches a whole poll again.
TEST_P(FflEvents, AStationItsOwnPollSawReadyTakesTheNextEventAtOnce) {
    const QStringList start = {s("event"),    s("start"),  s("--station"),
                               ready_station, s("--type"), s("S")};
    ASSERT_TRUE(registry.mark_ready_polled(ready_station));
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(started(start), s("1"));
    EXPECT_LT(t.elapsed(), 1000) << "the console waited a poll for a station that had polled";
    EXPECT_FALSE(registry.poll(ready_station).ready_polled);
    ASSERT_EQ(ffl({s("event"), s("end"), s("--station"), ready_station}).rc, 0);
    t.restart();
    EXPECT_EQ(started(start), s("2"));
    EXPECT_GE(t.elapsed(), 1000) << "READY after the event was not yet seen by the station";
}

// The store takes in which signature images the event changed, and clears the flags.
TEST_P(FflEvents, EndingAnEventReportsAndClearsTheSignatureFlags) {
    const QString sale = started({s("event"), s("start"), s("--station"), ready_station,
                                  s("--type"), s("S"), s("--status"), s("CUST")});
    Control control(folder.db());
    ASSERT_TRUE(control.set_flag(sale.toLongLong(), s("ec_add")));
    ASSERT_TRUE(control.set_flag(sale.toLongLong(), s("e1_del")));
    const ffl_testing::Result r = ffl({s("event"), s("end"), s("--station"), ready_station});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(s("event ") + sale + s(" signatures: ec_add e1_del")))
        << r.out.toStdString();
    const auto c = control.read(sale.toLongLong());
    ASSERT_TRUE(c.has_value());
    for (const char* flag :
         {"ec_add", "ec_del", "er_add", "er_del", "e1_add", "e1_del", "e2_add", "e2_del"}) {
        EXPECT_FALSE(c->logical(s(flag))) << flag;
    }
    EXPECT_EQ(c->text(u"status"), s("CUST")); // the rest of the record is the event's own
}

TEST_P(FflEvents, StationsAreATableWithAHeaderAndSayWhenThereAreNone) {
    const QStringList lines = started({s("stations")}).split(u'\n');
    ASSERT_EQ(lines.size(), 5) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.first().startsWith(s("machine "))) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains(s(" status ")));
    EXPECT_EQ(lines.filter(QRegularExpression(s("^") + ready_station + s(" +READY"))).size(), 1);
    EXPECT_EQ(lines.last(), s("3 stations"));
    for (const QString& m : {ready_station, closing_station, examiner}) {
        ASSERT_TRUE(registry.unregister(m));
    }
    EXPECT_EQ(started({s("stations")}), s("No station is registered."));
    EXPECT_EQ(started({s("stations"), s("--json")}), s("[]"));
}

INSTANTIATE_TEST_SUITE_P(Engines, FflEvents, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace

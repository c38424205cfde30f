// The console's event commands refuse what the store's FFL application never does: an event
// for a station that is not READY, a customer station's reply written by the store, and READY
// written into an examiner station's row. A refused command writes nothing.
#include "coordination/registry.h"
#include "tests/ffl/console.h"

#include <gtest/gtest.h>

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

TEST_P(FflEvents, EndingAnEventLeavesExaminerStationsAlone) {
    const ffl_testing::Result r = ffl({s("event"), s("end"), s("--station"), examiner});
    EXPECT_NE(r.rc, 0);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(registry.poll(examiner).status, status_examiner);

    ASSERT_TRUE(registry.set_event(ready_station, 7));
    EXPECT_EQ(ffl({s("event"), s("end"), s("--station"), ready_station}).rc, 0);
    EXPECT_EQ(registry.poll(ready_station).event, 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, FflEvents, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace

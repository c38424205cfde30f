// The store names a station as it knows the computer: an examiner station is found with or
// without its "ATF-" prefix, where that means one station, and a name that means none lists the
// stations there are.
#include "coordination/registry.h"
#include "tests/ffl/console.h"

#include <gtest/gtest.h>

using namespace coordination;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Runs the ffl program on a data folder of its own and reads the outcome back through a Registry
// on the same database, so a test checks what was stored as well as what was printed.
class FflStationNames : public ::testing::TestWithParam<store::Engine> {
protected:
    FflStationNames() : folder(GetParam()), registry(folder.db()) {}

    // COUNTER1 exists both plain and prefixed, while DEMO-EXAMINER exists only with its prefix;
    // the two kinds of lookup need both situations.
    void SetUp() override {
        ASSERT_TRUE(registry.register_station(s("COUNTER1"), status_ready));
        ASSERT_TRUE(registry.register_station(s("ATF-COUNTER1"), status_examiner));
        ASSERT_TRUE(registry.register_station(s("ATF-DEMO-EXAMINER"), status_examiner));
    }
    // The list is taken by value, so the added --data arguments stay out of the case table and out
    // of its trace text.
    ffl_testing::Result ffl(QStringList args) {
        return ffl_testing::run(args << s("--data") << folder.path());
    }
    QString status(const char* machine) { return registry.poll(s(machine)).status; }

    // Must stay declared before the registry, which is built from this folder's database.
    testing_support::DataFolder folder;
    Registry registry;
};

TEST_P(FflStationNames, AnExaminerIsFoundWithOrWithoutItsPrefix) {
    const struct {
        QStringList args;
        const char* machine;
        const QString& status;
    } cases[] = {
        {{s("authorize"), s("DEMO-EXAMINER")}, "ATF-DEMO-EXAMINER", status_authorized},
        // A customer station of the same computer is no examiner: the prefixed row is meant.
        {{s("authorize"), s("counter1")}, "ATF-COUNTER1", status_authorized},
        {{s("shutdown"), s("ATF-DEMO-EXAMINER")}, "ATF-DEMO-EXAMINER", status_shutdown},
        {{s("authorize"), s(" demo-examiner ")}, "ATF-DEMO-EXAMINER", status_authorized},
        // Any station: the row of exactly that name.
        {{s("shutdown"), s("COUNTER1")}, "COUNTER1", status_shutdown},
    };
    // The cases share the rows and run in order, each leaving a status the row did not have
    // before: ATF-DEMO-EXAMINER goes to authorized, then shutdown, then authorized again through a
    // padded lower-case name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ffl_testing::Result r = ffl(c.args);
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        // The space after the name keeps a longer station name with the same beginning from
        // matching.
        EXPECT_TRUE(r.out.startsWith(QString::fromLatin1(c.machine) + u' ')) << r.out.toStdString();
        EXPECT_EQ(status(c.machine), c.status);
    }
    // Finding a station under another spelling must not register that spelling as a fourth row.
    EXPECT_EQ(registry.all().size(), 3u);
}

TEST_P(FflStationNames, ANameThatMeansNoStationListsTheKnownOnes) {
    // The first case pins the whole list, which comes in name order and not in order of
    // registration. The event cases do find the examiner by its short name and are then refused
    // because of what it is.
    const struct {
        QStringList args;
        const char* reason;
    } cases[] = {
        {{s("authorize"), s("FRONTDESK")},
         "no station named FRONTDESK (known stations: ATF-COUNTER1, ATF-DEMO-EXAMINER, COUNTER1)"},
        {{s("shutdown"), s("ATF-")}, "no station named ATF- (known stations:"},
        {{s("event"), s("start"), s("--station"), s("DEMO-EXAMINER"), s("--type"), s("S")},
         "ATF-DEMO-EXAMINER is an examiner station"},
        {{s("event"), s("end"), s("--station"), s("DEMO-EXAMINER")},
         "ATF-DEMO-EXAMINER is an examiner station"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ffl_testing::Result r = ffl(c.args);
        EXPECT_NE(r.rc, 0);
        EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.reason))) << r.err.toStdString();
    }
    EXPECT_EQ(status("ATF-DEMO-EXAMINER"), status_examiner);
    // A refused event start must leave no control record behind.
    EXPECT_EQ(folder.db().count(store::table(u"tavix_control")), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, FflStationNames, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName{});

} // namespace

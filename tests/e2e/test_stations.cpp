// The customer and examiner stations as processes, following what the store console writes.
#include "e2e_fixture.h"

#include <QTemporaryDir>
#include <sys/stat.h>

using e2e::examiner;
using e2e::Programs;
using e2e::station;
using e2e::wait_until;

namespace {
// Both tests that start an event pass this one text to --gun unchanged, its six fields joined by
// bars.
const QString gun = QStringLiteral("Glock|19|ABC123|PISTOL|9MM|1001");

// Whether the examiner said it was authorized within `ms`; what it wrote is kept in `log`.
bool says_authorized(QProcess* scrutor, QByteArray& log, int ms) {
    // Reading from a QProcess empties its buffer, so the text is gathered in the caller's log and
    // the search runs over all of it. A message split between two reads is still found, and a
    // later call with the same log still sees what an earlier one read.
    return wait_until(
        [&] {
            // The short wait gives QProcess the chance to take in what the examiner wrote. Its
            // result is ignored, because only the search in the log decides.
            scrutor->waitForReadyRead(20);
            log += scrutor->readAllStandardError();
            return log.contains("ATF-E2EPC authorized");
        },
        ms);
}
} // namespace

TEST_P(Programs, AStationFollowsTheStoreAndClosesOnShutdown) {
    QProcess* tavix = launch(QStringLiteral("tavix"), {QStringLiteral("counter")});
    // READY has to be seen first, since the console refuses to start an event for a station that
    // is not ready.
    ASSERT_TRUE(wait_until([&] { return status_of(station) == u"READY"; }, 10000));
    const QString ev =
        ffl_ok({QStringLiteral("event"), QStringLiteral("start"), QStringLiteral("--station"),
                station, QStringLiteral("--type"), QStringLiteral("S"), QStringLiteral("--status"),
                QStringLiteral("FFL1"), QStringLiteral("--gun"), gun});
    ASSERT_FALSE(ev.isEmpty());
    // The page in the event's record is the station's answer. FFL1 has to bring PAGE_A before the
    // store moves on to CUST, which brings PAGE_B_1; without this wait the station might never see
    // the first status.
    EXPECT_TRUE(wait_until([&] { return custpage(ev) == u"PAGE_A"; }, 3000));
    ffl_ok({QStringLiteral("event"), QStringLiteral("status"), ev, QStringLiteral("CUST")});
    EXPECT_TRUE(wait_until([&] { return custpage(ev) == u"PAGE_B_1"; }, 3000));

    // A shut-down waits for the event to end.
    ffl_ok({QStringLiteral("shutdown"), station});
    // This wait is meant to run out: the station still has its event and must be alive after the
    // full 2 seconds.
    EXPECT_FALSE(finished_within(tavix, 2000));
    ffl_ok({QStringLiteral("event"), QStringLiteral("end"), QStringLiteral("--station"), station});
    // The request is made again now that no event is open, and this time the station has to end
    // within 3 seconds.
    ffl_ok({QStringLiteral("shutdown"), station});
    ASSERT_TRUE(finished_within(tavix, 3000));
    EXPECT_EQ(tavix->exitCode(), 0);
    // A station that closes in order leaves no row behind, unlike a killed one, whose row the next
    // test still finds.
    EXPECT_TRUE(row(station).isEmpty());
}

TEST_P(Programs, AKilledStationReentersItsEventWhenRestarted) {
    QProcess* first = launch(QStringLiteral("tavix"));
    ASSERT_TRUE(wait_until([&] { return status_of(station) == u"READY"; }, 10000));
    const QString ev = ffl_ok({QStringLiteral("event"), QStringLiteral("start"),
                               QStringLiteral("--station"), station, QStringLiteral("--type"),
                               QStringLiteral("D"), QStringLiteral("--gun"), gun});
    ASSERT_TRUE(wait_until([&] { return custpage(ev) == u"PAGE_A"; }, 3000));
    kill(first);
    // The killed process must be gone before the next launch, or the new station could take it for
    // a running copy and quit.
    ASSERT_TRUE(first->waitForFinished(5000));
    // The row outlives the process and still names the event, which is what lets a new station
    // find its way back.
    EXPECT_EQ(row(station).value(QStringLiteral("event")).toInteger(), ev.toLongLong());

    // The status changes while no station runs, so PAGE_B_1 can only come from the restarted
    // station reading the event's present state. The old page was PAGE_A, so the check can't pass
    // on what the first station left.
    ffl_ok({QStringLiteral("event"), QStringLiteral("status"), ev, QStringLiteral("CUST")});
    launch(QStringLiteral("tavix"));
    EXPECT_TRUE(wait_until([&] { return custpage(ev) == u"PAGE_B_1"; }, 10000));
    // The event was never ended, so READY here stands beside an open event and does not mean that
    // the station is free.
    EXPECT_EQ(status_of(station), QStringLiteral("READY"));
}

TEST_P(Programs, ASecondStationOnTheSameComputerQuitsAtOnce) {
    QProcess* first = launch(QStringLiteral("tavix"));
    // Waiting for READY settles which copy came first, so it is surely the second that has to give
    // way.
    ASSERT_TRUE(wait_until([&] { return status_of(station) == u"READY"; }, 10000));
    QProcess* second = launch(QStringLiteral("tavix"));
    ASSERT_TRUE(second->waitForFinished(5000));
    // Giving way counts as a normal end: exit code 0, nothing on standard output, and the first
    // copy undisturbed.
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(second->readAllStandardOutput().isEmpty());
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_P(Programs, AnExaminerLaunchedAuthorizedUnlocksAtTheFirstTick) {
    QProcess* scrutor = launch(QStringLiteral("scrutor"), {QStringLiteral("authorized")});
    QByteArray log;
    // No authorize command is sent in this test, so the launch argument alone has to bring the
    // message.
    EXPECT_TRUE(says_authorized(scrutor, log, 5000));
    EXPECT_EQ(status_of(examiner), QStringLiteral("AUTHORIZED"));
    ffl_ok({QStringLiteral("shutdown"), examiner});
    EXPECT_TRUE(finished_within(scrutor, 6000));
    EXPECT_TRUE(row(examiner).isEmpty());
}

TEST_P(Programs, AnExaminerWaitsForTheStoreToAuthorizeIt) {
    QProcess* scrutor = launch(QStringLiteral("scrutor"));
    ASSERT_TRUE(wait_until([&] { return status_of(examiner) == u"EXAMINER"; }, 10000));
    QByteArray log;
    // The examiner must stay silent for the whole 2.5 seconds. The same log goes into the second
    // call, so nothing read here is lost.
    EXPECT_FALSE(says_authorized(scrutor, log, 2500));
    ffl_ok({QStringLiteral("authorize"), examiner});
    EXPECT_TRUE(says_authorized(scrutor, log, 3000));
    ffl_ok({QStringLiteral("shutdown"), examiner});
    EXPECT_TRUE(finished_within(scrutor, 6000));
    EXPECT_TRUE(row(examiner).isEmpty());
}

// A program named tavix running elsewhere on the computer (a developer's demo, as the
// single-instance rule sees it), outside the test's process namespace.
TEST_P(Programs, AStationRunningElsewhereOnTheComputerDoesNotStopTheTestsStation) {
    // Without a process namespace the station would see the outside program as another copy of
    // itself and quit, so the test could not tell anything.
    if (!e2e::ProcessNamespace::available()) {
        GTEST_SKIP() << "no process namespaces here (they need root)";
    }
    QTemporaryDir elsewhere;
    const QString demo = elsewhere.filePath(QStringLiteral("tavix"));
    // A process takes its name from the file it is started from, so a copy of sleep under this
    // name passes for a station. Its 60 seconds outlast the 10 second wait below.
    ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), demo));
    QProcess outside;
    outside.start(demo, {QStringLiteral("60")});
    ASSERT_TRUE(outside.waitForStarted(5000));
    launch(QStringLiteral("tavix"));
    EXPECT_TRUE(wait_until([&] { return status_of(station) == u"READY"; }, 10000));
    // The program is ended and waited for while its folder still exists, and before the QProcess
    // is destroyed, which would warn about a running process.
    outside.kill();
    outside.waitForFinished(5000);
}

TEST_P(Programs, AnExaminerWithAValueOfTheWrongTypeStartsWithoutTheErrorBox) {
    folder().write_file(QStringLiteral("gun.mem"), "g_first = \"Ann\"\ng_date = \"\"\n");
    QProcess* scrutor = launch(QStringLiteral("scrutor"), {QStringLiteral("authorized")});
    QByteArray log;
    EXPECT_TRUE(says_authorized(scrutor, log, 5000)) << log.toStdString();
    EXPECT_TRUE(log.contains("g_date holds text where a date belongs")) << log.toStdString();
    const auto db = folder().open();
    auto logged = db->exec(QStringLiteral("SELECT log FROM errorlog"));
    ASSERT_TRUE(logged);
    QStringList records;
    while (logged->next()) {
        records << logged->value(0).toString();
    }
    // Exactly one record is expected: the bad value is logged once, and the good line and the
    // start itself add nothing.
    ASSERT_EQ(records.size(), 1) << records.join(u'|').toStdString();
    EXPECT_TRUE(records[0].contains(QStringLiteral("gun.mem line 2"))) << records[0].toStdString();
    ffl_ok({QStringLiteral("shutdown"), examiner});
    EXPECT_TRUE(finished_within(scrutor, 6000));
}

// What logout, shut-down, a closed terminal and Ctrl+C send: each is a normal close for both
// stations, their registry rows gone, so no event is handed to a program that is no more.
TEST_P(Programs, BothStationsCloseNormallyOnTheSignalsOfLogoutAndShutdown) {
    const struct {
        const char* program;
        QString machine;
        QString ready;
    } stations[] = {{"tavix", station, QStringLiteral("READY")},
                    {"scrutor", examiner, QStringLiteral("EXAMINER")}};
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        for (const auto& s : stations) {
            SCOPED_TRACE(std::string(s.program) + " signal " + std::to_string(signal));
            QProcess* p = launch(QString::fromLatin1(s.program));
            ASSERT_TRUE(wait_until([&] { return status_of(s.machine) == s.ready; }, 10000));
            send(p, signal);
            ASSERT_TRUE(finished_within(p, 5000));
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), 0);
            EXPECT_TRUE(row(s.machine).isEmpty());
        }
    }
    // Also in the middle of an event, the customer at the form.
    QProcess* busy = launch(QStringLiteral("tavix"));
    ASSERT_TRUE(wait_until([&] { return status_of(station) == u"READY"; }, 10000));
    const QString ev =
        ffl_ok({QStringLiteral("event"), QStringLiteral("start"), QStringLiteral("--station"),
                station, QStringLiteral("--type"), QStringLiteral("S"), QStringLiteral("--status"),
                QStringLiteral("CUST"), QStringLiteral("--gun"), gun});
    ASSERT_TRUE(wait_until([&] { return custpage(ev) == u"PAGE_B_1"; }, 5000));
    send(busy, SIGTERM);
    ASSERT_TRUE(finished_within(busy, 5000));
    EXPECT_EQ(busy->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(busy->exitCode(), 0);
    EXPECT_TRUE(row(station).isEmpty());

    const e2e::Result handed =
        ffl({QStringLiteral("event"), QStringLiteral("start"), QStringLiteral("--station"), station,
             QStringLiteral("--type"), QStringLiteral("S"), QStringLiteral("--gun"), gun});
    EXPECT_NE(handed.rc, 0) << handed.out.toStdString();
}

// A settings file that is a pipe is refused at once at start, like any file that cannot be
// read (logged, then the error box); it never holds the station up.
TEST_P(Programs, AStationRefusesASettingsFileThatIsAPipeAtOnce) {
    const QString mem = folder().file(QStringLiteral("default.mem"));
    ASSERT_TRUE(QFile::remove(mem));
    ASSERT_EQ(::mkfifo(QFile::encodeName(mem).constData(), 0600), 0);
    for (const char* program : {"tavix", "scrutor"}) {
        SCOPED_TRACE(program);
        QProcess* p = launch(QString::fromLatin1(program));
        EXPECT_TRUE(wait_until(
            [&] {
                auto q = folder().open()->exec(
                    QStringLiteral("SELECT count(*) FROM errorlog WHERE log LIKE ?"),
                    {QStringLiteral("%default.mem%")});
                return q && q->next() && q->value(0).toInt() > 0;
            },
            5000))
            << "no record of the refused file";
        // The error box is open; the close a logout sends ends it too.
        send(p, SIGTERM);
        EXPECT_TRUE(finished_within(p, 5000));
        EXPECT_TRUE(row(program == std::string("tavix") ? station : examiner).isEmpty());
        folder().open()->exec(QStringLiteral("DELETE FROM errorlog"));
    }
}

TEST_P(Programs, AStationStartedFromTheMenuFindsTheRegisteredStoreOrSaysHowToNameIt) {
    // The menu starts a station in the account's home folder, which holds no store.
    QTemporaryDir home;
    const QProcessEnvironment none;
    for (const char* program : {"tavix", "scrutor"}) {
        QProcess* p = launch_from_menu(QString::fromLatin1(program), home.path(), none);
        ASSERT_TRUE(finished_within(p, 10000)) << program;
        EXPECT_EQ(p->exitCode(), 1) << program;
        const QString said = QString::fromUtf8(p->readAllStandardError());
        EXPECT_TRUE(said.contains(QStringLiteral("No store was found"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("ffl register"))) << said.toStdString();
        EXPECT_TRUE(QDir(home.path()).isEmpty()) << program << " wrote into the home folder";
    }

    const QString registered = ffl_ok({QStringLiteral("register")});
    EXPECT_TRUE(registered.contains(data_path())) << registered.toStdString();
    QProcess* tavix = launch_from_menu(QStringLiteral("tavix"), home.path(), none);
    ASSERT_TRUE(wait_until([&] { return status_of(station) == u"READY"; }, 10000));
    ffl_ok({QStringLiteral("shutdown"), station});
    ASSERT_TRUE(finished_within(tavix, 5000));
    EXPECT_TRUE(QDir(home.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, Programs, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

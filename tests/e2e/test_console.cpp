// The store console's event commands: what they write, in which order, and that bad input
// writes nothing.
#include "e2e_fixture.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using e2e::Programs;
using e2e::station;

// Runs the real ffl program against a temporary data folder that holds one READY customer station
// and one EXAMINER station. The tests give commands through ffl or ffl_ok, then read the outcome
// back through the console's own JSON listings. The database is opened directly only to seed rows
// and to count them. No station program is launched, so what the tests see is the console's work
// alone.
class Console : public Programs {
protected:
    void SetUp() override {
        Programs::SetUp();
        // A skip in the base SetUp returns only from that function. Without this check the code
        // below would use a data folder that was never created.
        if (IsSkipped()) {
            return;
        }
        store::Record r(store::table(u"tavix_machines"));
        r.set(u"machine", station);
        r.set(u"status", QStringLiteral("READY"));
        ASSERT_TRUE(folder().open()->insert(r));
        // The same record is reused for the second row: only the name and the status are replaced
        // before it is inserted again.
        r.set(u"machine", QStringLiteral("ATF-E2EPC"));
        r.set(u"status", QStringLiteral("EXAMINER"));
        ASSERT_TRUE(folder().open()->insert(r));
    }
    // Counts through a fresh connection instead of the console, so a row left behind by a refused
    // command shows up whatever the console reports.
    qint64 rows(const char* table) {
        return folder().open()->count(store::table(QString::fromLatin1(table)));
    }
};

TEST_P(Console, StartWritesTheEventAndPointsTheStationAtIt) {
    // The station is given in lower case and must still match the row E2EPC. Each --gun value is
    // split at the bars into six fields, with the serial third and the item number last. The Ruger
    // leaves its item number empty, which is accepted.
    const QString ev =
        ffl_ok({QStringLiteral("event"), QStringLiteral("start"), QStringLiteral("--station"),
                QStringLiteral("e2epc"), QStringLiteral("--type"), QStringLiteral("L"),
                QStringLiteral("--status"), QStringLiteral("CUST"), QStringLiteral("--ffl-station"),
                QStringLiteral("Front Desk"), QStringLiteral("--gun"),
                QStringLiteral("Glock|19|ABC123|PISTOL|9MM|1001"), QStringLiteral("--gun"),
                QStringLiteral("Ruger|10/22|R1|RIFLE|22LR|"), QStringLiteral("--redeemed"),
                QStringLiteral("1,2"), QStringLiteral("--private-party")});
    // The command prints nothing but the new event's number, which scripts can pass on; the first
    // event in an empty folder is 1.
    EXPECT_EQ(ev, QStringLiteral("1"));
    EXPECT_EQ(row(station).value(QStringLiteral("event")).toInteger(), 1);
    const QJsonObject shown = event(ev);
    const QJsonObject control = shown.value(QStringLiteral("control")).toObject();
    EXPECT_EQ(control.value(QStringLiteral("status")).toString(), QStringLiteral("CUST"));
    EXPECT_EQ(control.value(QStringLiteral("type")).toString(), QStringLiteral("L"));
    EXPECT_EQ(control.value(QStringLiteral("fflmach")).toString(), QStringLiteral("Front Desk"));
    const QJsonObject form = shown.value(QStringLiteral("form")).toObject();
    // The quantity is written as a word worked out from the number of --gun options: two guns give
    // TWO.
    EXPECT_EQ(form.value(QStringLiteral("e6_qty")).toString(), QStringLiteral("TWO"));
    // The one option --redeemed fills two fields, the flag and the list of lines.
    EXPECT_TRUE(form.value(QStringLiteral("e7_redm")).toBool());
    EXPECT_EQ(form.value(QStringLiteral("e7_list")).toString(), QStringLiteral("1,2"));
    EXPECT_TRUE(form.value(QStringLiteral("e8_ppt")).toBool());
    const QJsonArray guns = shown.value(QStringLiteral("guns")).toArray();
    ASSERT_EQ(guns.size(), 2);
    // Gun lines count from 1 in the order of the options, so the Ruger at index 1 has gunline 2.
    EXPECT_EQ(guns[1].toObject().value(QStringLiteral("gunline")).toInteger(), 2);
    EXPECT_EQ(guns[0].toObject().value(QStringLiteral("item")).toInteger(), 1001);
    EXPECT_EQ(guns[1].toObject().value(QStringLiteral("serial")).toString(), QStringLiteral("R1"));

    // Ending the event sets the station's event back to 0, which frees it for the next start. That
    // start gets 2, so the number of an ended event is not given out again.
    ffl_ok({QStringLiteral("event"), QStringLiteral("end"), QStringLiteral("--station"), station});
    EXPECT_EQ(row(station).value(QStringLiteral("event")).toInteger(), 0);
    EXPECT_EQ(ffl_ok({QStringLiteral("event"), QStringLiteral("start"), QStringLiteral("--station"),
                      station, QStringLiteral("--type"), QStringLiteral("S")}),
              QStringLiteral("2"));
}

TEST_P(Console, RecertifyAndEditStartEventsOnAnExistingForm) {
    // The form is stored directly, with an event of its own, because both commands look for an
    // existing form by its number and refuse an unknown one.
    store::Record f(store::table(u"tavix_forms"));
    f.set(u"event", 9);
    f.set(u"tavix_num", 57);
    f.set(u"type", QStringLiteral("S"));
    ASSERT_TRUE(folder().open()->insert(f));
    const QString recert = ffl_ok({QStringLiteral("recertify"), QStringLiteral("--station"),
                                   station, QStringLiteral("--form"), QStringLiteral("57")});
    // The form number in the control record is what ties the new event to the old form.
    QJsonObject c = event(recert).value(QStringLiteral("control")).toObject();
    EXPECT_EQ(c.value(QStringLiteral("status")).toString(), QStringLiteral("NICSCUST"));
    EXPECT_EQ(c.value(QStringLiteral("tavix_num")).toInteger(), 57);
    // Frees the station before the next command, since a station busy with an event is not given a
    // second one.
    ffl_ok({QStringLiteral("event"), QStringLiteral("end"), QStringLiteral("--station"), station});
    const QString edit = ffl_ok({QStringLiteral("edit"), QStringLiteral("--station"), station,
                                 QStringLiteral("--form"), QStringLiteral("57"),
                                 QStringLiteral("--allow"), QStringLiteral("9,10a,bsg")});
    c = event(edit).value(QStringLiteral("control")).toObject();
    EXPECT_EQ(c.value(QStringLiteral("status")).toString(), QStringLiteral("EDITCUST"));
    // Each entry of the --allow list sets the flag named edit_ plus that entry.
    EXPECT_TRUE(c.value(QStringLiteral("edit_9")).toBool());
    EXPECT_TRUE(c.value(QStringLiteral("edit_10a")).toBool());
    EXPECT_TRUE(c.value(QStringLiteral("edit_bsg")).toBool());
    // Entries count as whole names: 10a must not open 10 as well.
    EXPECT_FALSE(c.value(QStringLiteral("edit_10")).toBool());
    EXPECT_EQ(row(station).value(QStringLiteral("event")).toInteger(), edit.toLongLong());
}

TEST_P(Console, BadInputGetsOneLineAndWritesNothing) {
    const QString g = QStringLiteral("--gun");
    // The cases cover unknown stations, events and forms, the type X, FFL2 as a starting status,
    // an item number x1, an unknown option, and an examiner station given a customer's event. In
    // the case with two guns the first is valid and the second has four fields instead of six, so
    // the whole command must be checked before its first row is written.
    const std::vector<QStringList> cases = {
        {QStringLiteral("event"), QStringLiteral("start"), QStringLiteral("--station"),
         QStringLiteral("NOPE"), QStringLiteral("--type"), QStringLiteral("S")},
        {QStringLiteral("event"), QStringLiteral("start"), QStringLiteral("--station"), station,
         QStringLiteral("--type"), QStringLiteral("X")},
        {QStringLiteral("event"), QStringLiteral("start"), QStringLiteral("--station"), station,
         QStringLiteral("--type"), QStringLiteral("S"), QStringLiteral("--status"),
         QStringLiteral("FFL2")},
        {QStringLiteral("event"), QStringLiteral("start"), QStringLiteral("--station"), station,
         QStringLiteral("--type"), QStringLiteral("S"), g,
         QStringLiteral("Glock|19|SN|PISTOL|9MM|1"), g, QStringLiteral("Glock|19|SN|PISTOL")},
        {QStringLiteral("event"), QStringLiteral("start"), QStringLiteral("--station"), station,
         QStringLiteral("--type"), QStringLiteral("S"), g,
         QStringLiteral("Glock|19|SN|PISTOL|9MM|x1")},
        {QStringLiteral("event"), QStringLiteral("start"), QStringLiteral("--station"), station,
         QStringLiteral("--type"), QStringLiteral("S"), QStringLiteral("--colour"),
         QStringLiteral("red")},
        {QStringLiteral("event"), QStringLiteral("status"), QStringLiteral("99"),
         QStringLiteral("CUST")},
        {QStringLiteral("event"), QStringLiteral("show"), QStringLiteral("99")},
        {QStringLiteral("event"), QStringLiteral("end"), QStringLiteral("--station"),
         QStringLiteral("NOPE")},
        {QStringLiteral("recertify"), QStringLiteral("--station"), station,
         QStringLiteral("--form"), QStringLiteral("404")},
        {QStringLiteral("edit"), QStringLiteral("--station"), station, QStringLiteral("--form"),
         QStringLiteral("404"), QStringLiteral("--allow"), QStringLiteral("9")},
        {QStringLiteral("event"), QStringLiteral("start"), QStringLiteral("--station"),
         QStringLiteral("ATF-E2EPC"), QStringLiteral("--type"), QStringLiteral("S")},
        {QStringLiteral("authorize"), QStringLiteral("NOPE")},
        {QStringLiteral("shutdown"), QStringLiteral("NOPE")},
    };
    for (const QStringList& args : cases) {
        // A run that times out comes back with rc -1 and no text. It passes the check for a
        // nonzero code but fails the one on the error text.
        const e2e::Result r = ffl(args);
        EXPECT_NE(r.rc, 0) << args.join(u' ').toStdString();
        // Splitting an empty text still gives one empty entry, so first() and last() can be called
        // even when nothing was printed.
        const QStringList lines = r.err.trimmed().split(u'\n');
        EXPECT_TRUE(!lines.first().isEmpty() && lines.last().startsWith(u"ffl "))
            << args.join(u' ').toStdString() << ": " << r.err.toStdString();
        // Standard output is where a successful start prints its event number, so a refused
        // command must leave it empty.
        EXPECT_TRUE(r.out.isEmpty()) << args.join(u' ').toStdString();
    }
    // Counted once after all the cases, so a row written by any of them fails here.
    EXPECT_EQ(rows("tavix_control"), 0);
    EXPECT_EQ(rows("tavix_forms"), 0);
    EXPECT_EQ(rows("tavix_guns"), 0);
    // Both station rows must also keep the status that SetUp gave them.
    EXPECT_EQ(status_of(station), QStringLiteral("READY"));
    EXPECT_EQ(status_of(QStringLiteral("ATF-E2EPC")), QStringLiteral("EXAMINER"));

    // An event with a known status moves; the statuses are the control record's.
    const QString ev =
        ffl_ok({QStringLiteral("event"), QStringLiteral("start"), QStringLiteral("--station"),
                station, QStringLiteral("--type"), QStringLiteral("S")});
    // DONE is not a known status and is refused, while cust in lower case is accepted and stored
    // as CUST.
    EXPECT_NE(
        ffl({QStringLiteral("event"), QStringLiteral("status"), ev, QStringLiteral("DONE")}).rc, 0);
    EXPECT_EQ(
        ffl({QStringLiteral("event"), QStringLiteral("status"), ev, QStringLiteral("cust")}).rc, 0);
    EXPECT_EQ(event(ev)
                  .value(QStringLiteral("control"))
                  .toObject()
                  .value(QStringLiteral("status"))
                  .toString(),
              QStringLiteral("CUST"));
    // A station busy with an event takes no second one until the store ends the first.
    EXPECT_NE(ffl({QStringLiteral("event"), QStringLiteral("start"), QStringLiteral("--station"),
                   station, QStringLiteral("--type"), QStringLiteral("S")})
                  .rc,
              0);
    // The one record belongs to the accepted start; the refused one added none.
    EXPECT_EQ(rows("tavix_control"), 1);
}

// Standard output gets the PDF alone; the line saying what was written goes to standard error.
TEST_P(Console, AReportWrittenToStandardOutputIsThePdfAlone) {
    const e2e::Result r =
        ffl({QStringLiteral("forms"), QStringLiteral("report"), QStringLiteral("--age"),
             QStringLiteral("all"), QStringLiteral("--pdf"), QStringLiteral("-")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("%PDF-"))) << r.out.left(40).toStdString();
    EXPECT_TRUE(r.out.trimmed().endsWith(QStringLiteral("%%EOF")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("wrote standard output"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder().file(QStringLiteral("-"))));
}

// An output that is no regular file, and a settings, connection or backup file that is a pipe:
// each refused at once with one line naming it, and left as it was.
TEST_P(Console, FilesThatAreNoRegularFilesAreRefusedAtOnce) {
    QTemporaryDir dir;
    auto path = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    auto fifo = [](const QString& p) {
        return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0;
    };
    ASSERT_TRUE(fifo(path("pipe.pdf")));
    ASSERT_TRUE(fifo(path("pipe.tar")));
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(
            ::mknod(QFile::encodeName(path("full")).constData(), S_IFCHR | 0600, makedev(1, 7)), 0);
    }
    // The settings and connection files are swapped for pipes one at a time.
    auto swapped = [this, &fifo](const char* name) {
        const QString p = folder().file(QString::fromLatin1(name));
        QFile::rename(p, p + QStringLiteral(".kept"));
        return fifo(p);
    };
    auto restored = [this](const char* name) {
        const QString p = folder().file(QString::fromLatin1(name));
        QFile::remove(p);
        QFile::rename(p + QStringLiteral(".kept"), p);
    };
    const QString report = QStringLiteral("forms report --age all --pdf ");
    const struct {
        QString command;
        QString named;
        const char* swap; // a file of the data folder made a pipe for the command
    } cases[] = {
        {report + path("pipe.pdf"), path("pipe.pdf"), nullptr},
        {report + path("full"), path("full"), nullptr},
        {report + QStringLiteral("/proc/self/fd/1"), QStringLiteral("/proc/self/fd/1"), nullptr},
        {QStringLiteral("backup verify ") + path("pipe.tar"), path("pipe.tar"), nullptr},
        {QStringLiteral("backup verify /dev/zero"), QStringLiteral("/dev/zero"), nullptr},
        {QStringLiteral("settings get default d_statelaw"), QStringLiteral("default.mem"),
         "default.mem"},
        {QStringLiteral("settings set default d_statelaw OHIO"), QStringLiteral("default.mem"),
         "default.mem"},
        {QStringLiteral("info"), QString::fromLatin1(store::connection_file_name),
         store::connection_file_name},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        if (c.named == path("full") && !root) {
            continue;
        }
        if (c.swap != nullptr) {
            ASSERT_TRUE(swapped(c.swap));
        }
        QElapsedTimer t;
        t.start();
        const e2e::Result r = ffl(c.command.split(u' '), !c.command.startsWith(u"backup"));
        EXPECT_LT(t.elapsed(), 10000);
        EXPECT_EQ(r.rc, 1) << r.out.toStdString();
        EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.named)) << r.err.toStdString();
        if (c.swap != nullptr) {
            restored(c.swap);
        }
    }
    for (const char* p : {"pipe.pdf", "pipe.tar"}) {
        EXPECT_TRUE(QFileInfo(path(p)).exists() && !QFileInfo(path(p)).isFile()) << p;
    }
    if (root) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path("full")).constData(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}

// A long job shows its progress on a terminal, and only there: under `script` standard error is
// a terminal; in a pipe, or with --quiet, the job says nothing but its result.
TEST_P(Console, ALongReportShowsItsProgressOnATerminalOnly) {
    if (GetParam() != store::Engine::sqlite) {
        GTEST_SKIP() << "the progress is the console's own; one engine shows it";
    }
    // Some seconds of pages: the first progress line comes after half a second.
    ffl_ok({QStringLiteral("seed"), QStringLiteral("--firearms"), QStringLiteral("20000")});
    QTemporaryDir out;
    const QString program = QDir(bin()).filePath(QStringLiteral("ffl"));
    const QString pdf = QDir(out.path()).filePath(QStringLiteral("book.pdf"));
    auto under_terminal = [&](const QString& extra) {
        QProcess p;
        p.start(QStringLiteral("script"),
                {QStringLiteral("-qec"),
                 QStringLiteral("'%1' ad report --pdf '%2' --data '%3' %4")
                     .arg(program, pdf, data_path(), extra),
                 QStringLiteral("/dev/null")});
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString shown = under_terminal(QString());
    static const QRegularExpression last(
        QStringLiteral(R"(ad report: ([\d,]+) of \1 pages written \(100 %\))"));
    EXPECT_TRUE(last.match(shown).hasMatch()) << shown.toStdString();
    EXPECT_FALSE(
        under_terminal(QStringLiteral("--quiet")).contains(QStringLiteral("pages written")));
    const e2e::Result piped =
        ffl({QStringLiteral("ad"), QStringLiteral("report"), QStringLiteral("--pdf"), pdf});
    EXPECT_EQ(piped.rc, 0);
    EXPECT_TRUE(piped.err.isEmpty()) << piped.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, Console, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

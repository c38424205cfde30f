// The store console's event commands: what they write, in which order, and that bad input
// writes nothing.
#include "e2e_fixture.h"

#include <QTemporaryDir>

using e2e::Programs;
using e2e::station;

class Console : public Programs {
protected:
    void SetUp() override {
        Programs::SetUp();
        if (IsSkipped()) {
            return;
        }
        store::Record r(store::table(u"tavix_machines"));
        r.set(u"machine", station);
        r.set(u"status", QStringLiteral("READY"));
        ASSERT_TRUE(folder().open()->insert(r));
        r.set(u"machine", QStringLiteral("ATF-E2EPC"));
        r.set(u"status", QStringLiteral("EXAMINER"));
        ASSERT_TRUE(folder().open()->insert(r));
    }
    qint64 rows(const char* table) {
        return folder().open()->count(store::table(QString::fromLatin1(table)));
    }
};

TEST_P(Console, StartWritesTheEventAndPointsTheStationAtIt) {
    const QString ev =
        ffl_ok({QStringLiteral("event"), QStringLiteral("start"), QStringLiteral("--station"),
                QStringLiteral("e2epc"), QStringLiteral("--type"), QStringLiteral("L"),
                QStringLiteral("--status"), QStringLiteral("CUST"), QStringLiteral("--ffl-station"),
                QStringLiteral("Front Desk"), QStringLiteral("--gun"),
                QStringLiteral("Glock|19|ABC123|PISTOL|9MM|1001"), QStringLiteral("--gun"),
                QStringLiteral("Ruger|10/22|R1|RIFLE|22LR|"), QStringLiteral("--redeemed"),
                QStringLiteral("1,2"), QStringLiteral("--private-party")});
    EXPECT_EQ(ev, QStringLiteral("1"));
    EXPECT_EQ(row(station).value(QStringLiteral("event")).toInteger(), 1);
    const QJsonObject shown = event(ev);
    const QJsonObject control = shown.value(QStringLiteral("control")).toObject();
    EXPECT_EQ(control.value(QStringLiteral("status")).toString(), QStringLiteral("CUST"));
    EXPECT_EQ(control.value(QStringLiteral("type")).toString(), QStringLiteral("L"));
    EXPECT_EQ(control.value(QStringLiteral("fflmach")).toString(), QStringLiteral("Front Desk"));
    const QJsonObject form = shown.value(QStringLiteral("form")).toObject();
    EXPECT_EQ(form.value(QStringLiteral("e6_qty")).toString(), QStringLiteral("TWO"));
    EXPECT_TRUE(form.value(QStringLiteral("e7_redm")).toBool());
    EXPECT_EQ(form.value(QStringLiteral("e7_list")).toString(), QStringLiteral("1,2"));
    EXPECT_TRUE(form.value(QStringLiteral("e8_ppt")).toBool());
    const QJsonArray guns = shown.value(QStringLiteral("guns")).toArray();
    ASSERT_EQ(guns.size(), 2);
    EXPECT_EQ(guns[1].toObject().value(QStringLiteral("gunline")).toInteger(), 2);
    EXPECT_EQ(guns[0].toObject().value(QStringLiteral("item")).toInteger(), 1001);
    EXPECT_EQ(guns[1].toObject().value(QStringLiteral("serial")).toString(), QStringLiteral("R1"));

    ffl_ok({QStringLiteral("event"), QStringLiteral("end"), QStringLiteral("--station"), station});
    EXPECT_EQ(row(station).value(QStringLiteral("event")).toInteger(), 0);
    EXPECT_EQ(ffl_ok({QStringLiteral("event"), QStringLiteral("start"), QStringLiteral("--station"),
                      station, QStringLiteral("--type"), QStringLiteral("S")}),
              QStringLiteral("2"));
}

TEST_P(Console, RecertifyAndEditStartEventsOnAnExistingForm) {
    store::Record f(store::table(u"tavix_forms"));
    f.set(u"event", 9);
    f.set(u"tavix_num", 57);
    f.set(u"type", QStringLiteral("S"));
    ASSERT_TRUE(folder().open()->insert(f));
    const QString recert = ffl_ok({QStringLiteral("recertify"), QStringLiteral("--station"),
                                   station, QStringLiteral("--form"), QStringLiteral("57")});
    QJsonObject c = event(recert).value(QStringLiteral("control")).toObject();
    EXPECT_EQ(c.value(QStringLiteral("status")).toString(), QStringLiteral("NICSCUST"));
    EXPECT_EQ(c.value(QStringLiteral("tavix_num")).toInteger(), 57);
    ffl_ok({QStringLiteral("event"), QStringLiteral("end"), QStringLiteral("--station"), station});
    const QString edit = ffl_ok({QStringLiteral("edit"), QStringLiteral("--station"), station,
                                 QStringLiteral("--form"), QStringLiteral("57"),
                                 QStringLiteral("--allow"), QStringLiteral("9,10a,bsg")});
    c = event(edit).value(QStringLiteral("control")).toObject();
    EXPECT_EQ(c.value(QStringLiteral("status")).toString(), QStringLiteral("EDITCUST"));
    EXPECT_TRUE(c.value(QStringLiteral("edit_9")).toBool());
    EXPECT_TRUE(c.value(QStringLiteral("edit_10a")).toBool());
    EXPECT_TRUE(c.value(QStringLiteral("edit_bsg")).toBool());
    EXPECT_FALSE(c.value(QStringLiteral("edit_10")).toBool());
    EXPECT_EQ(row(station).value(QStringLiteral("event")).toInteger(), edit.toLongLong());
}

TEST_P(Console, BadInputGetsOneLineAndWritesNothing) {
    const QString g = QStringLiteral("--gun");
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
        const e2e::Result r = ffl(args);
        EXPECT_NE(r.rc, 0) << args.join(u' ').toStdString();
        const QStringList lines = r.err.trimmed().split(u'\n');
        EXPECT_TRUE(!lines.first().isEmpty() && lines.last().startsWith(u"ffl "))
            << args.join(u' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(u' ').toStdString();
    }
    EXPECT_EQ(rows("tavix_control"), 0);
    EXPECT_EQ(rows("tavix_forms"), 0);
    EXPECT_EQ(rows("tavix_guns"), 0);
    EXPECT_EQ(status_of(station), QStringLiteral("READY"));
    EXPECT_EQ(status_of(QStringLiteral("ATF-E2EPC")), QStringLiteral("EXAMINER"));

    // An event with a known status moves; the statuses are the control record's.
    const QString ev =
        ffl_ok({QStringLiteral("event"), QStringLiteral("start"), QStringLiteral("--station"),
                station, QStringLiteral("--type"), QStringLiteral("S")});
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
    EXPECT_EQ(rows("tavix_control"), 1);
}

// A long job shows its progress on a terminal, and only there: under `script` standard error is
// a terminal; in a pipe, or with --quiet, the job says nothing but its result.
TEST_P(Console, ALongExportShowsItsProgressOnATerminalOnly) {
    ffl_ok({QStringLiteral("seed"), QStringLiteral("--firearms"), QStringLiteral("150000")});
    QTemporaryDir out;
    const QString program = QDir(bin()).filePath(QStringLiteral("ffl"));
    auto under_terminal = [&](const QString& extra) {
        QProcess p;
        p.start(QStringLiteral("script"),
                {QStringLiteral("-qec"),
                 QStringLiteral("'%1' ad export --out '%2' --data '%3' %4")
                     .arg(program, out.path(), data_path(), extra),
                 QStringLiteral("/dev/null")});
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString shown = under_terminal(QString());
    EXPECT_TRUE(
        shown.contains(QStringLiteral("ad export: 150,000 of 150,000 firearms written (100 %)")))
        << shown.toStdString();
    EXPECT_FALSE(
        under_terminal(QStringLiteral("--quiet")).contains(QStringLiteral("firearms written")));
    const e2e::Result piped =
        ffl({QStringLiteral("ad"), QStringLiteral("export"), QStringLiteral("--out"), out.path()});
    EXPECT_EQ(piped.rc, 0);
    EXPECT_TRUE(piped.err.isEmpty()) << piped.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, Console, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

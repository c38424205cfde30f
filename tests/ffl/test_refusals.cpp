// What the console refuses: control characters, numbers a field cannot hold, unbounded counts,
// a server address without its port, and database failures. Each refusal is one printable line
// naming the field, a non-zero exit, and nothing written.
#include "coordination/registry.h"
#include "ffl/settings_files.h"
#include "runtime/settings.h"
#include "tests/ffl/console.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

using testing_support::DataFolder;

namespace {

// Reads up to the first null character, so a string that is to contain one needs it added
// separately, as the garbage list does with QChar(0).
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// An error a terminal shows as it is: one line, no control character in it.
void expect_one_printable_line(const ffl_testing::Result& r, const char* names) {
    EXPECT_NE(r.rc, 0);
    // Exactly one newline, and at the end of the text: together with the next check this rules out
    // a message that spills over or stops short.
    EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith(u'\n'));
    // The final newline is itself a control character, so it is cut off before the scan. Empty
    // text is handled separately because chopped may not remove more characters than there are.
    for (const QChar c : r.err.chopped(r.err.isEmpty() ? 0 : 1)) {
        EXPECT_NE(c.category(), QChar::Other_Control) << r.err.toStdString();
    }
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(names))) << r.err.toStdString();
    // A refused command may not print a partial result to standard output, where a script could
    // take it for an answer.
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
}

// Each test gets a fresh folder with default settings and one ready station. The commands run
// through ffl(), and the tests then compare files and row counts with the state before.
class FflRefusals : public ::testing::TestWithParam<store::Engine> {
protected:
    FflRefusals() : folder(GetParam()) {}

    void SetUp() override {
        QString error;
        ASSERT_TRUE(ffl::write_default_settings(folder.path(), &error)) << error.toStdString();
        // The event commands name COUNTER1. With the station registered, a refusal has to come
        // from the value under test and not from an unknown station.
        ASSERT_TRUE(coordination::Registry(folder.db())
                        .register_station(s("COUNTER1"), coordination::status_ready));
    }
    // Takes the list by value and appends the folder, so the test cases can leave --data out.
    ffl_testing::Result ffl(QStringList args) {
        return ffl_testing::run(args << s("--data") << folder.path());
    }
    QByteArray file(const char* name) const {
        QFile f(folder.file(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    qint64 rows(const char* table) {
        return folder.db().count(store::table(QString::fromLatin1(table)));
    }

    DataFolder folder;
};

TEST_P(FflRefusals, ControlCharactersAreNeverStored) {
    const QByteArray default_mem = file("default.mem");
    // Covers an escape sequence, the bell, a null, a newline, a tab and U+0085. The last lies
    // outside ASCII, so a check that looked just below 0x20 would miss it.
    const QString garbage[] = {s("TEX\x1b[2JAS"), s("BEL\a"),    s("NUL") + QChar(0),
                               s("TWO\nLINES"),   s("TAB\tBED"), s("NEL") + QChar(0x85)};
    for (const QString& g : garbage) {
        SCOPED_TRACE(g.toStdString());
        expect_one_printable_line(ffl({s("settings"), s("set"), s("default"), s("d_statelaw"), g}),
                                  "d_statelaw");
        // The value sits in the third part of the --gun text, between model and type, and the
        // error must name that part and the line it came from.
        expect_one_printable_line(
            ffl({s("event"), s("start"), s("--station"), s("COUNTER1"), s("--type"), s("S"),
                 s("--gun"), s("Ruger|LCP|") + g + s("|Pistol|380|12")}),
            "gun line 1: serial");
        expect_one_printable_line(ffl({s("event"), s("start"), s("--station"), s("COUNTER1"),
                                       s("--type"), s("S"), s("--ffl-station"), g}),
                                  "--ffl-station");
    }
    // After 18 refusals, six values through three commands, the settings file is unchanged byte
    // for byte and no event or gun row exists.
    EXPECT_EQ(file("default.mem"), default_mem);
    EXPECT_EQ(rows("tavix_control"), 0);
    EXPECT_EQ(rows("tavix_guns"), 0);
    // An echoed value keeps its control characters visible, not acted on.
    const ffl_testing::Result r =
        ffl({s("settings"), s("set"), s("gun"), s("g_ad_type"), s("\x1b")});
    expect_one_printable_line(r, "\\x1b");
}

TEST_P(FflRefusals, NumbersOutsideWhatTheFieldHolds) {
    const QByteArray gun_mem = file("gun.mem");
    // The first number does not fit in 64 bits, so it must be turned down and not wrapped into
    // range. Signs, fractions, exponents, trailing letters and a lone space are refused as well. A
    // repeated --firearms is an error of its own, so neither value silently wins.
    const struct {
        QStringList args;
        const char* names;
    } cases[] = {
        {{s("settings"), s("set"), s("gun"), s("g_ad_type"), s("1180591620717411303424")},
         "g_ad_type must be a whole number from 0 to 9"},
        {{s("settings"), s("set"), s("gun"), s("g_ad_type"), s("-3.5")}, "g_ad_type"},
        {{s("settings"), s("set"), s("gun"), s("g_ad_type"), s("2.5")}, "g_ad_type"},
        {{s("settings"), s("set"), s("gun"), s("g_3310_copies"), s("100")}, "g_3310_copies"},
        {{s("settings"), s("set"), s("gun"), s("g_ad_warn_mode"), s("1e3")}, "g_ad_warn_mode"},
        {{s("seed"), s("--firearms"), s("1000000000000")}, "--firearms must be a whole number"},
        {{s("seed"), s("--firearms"), s("0")}, "--firearms"},
        {{s("seed"), s("--firearms"), s("12x")}, "--firearms"},
        {{s("seed"), s("--firearms"), s("10"), s("--firearms"), s("1000000000000")},
         "--firearms is given twice"},
        {{s("seed"), s("--firearms"), s(" ")}, "--firearms must be a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QElapsedTimer timer;
        timer.start();
        expect_one_printable_line(ffl(c.args), c.names);
        // The limit is in milliseconds. It shows that a huge count is turned down before any
        // seeding starts, and not after running for a while.
        EXPECT_LT(timer.elapsed(), 5000);
    }
    EXPECT_EQ(file("gun.mem"), gun_mem);
    EXPECT_EQ(rows("invt"), 0);
}

TEST_P(FflRefusals, ADatabaseFailureIsOneLineAndANonZeroExit) {
    // Removing a table is a simple way to make a real database error occur in the middle of
    // otherwise valid commands.
    ASSERT_TRUE(folder.db().exec(s("DROP TABLE tavix_guns")));
    const struct {
        QStringList args;
        const char* names;
    } cases[] = {
        {{s("info")}, "ffl info: database error"},
        {{s("event"), s("start"), s("--station"), s("COUNTER1"), s("--type"), s("S"), s("--gun"),
          s("Ruger|LCP|X1|Pistol|380|12")},
         "ffl event start: the event could not be written (database error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ffl_testing::Result r = ffl(c.args);
        EXPECT_NE(r.rc, 0);
        EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.names))) << r.err.toStdString();
    }
    // The event has a control row as well as a gun. With the gun's table gone, no control row may
    // remain, so a failed event leaves no half behind.
    EXPECT_EQ(rows("tavix_control"), 0);
    // Dropped only now, so that the cases above fail because of tavix_guns alone.
    ASSERT_TRUE(folder.db().exec(s("DROP TABLE tavix_machines")));
    const ffl_testing::Result r = ffl({s("stations")});
    EXPECT_NE(r.rc, 0);
    EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(s("ffl stations: database error"))) << r.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, FflRefusals, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName{});

TEST(FflServerAddress, APortIsNeverAssumed) {
    QTemporaryDir tmp;
    const ffl_testing::Result r =
        ffl_testing::run({s("init"), s("--data"), tmp.filePath(s("new")), s("--postgres"),
                          s("db.local/store?user=clerk")});
    expect_one_printable_line(r, "--postgres needs the server's port");
    // The address is checked before the folder is made, so the refusal leaves no directory behind.
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(s("new"))));

    // Nor in the folder's connection file, where a port of the wrong type was taken for 5432.
    const QDir dir(tmp.path());
    // No port line, a port given as text, port 0, and a fractional number. Each is put into the
    // same file, which is truncated in between, and each must give an error about the port.
    for (const QByteArray& port : {QByteArray(), QByteArray("port = \"5433\"\n"),
                                   QByteArray("port = 0\n"), QByteArray("port = 5433.0\n")}) {
        QFile conn(dir.filePath(QString::fromLatin1(store::connection_file_name)));
        ASSERT_TRUE(conn.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conn.write("host = \"db.local\"\ndbname = \"store\"\n" + port);
        conn.close();
        QString error;
        EXPECT_FALSE(store::connection_settings(tmp.path(), &error)) << port.toStdString();
        EXPECT_TRUE(error.contains(s("port must be"))) << error.toStdString();
    }
}

} // namespace

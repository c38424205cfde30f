#include "runtime/startup.h"

#include "runtime/error_handler.h"
#include "tests/support/data_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The result is an absolute, tidied path: the trailing slash goes, /srv/store/../shop becomes
// /srv/shop, and a relative folder is joined to the working folder. Other arguments such as
// TRAINING may stand before the option.
TEST(DataFolder, ComesFromTheDataOptionElseTheWorkingFolder) {
    const QString cwd = QDir::currentPath();
    const QString prog = QStringLiteral("tavix");
    struct Case {
        QStringList args;
        // Empty where the option is given without a folder. That differs from leaving the option
        // out, which means the working folder.
        QString folder;
    };
    const Case cases[] = {
        {{prog}, cwd},
        {{prog, QStringLiteral("--data"), QStringLiteral("/srv/store/")},
         QStringLiteral("/srv/store")},
        {{prog, QStringLiteral("--data=/srv/store/../shop")}, QStringLiteral("/srv/shop")},
        {{prog, QStringLiteral("--data"), QStringLiteral("shop")}, cwd + QStringLiteral("/shop")},
        {{prog, QStringLiteral("TRAINING"), QStringLiteral("--data"), QStringLiteral("/a")},
         QStringLiteral("/a")},
        {{prog, QStringLiteral("--data")}, QString()},
        {{prog, QStringLiteral("--data=")}, QString()},
        {{QStringLiteral("--data")}, cwd}, // the program's own name is never an option
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runtime::data_folder_from_args(c.args), c.folder)
            << c.args.join(u' ').toStdString();
    }
}

class StartUpFolder : public ::testing::Test {
protected:
    // An empty database file is enough for the start-up to take the folder for a store.
    void SetUp() override {
        QFile db(QDir(dir.path()).filePath(QStringLiteral("store.db")));
        ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    }
    QStringList args() const {
        return {QStringLiteral("scrutor"), QStringLiteral("--data"), dir.path()};
    }
    QTemporaryDir dir;
};

// Tries the name absent, then as a folder, then as a file. The folder has to be removed first
// because a file cannot be created under a name in use. The file stays empty: its presence is what
// counts.
TEST_F(StartUpFolder, DeveloperMarkerIsAFileInTheDataFolder) {
    EXPECT_FALSE(runtime::developer_marker_present(dir.path()));
    QDir(dir.path()).mkdir(QStringLiteral("qelnhere.txt")); // a folder of that name is no marker
    EXPECT_FALSE(runtime::developer_marker_present(dir.path()));
    QDir(dir.path()).rmdir(QStringLiteral("qelnhere.txt"));
    QFile f(QDir(dir.path()).filePath(QStringLiteral("qelnhere.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(runtime::developer_marker_present(dir.path()));
}

TEST_F(StartUpFolder, ReadsThemeAndSettingsAndCollectsTheFailures) {
    // A name no process has, so that the check finds this station alone.
    const QString alone = QStringLiteral("no_station_%1").arg(QCoreApplication::applicationPid());
    const runtime::StartUp s = runtime::common_start_up(args(), runtime::Program::scrutor, alone);
    EXPECT_FALSE(s.already_running);
    EXPECT_EQ(s.data_dir, QDir::cleanPath(dir.path()));
    EXPECT_FALSE(s.developer_machine);
    EXPECT_EQ(s.settings.mtheme_choice, QStringLiteral("Office Aqua"));
    EXPECT_TRUE(QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("theme.mem"))));
    // Three and not four, because a missing theme.mem is written with the default choice instead
    // of being reported.
    EXPECT_EQ(s.errors.size(), 3u); // default.mem, company.mem, gun.mem are missing
}

// The running test program already counts as one process of this name, so a single copy of sleep
// brings the count to two, which is what makes a station "already running".
TEST_F(StartUpFolder, SecondStationEndsBeforeReadingAnything) {
    // This test program is one station; a copy of sleep under its name is the second.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Kept apart from the data folder, which must stay empty for the checks at the end.
    QTemporaryDir bin;
    const QString copy = QDir(bin.path()).filePath(self);
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), copy));
    QProcess other;
    other.start(copy, {QStringLiteral("60")});
    ASSERT_TRUE(other.waitForStarted(5000));
    const runtime::StartUp s = runtime::common_start_up(args(), runtime::Program::tavix, self);
    other.kill();
    other.waitForFinished(5000);
    EXPECT_TRUE(s.already_running);
    // The data folder has no default.mem, so reading the settings would have left an error here.
    // The absent theme.mem below shows in the same way that the theme was not loaded either.
    EXPECT_TRUE(s.errors.empty());
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("theme.mem"))));
}

// The one error is about the option itself. Had the settings been looked for, Scrutor's three
// missing files would have been counted as well.
TEST_F(StartUpFolder, DataOptionWithoutAFolderIsReported) {
    const QString alone = QStringLiteral("no_station_%1").arg(QCoreApplication::applicationPid());
    const runtime::StartUp s = runtime::common_start_up(
        {QStringLiteral("scrutor"), QStringLiteral("--data")}, runtime::Program::scrutor, alone);
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_TRUE(s.data_dir.isEmpty());
}

} // namespace

namespace {
// Answers the error box from a script and can mend the data folder before answering.
struct ScriptedBox : runtime::ErrorBox {
    // Runs before_answer ahead of returning, because the files have to be mended by the time the
    // handler acts on Retry. Each call uses up one choice, and front() needs one to be there, so a
    // test must script an answer for each box it expects.
    runtime::ErrorChoice show_error(int code, const QString& text) override {
        shown.push_back({code, text});
        if (before_answer) {
            before_answer();
        }
        const runtime::ErrorChoice c = choices.front();
        choices.erase(choices.begin());
        return c;
    }
    std::vector<std::pair<int, QString>> shown;
    std::vector<runtime::ErrorChoice> choices;
    // Optional: left empty, the box answers without touching any file.
    std::function<void()> before_answer;
};
} // namespace

// Runs the same damaged file twice, answered once with Retry and once with Ignore. Either way the
// box appears once and the error list ends empty; only the resulting settings differ.
TEST_F(StartUpFolder, UnreadableSettingsGoThroughTheErrorBoxAndRetryReadsThemAgain) {
    const QString alone = QStringLiteral("no_station_%1").arg(QCoreApplication::applicationPid());
    const QString default_mem = QDir(dir.path()).filePath(QStringLiteral("default.mem"));
    auto write = [&](const QByteArray& text) {
        QFile f(default_mem);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    for (const runtime::ErrorChoice second :
         {runtime::ErrorChoice::retry, runtime::ErrorChoice::ignore}) {
        // Written anew in each pass, since the Retry pass leaves a mended file behind. The damage
        // is on the second line, so TEXAS above it must not turn up in either result.
        write("d_statelaw = \"TEXAS\"\nd_reports = [broken\n");
        runtime::StartUp s = runtime::common_start_up(args(), runtime::Program::tavix, alone);
        ASSERT_EQ(s.errors.size(), 1u); // Tavix reads default.mem alone
        ScriptedBox box;
        box.choices = {second};
        if (second == runtime::ErrorChoice::retry) {
            box.before_answer = [&] { write("d_statelaw = \"OHIO\"\n"); };
        }
        runtime::ErrorHandlerSettings hs;
        hs.data_dir = dir.path();
        // A plain pointer to a local object, so the hook has to be taken out before this pass of
        // the loop ends.
        hs.box = &box;
        // Stands in for ending the process: neither answer may lead there, and if one did the test
        // would fail instead of vanishing.
        hs.end_program = [] { ADD_FAILURE() << "the program was ended"; };
        runtime::install_error_hook(std::make_shared<runtime::ErrorHandler>(hs));
        runtime::report_settings_errors(s, runtime::Program::tavix);
        runtime::install_error_hook({});
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_TRUE(box.shown[0].second.contains(QStringLiteral("default.mem")));
        EXPECT_TRUE(s.errors.empty());
        // Retry read the mended file; Ignore kept the defaults of the damaged one.
        EXPECT_EQ(s.settings.defaults.d_statelaw,
                  second == runtime::ErrorChoice::retry ? QStringLiteral("OHIO") : QString());
    }
}

// Follows two kinds of error through one report: a damaged file, which asks the user, and a value
// of the wrong type, which only leaves a log record and a line on stderr.
TEST(StartUpWrongType, AValueOfTheWrongTypeIsLoggedOnceWithoutABox) {
    // Unlike the fixture's bare folder, this one comes with a store database, which the error
    // handler needs for its log.
    testing_support::DataFolder folder(store::Engine::sqlite);
    const QString alone = QStringLiteral("no_station_%1").arg(QCoreApplication::applicationPid());
    const QDir dir(folder.path());
    auto write = [&](const char* name, const QByteArray& text) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    write("default.mem", "d_statelaw = \"TEXAS\"\nd_reports = [broken\n");
    write("company.mem", "c_company = \"Acme\"\n");
    write("gun.mem", "g_first = \"Ann\"\ng_date = \"\"\n");
    runtime::StartUp s = runtime::common_start_up(
        {QStringLiteral("scrutor"), QStringLiteral("--data"), folder.path()},
        runtime::Program::scrutor, alone);
    // One for the damaged default.mem and one for g_date in gun.mem, where an empty text stands in
    // place of a date.
    ASSERT_EQ(s.errors.size(), 2u);
    // The damaged default.mem still asks; Retry reads everything again, gun.mem's value too.
    ScriptedBox box;
    // One answer is enough because one box is expected; the wrong type must not open a second.
    box.choices = {runtime::ErrorChoice::retry};
    box.before_answer = [&] { write("default.mem", "d_statelaw = \"OHIO\"\n"); };
    runtime::ErrorHandlerSettings hs;
    hs.data_dir = folder.path();
    hs.box = &box;
    hs.open_log = [&] { return folder.open(); };
    hs.end_program = [] { ADD_FAILURE() << "the program was ended"; };
    runtime::install_error_hook(std::make_shared<runtime::ErrorHandler>(hs));
    ::testing::internal::CaptureStderr();
    runtime::report_settings_errors(s, runtime::Program::scrutor);
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The handler holds references to box and folder, so it is released while both still exist.
    runtime::install_error_hook({});

    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_TRUE(box.shown[0].second.contains(QStringLiteral("default.mem")));
    EXPECT_TRUE(s.errors.empty());
    EXPECT_EQ(s.settings.defaults.d_statelaw, QStringLiteral("OHIO"));
    EXPECT_EQ(s.settings.gun.g_first, QStringLiteral("Ann"));
    EXPECT_FALSE(s.settings.gun.g_date.isValid());
    const QString wrong = QStringLiteral("g_date holds text where a date belongs");
    EXPECT_TRUE(QString::fromStdString(said).contains(wrong)) << said;
    auto log = folder.db().exec(QStringLiteral("SELECT log FROM errorlog"));
    ASSERT_TRUE(log);
    QStringList records;
    while (log->next()) {
        records << log->value(0).toString();
    }
    // One record for each problem. gun.mem is read at start-up and again on Retry, so its wrong
    // value is met twice but must be logged once.
    ASSERT_EQ(records.size(), 2) << records.join(u'|').toStdString();
    EXPECT_EQ(records.filter(wrong).size(), 1);
    // Both records name the same source, whether or not a box was shown.
    EXPECT_EQ(records.filter(QStringLiteral("Program: startup.cpp")).size(), 2);
    EXPECT_EQ(records.filter(QStringLiteral("default.mem")).size(), 1);
}

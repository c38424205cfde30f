// Where a station started without --data finds its store: the account's stations.conf, then the
// computer's, then the working folder; and what it reads of a stations.conf that is no such file.
#include "runtime/startup.h"
#include "runtime/station_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Configuration folders and a working folder of the test's own, given back when it ends.
class StationFolder : public ::testing::Test {
protected:
    void SetUp() override {
        saved_home_ = qgetenv("XDG_CONFIG_HOME");
        saved_dirs_ = qgetenv("XDG_CONFIG_DIRS");
        saved_cwd_ = QDir::currentPath();
        qputenv("XDG_CONFIG_HOME", path("home").toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", path("system").toLocal8Bit());
        QDir().mkpath(path("cwd"));
        QDir::setCurrent(path("cwd"));
    }
    void TearDown() override {
        QDir::setCurrent(saved_cwd_);
        qputenv("XDG_CONFIG_HOME", saved_home_);
        qputenv("XDG_CONFIG_DIRS", saved_dirs_);
    }
    QString path(const QString& relative) const { return QDir(dir_.path()).filePath(relative); }
    QString store(const QString& relative) const {
        QDir().mkpath(path(relative));
        QFile db(QDir(path(relative)).filePath(QStringLiteral("store.db")));
        EXPECT_TRUE(db.open(QIODevice::WriteOnly));
        return QDir::cleanPath(path(relative));
    }
    QString user_conf() const { return path("home/firearms-transaction-record/stations.conf"); }
    QString system_conf() const { return path("system/firearms-transaction-record/stations.conf"); }
    static void write(const QString& file, const QByteArray& text) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    static QStringList no_args() { return {QStringLiteral("tavix")}; }

    QTemporaryDir dir_;
    QByteArray saved_home_, saved_dirs_;
    QString saved_cwd_;
};

TEST_F(StationFolder, TheDataOptionThenTheAccountThenTheComputerThenTheWorkingFolder) {
    const QString a = store("a"), b = store("b"), c = store("cwd");
    EXPECT_EQ(runtime::locate_station_folder(no_args()).dir, c);
    EXPECT_EQ(runtime::locate_station_folder(no_args()).source, u"the working folder");

    QString error;
    ASSERT_TRUE(runtime::write_stations_conf(system_conf(), b, &error)) << error.toStdString();
    EXPECT_EQ(runtime::locate_station_folder(no_args()).dir, b);
    ASSERT_TRUE(runtime::write_stations_conf(user_conf(), a, &error)) << error.toStdString();
    const runtime::StationFolder found = runtime::locate_station_folder(no_args());
    EXPECT_EQ(found.dir, a);
    EXPECT_EQ(found.source, user_conf());
    EXPECT_EQ(
        runtime::locate_station_folder({QStringLiteral("tavix"), QStringLiteral("--data"), b}).dir,
        b);
}

TEST_F(StationFolder, AStationsConfThatIsNoSuchFileIsReportedByName) {
    store("cwd"); // never taken instead of a stations.conf that is there but wrong
    const QString elsewhere = store("elsewhere");
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* says;
    };
    const Case cases[] = {
        {"not TOML", [&] { write(user_conf(), "data = [broken\n"); }, ""},
        {"no data line", [&] { write(user_conf(), "folder = \"/x\"\n"); }, "no line data"},
        {"a folder without a store",
         [&] { write(user_conf(), "data = \"" + path("empty").toUtf8() + "\"\n"); },
         "holds no store"},
        {"larger than a settings file",
         [&] { write(user_conf(), "data = \"/x\"\n" + QByteArray(70 * 1024, '#')); },
         "not a settings file"},
        {"a FIFO",
         [&] {
             QDir().mkpath(QFileInfo(user_conf()).absolutePath());
             ASSERT_EQ(::mkfifo(QFile::encodeName(user_conf()).constData(), 0600), 0);
         },
         "not a settings file"},
        {"a link to a device",
         [&] {
             QDir().mkpath(QFileInfo(user_conf()).absolutePath());
             ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), user_conf()));
         },
         "not a settings file"},
    };
    for (const Case& c : cases) {
        QFile::remove(user_conf());
        c.make();
        // A good computer-wide file is not taken when the account's own one is wrong.
        QString error;
        ASSERT_TRUE(runtime::write_stations_conf(system_conf(), elsewhere, &error));
        const runtime::StationFolder found = runtime::locate_station_folder(no_args());
        EXPECT_TRUE(found.dir.isEmpty()) << c.name;
        EXPECT_TRUE(found.error.contains(user_conf()))
            << c.name << ": " << found.error.toStdString();
        EXPECT_TRUE(found.error.contains(QString::fromLatin1(c.says))) << c.name;
    }
}

TEST_F(StationFolder, AFolderNamedInTheFileMayHoldAnyCharacterButAControlOne) {
    const QString odd = store(QStringLiteral("a \"quoted\" back\\slash"));
    QString error;
    ASSERT_TRUE(runtime::write_stations_conf(user_conf(), odd, &error)) << error.toStdString();
    EXPECT_EQ(runtime::locate_station_folder(no_args()).dir, odd);
    EXPECT_FALSE(runtime::write_stations_conf(user_conf(), path("line\nbreak"), &error));
    EXPECT_EQ(runtime::locate_station_folder(no_args()).dir, odd); // the old file stands
}

TEST_F(StationFolder, WithoutAStoreTheStartUpReadsAndWritesNothing) {
    const QString alone = QStringLiteral("no_station_%1").arg(QCoreApplication::applicationPid());
    for (const QStringList& args :
         {no_args(), QStringList{QStringLiteral("tavix"), QStringLiteral("--data"), path("cwd")}}) {
        const runtime::StartUp s = runtime::common_start_up(args, runtime::Program::tavix, alone);
        EXPECT_TRUE(s.data_dir.isEmpty());
        EXPECT_TRUE(s.no_store.contains(QStringLiteral("No store was found")));
        EXPECT_TRUE(s.no_store.contains(QStringLiteral("ffl register")));
        EXPECT_TRUE(s.errors.empty());
        EXPECT_TRUE(QDir(path("cwd")).isEmpty()) << "the theme file was written outside a store";
    }
}

} // namespace

// Test main, built once for each kind of test program with TEST_APPLICATION naming its
// application: QCoreApplication for the logic, QGuiApplication for the console (it paints PDF
// files), QApplication for the screens (offscreen unless told otherwise).
#define TEST_STRINGIFY(name) #name
#define TEST_HEADER(name) TEST_STRINGIFY(name)
#include TEST_HEADER(TEST_APPLICATION)
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <utility>

int main(int argc, char** argv) {
    // Every test sees the same platform, locale, time zone and program folder, however it is run.
    for (const auto& [name, value] : {std::pair{"LANG", "C.UTF-8"}, std::pair{"LC_ALL", "C.UTF-8"},
                                      std::pair{"TZ", "America/Chicago"}}) {
        qputenv(name, value);
    }
    // Kept when set, so one can watch a test on a real display or use other programs.
    for (const auto& [name, value] : {std::pair{"QT_QPA_PLATFORM", "offscreen"},
                                      std::pair{"TEST_BIN_DIR", TEST_BIN_DIR_DEFAULT}}) {
        if (qEnvironmentVariableIsEmpty(name)) {
            qputenv(name, value);
        }
    }
    tzset();
    // The account's and the computer's configuration stay out of reach: no test writes Qt's own
    // settings file (QtProject.conf) into the account, and no stations.conf of a store installed
    // on this computer leads a station to that store. The programs the tests start inherit it.
    const QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QDir(config.path()).filePath(QStringLiteral("home")).toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS",
            QDir(config.path()).filePath(QStringLiteral("system")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString dir = QDir::tempPath() + QStringLiteral("/xdg-runtime-tests");
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
    }
    ::testing::InitGoogleTest(&argc, argv);
    TEST_APPLICATION app(argc, argv);
    return RUN_ALL_TESTS();
}

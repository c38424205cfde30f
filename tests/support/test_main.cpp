// Test main: a QApplication for GUI tests (offscreen unless told otherwise), so every test
// program can show screens; logic tests simply never open one.
#include <QApplication>
#include <QDir>
#include <QStandardPaths>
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
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString dir = QDir::tempPath() + QStringLiteral("/xdg-runtime-tests");
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

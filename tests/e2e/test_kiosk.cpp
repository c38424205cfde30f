// The customer station as a kiosk runs it: a bare X server (Xvfb) of a 1280x800 tablet, no window
// manager. With the kiosk presentation asked for, the station covers the whole display itself
// (nothing maximizes it there) and keeps its backdrop behind it, so the desktop never shows.
#include "tests/e2e/e2e_fixture.h"
#include "tests/support/bare_x.h"

#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace e2e {
namespace {

struct Geometry {
    bool viewable = false;
    QRect rect;
};

class Kiosk : public Programs {
protected:
    void SetUp() override {
        Programs::SetUp();
        if (IsSkipped()) {
            return;
        }
        xwininfo_ = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
        if (!testing_support::BareXServer::available() || xwininfo_.isEmpty()) {
            GTEST_SKIP() << "Xvfb and xwininfo (packages xvfb, x11-utils) are needed";
        }
        QString why;
        ASSERT_TRUE(server_.start(&why)) << why.toStdString();
        display_ = server_.display();
        use_display(display_);
    }
    // A top-level window's place as the X server has it, by its title.
    Geometry window(const QString& title) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        p.setProcessEnvironment(env);
        p.start(xwininfo_, {QStringLiteral("-name"), title});
        p.waitForFinished(5000);
        const QString info = QString::fromLatin1(p.readAllStandardOutput());
        Geometry g;
        g.viewable = info.contains(QStringLiteral("Map State: IsViewable"));
        auto number = [&info](const char* label) {
            const QRegularExpression re(QString::fromLatin1(label) +
                                        QStringLiteral(":\\s+(-?\\d+)"));
            return re.match(info).captured(1).toInt();
        };
        g.rect = QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                       number("Width"), number("Height"));
        return g;
    }

    // The station, started again should it quit at once (it does when another copy runs on the
    // computer, which a test elsewhere may have started).
    QProcess* start_station(const QStringList& args = {}) {
        QProcess* p = nullptr;
        for (int attempt = 0; attempt < 5; ++attempt) {
            p = launch(QStringLiteral("tavix"), args);
            if (!finished_within(p, 1500)) {
                return p;
            }
            QThread::msleep(1000);
        }
        return p;
    }

    QString xwininfo_;
    QString display_;
    testing_support::BareXServer server_; // ends after the stations (Programs::TearDown)
};

TEST_P(Kiosk, TheStationCoversTheBareDisplayWithItsBackdropBehind) {
    ffl_ok({QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("default"),
            QStringLiteral("d_tavix_maximized"), QStringLiteral("true")});
    QProcess* tavix = start_station();
    const QRect display(0, 0, 1280, 800);
    EXPECT_TRUE(wait_until(
        [&] {
            const Geometry g = window(QStringLiteral("Orvanta Software Tavix"));
            return g.viewable && g.rect == display;
        },
        20000))
        << "the main screen is at " << window(QStringLiteral("Orvanta Software Tavix")).rect.width()
        << "x" << window(QStringLiteral("Orvanta Software Tavix")).rect.height() << " on "
        << display_.toStdString() << "; the station "
        << (tavix->state() == QProcess::NotRunning ? "ended" : "runs")
        << " and said: " << tavix->readAllStandardError().toStdString();
    const Geometry backdrop = window(QStringLiteral("Tavix backdrop"));
    EXPECT_TRUE(backdrop.viewable);
    EXPECT_EQ(backdrop.rect, display);
    ffl_ok({QStringLiteral("shutdown"), station});
    EXPECT_TRUE(finished_within(tavix, 15000));
}

TEST_P(Kiosk, ALaunchArgumentKeepsAWindowOfTheDesignedSize) {
    ffl_ok({QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("default"),
            QStringLiteral("d_tavix_maximized"), QStringLiteral("true")});
    QProcess* tavix = start_station({QStringLiteral("window")});
    EXPECT_TRUE(wait_until(
        [&] { return window(QStringLiteral("Orvanta Software Tavix")).viewable; }, 20000));
    EXPECT_EQ(window(QStringLiteral("Orvanta Software Tavix")).rect.size(), QSize(1024, 768));
    EXPECT_FALSE(window(QStringLiteral("Tavix backdrop")).viewable);
    ffl_ok({QStringLiteral("shutdown"), station});
    EXPECT_TRUE(finished_within(tavix, 15000));
}

INSTANTIATE_TEST_SUITE_P(Engines, Kiosk, ::testing::Values(store::Engine::sqlite),
                         testing_support::EngineName());

} // namespace
} // namespace e2e

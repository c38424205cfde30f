#pragma once
// The customer station on a bare X server of the kiosk tablet's size (no window manager), where
// a window that steps aside leaves the bare desktop showing unless something of the station's
// covers it. A test of this fixture run offscreen runs itself again on a server of its own.

#include "tests/pages/station_fixture.h"
#include "tests/support/bare_x.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace station_support {

// Where the display shows something other than the station's windows.
struct Exposure {
    int desktop = 0; // pixels where no window of the station lies
    int other = 0;   // pixels that differ from what the station's windows show there
    QPoint first{-1, -1};
    int bare_alike = 0; // of the desktop pixels, those showing the bare server's own pixel
};

class BareXStation : public StationFixture {
protected:
    // Offscreen, the test runs again on a bare X server; without Xvfb the test runs here when
    // `bare_x_only` is false (what needs the kiosk display is then left out).
    void SetUp() override {
        if (!testing_support::on_bare_x() && testing_support::BareXServer::available()) {
            const testing_support::BareXRun run = testing_support::rerun_on_bare_x();
            elsewhere_ = true;
            EXPECT_TRUE(run.started && run.passed) << "on a bare X server:\n"
                                                   << run.output.toStdString();
            return;
        }
        if (bare_x_only && !testing_support::on_bare_x()) {
            GTEST_SKIP() << "Xvfb (package xvfb) is needed";
        }
        if (testing_support::on_bare_x()) {
            desktop = grab_display(); // before any window of the test is shown
        }
        StationFixture::SetUp();
    }
    // The test's body ran in a program of its own (its verdict is this test's).
    bool ran_elsewhere() const { return elsewhere_; }

    static QImage grab_display() {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
            QImage::Format_RGB32);
    }

    // What the station's windows show on the display, stacked as they are (the backdrop under
    // the main screen, a screen it opened over both); transparent where none lies.
    QImage station_windows(QDialog* over) const {
        QImage shown(QGuiApplication::primaryScreen()->geometry().size(), QImage::Format_ARGB32);
        shown.fill(Qt::transparent);
        QPainter p(&shown);
        for (QWidget* w :
             {main->backdrop(), static_cast<QWidget*>(main.get()), static_cast<QWidget*>(over)}) {
            if (w != nullptr && w->isVisible()) {
                p.drawPixmap(w->geometry().topLeft(), w->grab());
            }
        }
        return shown;
    }

    // Compares the display with the station's windows, pixel by pixel.
    Exposure exposure(const QImage& display, QDialog* over) const {
        const QImage station = station_windows(over);
        Exposure e;
        for (int y = 0; y < display.height(); ++y) {
            const auto* shown = reinterpret_cast<const QRgb*>(display.constScanLine(y));
            const auto* own = reinterpret_cast<const QRgb*>(station.constScanLine(y));
            for (int x = 0; x < display.width(); ++x) {
                const bool bare = qAlpha(own[x]) == 0;
                if (!bare && (own[x] & RGB_MASK) == (shown[x] & RGB_MASK)) {
                    continue;
                }
                ++(bare ? e.desktop : e.other);
                if (bare && !desktop.isNull() && desktop.pixel(x, y) == shown[x]) {
                    ++e.bare_alike;
                }
                if (e.first.x() < 0) {
                    e.first = QPoint(x, y);
                }
            }
        }
        return e;
    }

    // Runs `open`, which opens the screen named `name` modally and returns once it is closed;
    // once the screen is open and drawn, `look` runs on it and the screen is closed.
    void while_open(const QString& name, const std::function<void()>& open,
                    const std::function<void(QDialog*)>& look) {
        bool looked = false;
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QDialog* screen = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == name && w->isVisible()) {
                    screen = qobject_cast<QDialog*>(w);
                }
            }
            if (screen == nullptr || screen->windowHandle() == nullptr ||
                !screen->windowHandle()->isExposed()) {
                if (waited.elapsed() > 10000) {
                    poll.stop();
                    ADD_FAILURE() << name.toStdString() << " did not open";
                    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                        modal->done(QDialog::Rejected);
                    }
                }
                return;
            }
            poll.stop();
            QTest::qWait(50); // the windows it uncovered and its own first drawing
            look(screen);
            looked = true;
            screen->done(QDialog::Rejected);
        });
        poll.start();
        open();
        poll.stop();
        EXPECT_TRUE(looked) << name.toStdString() << " was not seen open";
    }

    bool bare_x_only = true;
    QImage desktop; // the bare server's display, nothing shown on it

private:
    bool elsewhere_ = false;
};

} // namespace station_support

#pragma once
// A bare X server of the kiosk tablet's size (Xvfb 1280x800, no window manager), as a locked-down
// kiosk runs: "maximized" moves nothing there and nothing covers what a program leaves bare.
// A test program runs offscreen; a test that must look at the real display runs itself again, in
// a program of its own, on a server of its own.

#include <QProcess>
#include <QSize>
#include <QString>

namespace testing_support {

inline constexpr QSize kiosk_display{1280, 800};

class BareXServer {
public:
    BareXServer() = default;
    BareXServer(const BareXServer&) = delete;
    BareXServer& operator=(const BareXServer&) = delete;
    ~BareXServer();

    static bool available(); // Xvfb is installed
    // Starts a server on a free display; false, with the reason in `why`, when it cannot.
    bool start(QString* why = nullptr);
    const QString& display() const { return display_; } // ":N"

private:
    QProcess server_;
    QString display_;
};

// Whether this program shows its windows on an X server of the kiosk display's size (its own,
// or the screenshots script's).
bool on_bare_x();

struct BareXRun {
    bool started = false; // false: no server (`output` says why)
    bool passed = false;
    QString output;
};
// Runs the current test again, alone, in this test program on a fresh bare X server.
BareXRun rerun_on_bare_x();

} // namespace testing_support

/*
 * Runs an Xvfb server of the kiosk's size and lets a test repeat itself on it. rerun_on_bare_x()
 * starts a server, then launches this same test program against its display, filtered to the
 * current test, and judges the run by its exit and its printed result. In that second process
 * on_bare_x() can be true, which is how a test tells the inner run from the outer one and avoids
 * starting itself again. The server object lives until the child has ended, and its destructor
 * then stops the process.
 */
#include "tests/support/bare_x.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace testing_support {

// A polite terminate comes first so that Xvfb can remove its lock file and socket; it is killed
// only if it is still there after five seconds.
BareXServer::~BareXServer() {
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }
}

bool BareXServer::available() {
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

bool BareXServer::start(QString* why) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    auto fail = [why](const QString& reason) {
        if (why != nullptr) {
            *why = reason;
        }
        return false;
    };
    if (xvfb.isEmpty()) {
        return fail(QStringLiteral("Xvfb (package xvfb) is needed"));
    }
    // The server picks a free display and names it on the descriptor given.
    server_.setProgram(xvfb);
    // Descriptor 1 is standard output, which the loop below reads. The screen argument comes out
    // as "1280x800x24".
    server_.setArguments(
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
         QStringLiteral("0"),
         QStringLiteral("%1x%2x24").arg(kiosk_display.width()).arg(kiosk_display.height()),
         QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    server_.start();
    if (!server_.waitForStarted(10000)) {
        return fail(QStringLiteral("Xvfb did not start"));
    }
    QString out;
    const QDeadlineTimer deadline(10000);
    // The number may arrive in pieces, and only the newline shows that it is complete: taking "9"
    // from "99" would name the wrong display. The short waits let the deadline and a server that
    // has died be noticed.
    while (!out.contains(u'\n')) {
        if (deadline.hasExpired() || server_.state() == QProcess::NotRunning) {
            return fail(QStringLiteral("Xvfb named no display: ") +
                        QString::fromLocal8Bit(server_.readAllStandardError()));
        }
        server_.waitForReadyRead(50);
        out += QString::fromLatin1(server_.readAllStandardOutput());
    }
    display_ = u':' + out.trimmed();
    return true;
}

bool on_bare_x() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return QGuiApplication::platformName() == u"xcb" && screen != nullptr &&
           screen->geometry().size() == kiosk_display;
}

BareXRun rerun_on_bare_x() {
    BareXRun run;
    BareXServer server;
    // start() puts its reason straight into run.output, and started stays false, so the caller can
    // tell a lack of a server from a failed test.
    if (!server.start(&run.output)) {
        return run;
    }
    run.started = true;
    // GoogleTest gives a null pointer here when no test is running, so this function must be
    // called from within a test.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), server.display());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=%1.%2")
             .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))});
    // A child that hangs is killed after two minutes. What it printed until then is still
    // returned, but the run cannot count as passed.
    const bool finished = p.waitForFinished(120000);
    if (!finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    run.output = QString::fromLocal8Bit(p.readAll());
    // A filter that matched nothing runs no test and passes: the line of the test must be there.
    run.passed = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
                 run.output.contains(QStringLiteral("[       OK ] "));
    return run;
}

} // namespace testing_support

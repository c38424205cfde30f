#pragma once
// The real programs against a temporary data folder, driven only through the store console.
// One customer station runs per computer: each test starts its stations in a process namespace
// of its own (as root), so a station running elsewhere on the computer - a developer's demo, a
// test of another run - cannot disturb it. Without namespaces the tests take turns by a lock.

#include "tests/support/data_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace e2e {

inline const QString computer = QStringLiteral("e2epc");
inline const QString station = QStringLiteral("E2EPC");
inline const QString examiner = QStringLiteral("ATF-E2EPC");

// Polls `done` every 50 ms until it holds or `ms` have passed.
inline bool wait_until(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) {
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

// A process namespace (`unshare --pid --fork --mount-proc`) whose /proc shows only the
// processes started into it with `nsenter`; ending its first process ends them all.
class ProcessNamespace {
public:
    static bool available() {
        static const bool yes = [] {
            QProcess probe;
            probe.start(QStringLiteral("unshare"),
                        {QStringLiteral("--pid"), QStringLiteral("--fork"),
                         QStringLiteral("--mount-proc"), QStringLiteral("true")});
            return probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit &&
                   probe.exitCode() == 0 &&
                   !QStandardPaths::findExecutable(QStringLiteral("nsenter")).isEmpty();
        }();
        return yes;
    }
    ~ProcessNamespace() {
        if (holder_.state() != QProcess::NotRunning) {
            holder_.kill(); // --kill-child ends the namespace's first process, and with it all
            holder_.waitForFinished(5000);
        }
    }
    bool start() {
        holder_.start(QStringLiteral("unshare"),
                      {QStringLiteral("--pid"), QStringLiteral("--fork"),
                       QStringLiteral("--mount-proc"), QStringLiteral("--kill-child"),
                       QStringLiteral("sleep"), QStringLiteral("infinity")});
        if (!holder_.waitForStarted(5000)) {
            return false;
        }
        return wait_until([this] { return (init_ = child_of(holder_.processId())) > 0; }, 5000);
    }
    // The program and arguments that start `program` inside the namespace.
    std::pair<QString, QStringList> wrap(const QString& program, const QStringList& args) const {
        return {QStringLiteral("nsenter"),
                QStringList{QStringLiteral("--target"), QString::number(init_),
                            QStringLiteral("--pid"), QStringLiteral("--mount"),
                            QStringLiteral("--"), program} +
                    args};
    }
    // The process that nsenter started (nsenter itself waits for it).
    static qint64 child_of(qint64 parent) {
        QFile f(QStringLiteral("/proc/%1/task/%1/children").arg(parent));
        if (!f.open(QIODevice::ReadOnly)) {
            return 0;
        }
        return f.readAll().trimmed().split(' ').value(0).toLongLong();
    }

private:
    QProcess holder_;
    qint64 init_ = 0;
};

struct Result {
    int rc = -1;
    QString out;
    QString err;
};

class Programs : public ::testing::TestWithParam<store::Engine> {
protected:
    void SetUp() override {
        // The programs are built beside the test program; TEST_BIN_DIR names another place.
        bin_ = qEnvironmentVariable("TEST_BIN_DIR", QCoreApplication::applicationDirPath());
        if (!QFileInfo(QDir(bin_).filePath(QStringLiteral("tavix"))).isExecutable()) {
            GTEST_SKIP() << "no tavix program in " << bin_.toStdString();
        }
        folder_ = std::make_unique<testing_support::DataFolder>(GetParam());
        // The store keeps its settings files in every data folder; a missing one would stop a
        // station at the error box.
        for (const char* mem : {"default.mem", "company.mem", "gun.mem"}) {
            folder_->write_file(QString::fromLatin1(mem), "# the store's settings\n");
        }
    }
    void TearDown() override {
        for (auto& p : processes_) {
            if (p->state() != QProcess::NotRunning) {
                kill(p.get());
                p->waitForFinished(5000);
            }
        }
        processes_.clear();
        namespace_.reset();
        folder_.reset();
    }

    // Kills a started program (not the nsenter in front of it).
    void kill(QProcess* p) { send(p, SIGKILL); }
    // Sends a signal to a started program itself.
    void send(QProcess* p, int signal) {
        const qint64 pid = namespace_ ? ProcessNamespace::child_of(p->processId()) : 0;
        ::kill(static_cast<pid_t>(pid > 0 ? pid : p->processId()), signal);
    }

    // The store console on the test's data folder (`in_folder` false: on none).
    Result ffl(QStringList args, bool in_folder = true) {
        if (in_folder) {
            args << QStringLiteral("--data") << folder_->path();
        }
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QDir(bin_).filePath(QStringLiteral("ffl")), args);
        Result r;
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    QString ffl_ok(const QStringList& args) {
        const Result r = ffl(args);
        EXPECT_EQ(r.rc, 0) << args.join(u' ').toStdString() << ": " << r.err.toStdString();
        return r.out.trimmed();
    }

    QProcess* launch(const QString& program, const QStringList& args = {}) {
        return start(program, QStringList{QStringLiteral("--data"), folder_->path()} + args);
    }
    // As the desktop's menu starts a station: no --data, in `cwd`, with `env` over the usual
    // environment.
    QProcess* launch_from_menu(const QString& program, const QString& cwd,
                               const QProcessEnvironment& env) {
        return start(program, {}, cwd, env);
    }

    const QString& data_path() const { return folder_->path(); }
    // The folder the programs are in.
    const QString& bin() const { return bin_; }

    // The registry row of a machine as the store console lists it; empty when missing.
    QJsonObject row(const QString& machine) {
        const QJsonArray rows =
            QJsonDocument::fromJson(
                ffl({QStringLiteral("stations"), QStringLiteral("--json")}).out.toUtf8())
                .array();
        for (const QJsonValue& r : rows) {
            if (r.toObject().value(QStringLiteral("machine")).toString() == machine) {
                return r.toObject();
            }
        }
        return {};
    }
    QString status_of(const QString& machine) {
        return row(machine).value(QStringLiteral("status")).toString();
    }
    QJsonObject event(const QString& number) {
        return QJsonDocument::fromJson(ffl({QStringLiteral("event"), QStringLiteral("show"), number,
                                            QStringLiteral("--json")})
                                           .out.toUtf8())
            .object();
    }
    QString custpage(const QString& number) {
        return event(number)
            .value(QStringLiteral("control"))
            .toObject()
            .value(QStringLiteral("custpage"))
            .toString();
    }
    bool finished_within(QProcess* p, int ms) {
        return wait_until(
            [p] { return p->state() == QProcess::NotRunning || p->waitForFinished(10); }, ms);
    }
    const testing_support::DataFolder& folder() const { return *folder_; }
    // The programs launched from now on show on this X display (":N") instead of offscreen.
    void use_display(const QString& display) { display_ = display; }

private:
    QProcess* start(const QString& program, const QStringList& all, const QString& cwd = {},
                    const QProcessEnvironment& extra = {}) {
        if (!namespace_ && !lock_ && ProcessNamespace::available()) {
            namespace_ = std::make_unique<ProcessNamespace>();
            EXPECT_TRUE(namespace_->start()) << "the test's process namespace did not start";
        }
        if (!namespace_ && !lock_) {
            lock_ = std::make_unique<QLockFile>(
                QDir::temp().filePath(QStringLiteral("tavix-e2e.lock")));
            lock_->setStaleLockTime(0);
            EXPECT_TRUE(lock_->tryLock(240000)) << "another run keeps a station on this computer";
        }
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = environment();
        for (const QString& name : extra.keys()) {
            env.insert(name, extra.value(name));
        }
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        if (!cwd.isEmpty()) {
            p->setWorkingDirectory(cwd);
        }
        const QString path = QDir(bin_).filePath(program);
        if (namespace_) {
            const auto [wrapper, wrapped] = namespace_->wrap(path, all);
            p->start(wrapper, wrapped);
        } else {
            p->start(path, all);
        }
        EXPECT_TRUE(p->waitForStarted(10000));
        processes_.push_back(std::move(p));
        return processes_.back().get();
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("COMPUTERNAME"), computer);
        if (display_.isEmpty()) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("DISPLAY"), display_);
        }
        return env;
    }

    QString display_;

    QString bin_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<ProcessNamespace> namespace_;
    std::unique_ptr<testing_support::DataFolder> folder_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

} // namespace e2e

#include "runtime/process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Real processes under a program name of our own: a copy of sleep. The name is unique to this
// test run, since other builds on the machine may start real customer stations.
class Instances : public ::testing::Test {
protected:
    void SetUp() override {
        name = QStringLiteral("tavix%1").arg(QCoreApplication::applicationPid());
        program = QDir(dir.path()).filePath(name);
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    }
    void TearDown() override {
        for (auto& p : running) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    void start(const QString& path) {
        auto p = std::make_unique<QProcess>();
        p->start(path, {QStringLiteral("60")});
        ASSERT_TRUE(p->waitForStarted(5000)) << p->errorString().toStdString();
        running.push_back(std::move(p));
    }

    QTemporaryDir dir;
    QString name;
    QString program;
    std::vector<std::unique_ptr<QProcess>> running;
};

TEST_F(Instances, OneCopyIsAloneASecondIsAlreadyRunning) {
    EXPECT_EQ(runtime::count_processes_named(name), 0);
    EXPECT_FALSE(runtime::exe_already_running(name));
    start(program);
    EXPECT_EQ(runtime::count_processes_named(name), 1);
    EXPECT_FALSE(runtime::exe_already_running(name));
    start(program);
    EXPECT_EQ(runtime::count_processes_named(name), 2);
    EXPECT_TRUE(runtime::exe_already_running(name));
    running.front()->kill();
    running.front()->waitForFinished(5000);
    EXPECT_FALSE(runtime::exe_already_running(name));
}

TEST_F(Instances, AProgramReplacedOnDiskStillCounts) {
    start(program);
    start(program);
    ASSERT_TRUE(QFile::remove(program));
    EXPECT_TRUE(runtime::exe_already_running(name));
}

TEST_F(Instances, NamesLongerThanTheKernelsCommandNameAreTold) {
    // Both names share the 15 characters the kernel keeps; only the executable tells them apart.
    const QString first = name + QStringLiteral("_customer_station");
    const QString second = first + QStringLiteral("_b");
    for (const QString& n : {first, second}) {
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), QDir(dir.path()).filePath(n)));
        start(QDir(dir.path()).filePath(n));
    }
    EXPECT_EQ(runtime::count_processes_named(first), 1);
    EXPECT_EQ(runtime::count_processes_named(second), 1);
    EXPECT_FALSE(runtime::exe_already_running(first));
}

// A process table laid out by hand, for the cases a test cannot start: another user's process
// (no readable executable link, only the command name).
TEST(ProcessTable, FallsBackToTheCommandNameWhereTheLinkIsUnreadable) {
    QTemporaryDir proc;
    auto process = [&](const char* pid, const char* comm, const char* exe) {
        const QString dir = QDir(proc.path()).filePath(QString::fromLatin1(pid));
        QDir().mkpath(dir);
        QFile f(dir + QStringLiteral("/comm"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(comm);
        if (exe != nullptr) {
            ASSERT_TRUE(QFile::link(QString::fromLatin1(exe), dir + QStringLiteral("/exe")));
        }
    };
    process("101", "tavix\n", nullptr);
    process("102", "tavix\n", "/opt/store/tavix (deleted)");
    process("103", "tavix_customer_\n", nullptr);         // cut to 15 characters
    process("104", "tavix\n", "/opt/store/tavix_helper"); // the link decides
    process("self", "tavix\n", nullptr);                  // not a process number
    EXPECT_EQ(runtime::count_processes_named(QStringLiteral("tavix"), proc.path()), 2);
    EXPECT_EQ(runtime::count_processes_named(QStringLiteral("tavix_customer_station"), proc.path()),
              1);
    EXPECT_EQ(runtime::count_processes_named(QStringLiteral("tavix_helper"), proc.path()), 1);
}

} // namespace

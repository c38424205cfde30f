// The console killed while it ends a recertified event: after the form's next version is written
// and before the record names that version (another connection holds the tables, so the real
// `ffl event end` waits exactly there). Ended again, the same version is filed over the same
// path and recorded once, and the station is let go.
#include "coordination/registry.h"
#include "tests/support/cups_queue.h"
#include "tests/trust/trust_fixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>

using testing_support::DataFolder;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

class FilingKilled : public ::testing::TestWithParam<store::Engine> {
protected:
    FilingKilled() : folder(GetParam()) {}
    ~FilingKilled() override {
        if (console.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(console.processId()), SIGKILL);
            console.waitForFinished(5000);
        }
    }

    DataFolder folder;
    QProcess console;
};

TEST_P(FilingKilled, EndedAgainTheSameVersionIsFiledAndRecordedOnce) {
    store::Database& db = folder.db();
    store::Record form(store::table(u"tavix_forms"));
    form.set(u"event", 7);
    form.set(u"tavix_num", 57);
    form.set(u"type", s("S"));
    form.set(u"date", QDate(2025, 3, 4));
    form.set(u"e9_last", s("Doe"));
    form.set(u"eb_cert", true);
    form.set(u"ed_cert", true);
    form.set(u"ed_date", QDate(2025, 3, 9));
    ASSERT_TRUE(db.insert(form));
    store::Record control(store::table(u"tavix_control"));
    control.set(u"event", 7);
    control.set(u"status", coordination::control_nicsffl);
    control.set(u"tavix_num", 57);
    ASSERT_TRUE(db.insert(control));
    coordination::Registry registry(db);
    ASSERT_TRUE(registry.register_station(s("COUNTER1"), coordination::status_ready));
    ASSERT_TRUE(registry.set_event(s("COUNTER1"), 7));
    const QString next = folder.file(s("tavix/2025/tavix-57(1).pdf"));

    // Another connection holds the tables the version is recorded in.
    auto holder = folder.open();
    ASSERT_TRUE(holder->begin_exclusive());
    if (GetParam() == store::Engine::postgresql) {
        ASSERT_TRUE(holder->exec(s("LOCK TABLE tavix_edits IN ACCESS EXCLUSIVE MODE")));
    }
    console.start(
        qEnvironmentVariable("TEST_BIN_DIR") + s("/ffl"),
        {s("event"), s("end"), s("--station"), s("COUNTER1"), s("--data"), folder.path()});
    ASSERT_TRUE(console.waitForStarted(5000));
    QElapsedTimer t;
    t.start();
    while (!QFileInfo(next).isFile() && t.elapsed() < 20000 &&
           console.state() == QProcess::Running) {
        QThread::msleep(5);
    }
    ASSERT_TRUE(QFileInfo(next).isFile()) << console.readAllStandardError().toStdString();
    QThread::msleep(200); // on to the record, where it waits for the holder
    ASSERT_EQ(console.state(), QProcess::Running) << "the console did not wait for the record";
    ::kill(static_cast<pid_t>(console.processId()), SIGKILL);
    ASSERT_TRUE(console.waitForFinished(5000));
    holder->rollback();
    holder.reset();

    // Killed between the two writes: the file is there, the record still at version 0.
    EXPECT_EQ(db.find(store::table(u"tavix_forms"), u"tavix_num", 57)->integer(u"tavix_sub"), 0);
    EXPECT_EQ(db.count(store::table(u"tavix_edits")), 0);
    EXPECT_EQ(registry.poll(s("COUNTER1")).event, 7);

    const auto r = trust_testing::console(
        {s("event"), s("end"), s("--station"), s("COUNTER1"), s("--data"), folder.path()});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(s("filed: tavix/2025/tavix-57(1).pdf"))) << r.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder.file(s("tavix/2025/tavix-57(2).pdf"))));
    EXPECT_EQ(db.find(store::table(u"tavix_forms"), u"tavix_num", 57)->integer(u"tavix_sub"), 1);
    EXPECT_EQ(db.count(store::table(u"tavix_edits")), 1);
    EXPECT_EQ(registry.poll(s("COUNTER1")).event, 0);
    EXPECT_TRUE(testing_support::pdf_text(next).simplified().contains(s("Tavix # 57 Version 1")));
}

INSTANTIATE_TEST_SUITE_P(Engines, FilingKilled, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace

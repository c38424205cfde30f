#include "runtime/error_handler.h"
#include "runtime/ui/box_screen.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/test_seam.h"
#include "tests/support/data_folder.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using runtime::ErrorAction;
using runtime::ErrorKind;
using runtime::RuntimeError;
using runtime_ui::error_box_name;
namespace seam = runtime_ui::test_seam;

namespace {

// Minute and second are single digits, so the logged time 14:07:09 also proves the zero padding.
const QDateTime fixed_now(QDate(2024, 3, 5), QTime(14, 7, 9));

class ErrorHandlerTest : public ::testing::TestWithParam<store::Engine> {
protected:
    void SetUp() override {
        seam::reset();
        // The log opens a Database of its own and does not share the one behind folder.db(). The
        // test with the caller's write lock depends on this.
        install([this] { return folder.open(); });
    }
    void TearDown() override {
        // The callbacks capture this fixture, so the hook has to go before the fixture is
        // destroyed.
        runtime::install_error_hook(nullptr);
        seam::reset();
    }

    // Builds fresh settings and replaces the installed hook, so a test may call it again halfway
    // to change where the log goes.
    void install(std::function<std::unique_ptr<store::Database>()> open_log) {
        runtime::ErrorHandlerSettings s;
        s.data_dir = folder.path();
        s.support_phone = QStringLiteral("555-0100");
        s.open_log = std::move(open_log);
        // Only counts, so the test process lives on after an outcome that ends the program.
        s.end_program = [this] { ++ended; };
        // Counts and returns at once, so retries after a busy failure take no real time.
        s.pause = [this] { ++pauses; };
        s.clock = [] { return fixed_now; };
        handler = runtime_ui::install_error_hook(std::move(s));
    }

    std::vector<store::Record> log_records() {
        return folder.db().select(store::table(u"errorlog"));
    }

    // Declared before `handler` and so destroyed after it, since the handler's log is opened
    // through this folder.
    testing_support::DataFolder folder{GetParam()};
    std::shared_ptr<runtime::ErrorHandler> handler;
    int ended = 0;
    int pauses = 0;
};

TEST_P(ErrorHandlerTest, failing_statement_is_logged_with_the_labels_before_the_box_opens) {
    // Stays at -1 if the box never opens, which keeps that case apart from a box that opened with
    // no record written.
    int records_when_box_opened = -1;
    seam::queue_action(error_box_name, [&](QDialog* box) {
        // Counted while the box is still waiting for its answer: 1 here means the record was in
        // the table before the user could choose.
        records_when_box_opened = static_cast<int>(log_records().size());
        qobject_cast<runtime_ui::BoxScreen*>(box)->press(QStringLiteral("Ignore"));
    });
    EXPECT_FALSE(folder.db().exec(QStringLiteral("SELECT * FROM no_such_table")));

    EXPECT_EQ(records_when_box_opened, 1);
    const std::vector<store::Record> logs = log_records();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].date(u"date"), fixed_now.date());
    EXPECT_EQ(logs[0].text(u"time"), QStringLiteral("14:07:09"));
    EXPECT_EQ(logs[0].text(u"version"), QStringLiteral("4473"));
    // The message and number come from the engine and differ between engines, so only their form
    // is checked: some text, and a number that does not start with 0. The dot also matches line
    // breaks because a message may span lines. The Program line carries the name of this source
    // file, so renaming the file breaks the pattern.
    const QRegularExpression layout(
        QStringLiteral("^Error message: .+\r\n\r\nError command: SELECT \\* FROM no_such_table"
                       "\r\n\r\nError number: [1-9][0-9]*\r\n\r\n"
                       "Program: test_error_handler\\.cpp\r\n\r\n$"),
        QRegularExpression::DotMatchesEverythingOption);
    EXPECT_TRUE(layout.match(logs[0].text(u"log")).hasMatch())
        << logs[0].text(u"log").toStdString();

    ASSERT_EQ(seam::shown().size(), 1u);
    const seam::Shown& box = seam::shown()[0];
    EXPECT_EQ(box.caption, QStringLiteral("Error Message"));
    EXPECT_EQ(box.buttons, (QStringList{"Abort", "Retry", "Ignore"}));
    // The box repeats the logged text word for word below its heading, so what a user reads out
    // can be found in the log.
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("*** AN ERROR HAS OCCURRED ***\r\n\r\n") +
                                    logs[0].text(u"log")));
    EXPECT_TRUE(box.text.endsWith(QStringLiteral(
        "You may wish to call TECH SUPPORT at 555-0100 Ext 3 to report this problem or to get "
        "directions on how to proceed.")));
    EXPECT_EQ(ended, 0);
}

TEST_P(ErrorHandlerTest, retry_runs_the_statement_again_and_logs_a_second_record) {
    // Answers are used in order. The first failure takes Retry and runs the statement again; the
    // second takes Ignore and stops. One exec call thus leaves two records and two boxes.
    seam::queue_answer(error_box_name, QStringLiteral("Retry"));
    seam::queue_answer(error_box_name, QStringLiteral("Ignore"));
    EXPECT_FALSE(folder.db().exec(QStringLiteral("SELECT * FROM no_such_table")));
    EXPECT_EQ(log_records().size(), 2u);
    EXPECT_EQ(seam::shown().size(), 2u);
    EXPECT_TRUE(seam::unanswered().empty());
}

TEST_P(ErrorHandlerTest, abort_ends_the_program) {
    seam::queue_answer(error_box_name, QStringLiteral("Abort"));
    // The action goes back to the caller and end_program is called once as well. The record is
    // written even though the program is to end.
    EXPECT_EQ(runtime::report_error({ErrorKind::other, 42, QStringLiteral("boom"),
                                     QStringLiteral("read default.mem")}),
              ErrorAction::end);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(log_records().size(), 1u);
}

TEST_P(ErrorHandlerTest, damaged_table_offers_ok_only_shows_the_name_onwards_and_ends) {
    seam::queue_answer(error_box_name, QStringLiteral("Ok"));
    // The native number is 0, yet the log shows 2091: the code follows from the kind. The message
    // loses its leading words and folder, so "Table C:\DATA\INVT.DBF has become corrupted" is
    // logged from INVT.DBF onwards.
    const RuntimeError damaged{ErrorKind::corrupt, 0,
                               QStringLiteral("Table C:\\DATA\\INVT.DBF has become corrupted"),
                               QStringLiteral("USE invt")};
    EXPECT_EQ(runtime::report_error(damaged), ErrorAction::end);
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(seam::shown().size(), 1u);
    EXPECT_EQ(seam::shown()[0].buttons, QStringList{"Ok"});
    const std::vector<store::Record> logs = log_records();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(logs[0].text(u"log").startsWith(
        QStringLiteral("Error message: INVT.DBF has become corrupted\r\n\r\n")));
    EXPECT_TRUE(logs[0].text(u"log").contains(QStringLiteral("Error number: 2091\r\n")));
    EXPECT_TRUE(seam::shown()[0].text.contains(
        QStringLiteral("The program will now be closed, you will need to repair the corrupt "
                       "database")));
}

TEST_P(ErrorHandlerTest, sqlite_file_damaged_under_an_open_connection_is_code_2091) {
    if (GetParam() != store::Engine::sqlite) {
        GTEST_SKIP() << "an SQLite file only";
    }
    // Opened while the file is still whole, so the damage is met by the statement below and not by
    // the opening.
    std::unique_ptr<store::Database> db = folder.open();
    ASSERT_TRUE(db);
    QFile file(folder.file(QString::fromLatin1(store::sqlite_file_name)));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Overwrites the file at its full length, header included, so SQLite no longer recognises it
    // as a database.
    file.write(QByteArray(static_cast<int>(file.size()), 'x'));
    file.close();
    // Pages in a write-ahead log can stand in for those of the main file, so the log and its index
    // are removed too.
    QFile::remove(file.fileName() + QStringLiteral("-wal"));
    QFile::remove(file.fileName() + QStringLiteral("-shm"));
    // The log cannot go into the damaged file: it goes to a folder that is still sound.
    testing_support::DataFolder sound(store::Engine::sqlite);
    install([&sound] { return sound.open(); });
    seam::queue_answer(error_box_name, QStringLiteral("Ok"));
    // The statement itself is valid; only the state of the file makes it fail.
    EXPECT_FALSE(db->exec(QStringLiteral("SELECT count(*) FROM tavix_machines")));
    const std::vector<store::Record> logs = sound.db().select(store::table(u"errorlog"));
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(logs[0].text(u"log").contains(QStringLiteral("Error number: 2091\r\n")))
        << logs[0].text(u"log").toStdString();
    ASSERT_EQ(seam::shown().size(), 1u);
    EXPECT_EQ(seam::shown()[0].buttons, QStringList{"Ok"});
    EXPECT_EQ(ended, 1);
}

TEST_P(ErrorHandlerTest, busy_never_reaches_the_user_and_is_retried_after_a_pause) {
    int calls = 0;
    // The callback reports failure by filling in the error and returning nullopt. Calls 1 and 2
    // are busy and each is followed by a pause; call 3 returns 7. That makes three calls and two
    // pauses, with no box and no record.
    const std::optional<int> result =
        runtime::guarded<int>([&](RuntimeError& e) -> std::optional<int> {
            if (++calls < 3) {
                e = {ErrorKind::busy, 5, QStringLiteral("database is locked"),
                     QStringLiteral("UPDATE next4473")};
                return std::nullopt;
            }
            return 7;
        });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(pauses, 2);
    EXPECT_TRUE(seam::shown().empty());
    EXPECT_TRUE(log_records().empty());
}

TEST_P(ErrorHandlerTest, guarded_operation_ignored_gives_no_result_and_retried_runs_again) {
    int calls = 0;
    // Needs no database statement: guarded gives any operation that can fill in a RuntimeError the
    // same box, log and retry. Ignore ends it with an empty result.
    auto failing = [&](RuntimeError& e) -> std::optional<QString> {
        ++calls;
        e = {ErrorKind::other, 2, QStringLiteral("No such file"), QStringLiteral("open gun.mem")};
        return std::nullopt;
    };
    seam::queue_answer(error_box_name, QStringLiteral("Retry"));
    seam::queue_answer(error_box_name, QStringLiteral("Ignore"));
    EXPECT_FALSE(runtime::guarded<QString>(failing));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(log_records().size(), 2u);
}

TEST_P(ErrorHandlerTest, printer_not_ready_shows_only_the_printer_lines_and_logs_125) {
    seam::queue_answer(error_box_name, QStringLiteral("Ignore"));
    runtime::report_error({ErrorKind::printer_not_ready, 0, QStringLiteral("printer offline"),
                           QStringLiteral("print A & D report")});
    ASSERT_EQ(seam::shown().size(), 1u);
    // The whole text is compared, so neither the usual heading nor the logged details may appear
    // in this box. The details still go into the log, under code 125.
    EXPECT_EQ(seam::shown()[0].text,
              QStringLiteral("*** YOUR PRINTER IS NOT READY TO PRINT ***\r\n\r\nMake sure your "
                             "printer is turned ON, has paper in it, is securely connected, and "
                             "is ONLINE, then select < RETRY >."));
    ASSERT_EQ(log_records().size(), 1u);
    EXPECT_TRUE(log_records()[0].text(u"log").contains(QStringLiteral("Error number: 125\r\n")));
}

TEST_P(ErrorHandlerTest, missing_access_name_is_silent_unless_the_developer_marker_exists) {
    // Reported twice unchanged. The first time it is ignored without a box or a record; the second
    // time the marker file makes it an ordinary error with code 12.
    const RuntimeError missing{ErrorKind::name_not_found, 0,
                               QStringLiteral("Variable 'ACCESS_SCRUTOR' is not found."),
                               QStringLiteral("IF ACCESS_SCRUTOR")};
    EXPECT_EQ(runtime::report_error(missing), ErrorAction::ignore);
    EXPECT_TRUE(seam::shown().empty());
    EXPECT_TRUE(log_records().empty());

    // An empty file is enough, as only its presence counts. The handler was installed before it
    // existed, so the folder is looked at when an error is reported and not just at installation.
    folder.write_file(QStringLiteral("qelnhere.txt"), "");
    seam::queue_answer(error_box_name, QStringLiteral("Ignore"));
    EXPECT_EQ(runtime::report_error(missing), ErrorAction::ignore);
    EXPECT_EQ(seam::shown().size(), 1u);
    ASSERT_EQ(log_records().size(), 1u);
    EXPECT_TRUE(log_records()[0].text(u"log").contains(QStringLiteral("Error number: 12\r\n")));
}

TEST_P(ErrorHandlerTest, a_log_that_cannot_be_written_still_shows_the_box_and_is_kept) {
    testing_support::DataFolder empty(GetParam(), false); // no errorlog table yet
    install([&empty] { return empty.open(); });
    seam::queue_answer(error_box_name, QStringLiteral("Ignore"));
    runtime::report_error(
        {ErrorKind::other, 7, QStringLiteral("cannot read"), QStringLiteral("read company.mem")});
    // One box only: the failed write to the log must not raise an error box of its own.
    EXPECT_EQ(seam::shown().size(), 1u);
    EXPECT_EQ(handler->unlogged_records(), 1);

    QString error;
    ASSERT_TRUE(empty.open()->create_schema(&error)) << error.toStdString();
    seam::queue_answer(error_box_name, QStringLiteral("Ignore"));
    // This report finds the table in place and writes the kept record along with its own, so the
    // count of unlogged records falls to 0 and the table holds 2.
    runtime::report_error(
        {ErrorKind::other, 8, QStringLiteral("cannot read"), QStringLiteral("read gun.mem")});
    EXPECT_EQ(handler->unlogged_records(), 0);
    EXPECT_EQ(empty.db().count(store::table(u"errorlog")), 2);
    EXPECT_TRUE(seam::unanswered().empty());
}

TEST_P(ErrorHandlerTest, a_failure_inside_the_callers_own_write_lock_does_not_hang_the_log) {
    if (GetParam() != store::Engine::sqlite) {
        GTEST_SKIP() << "SQLite's single writer";
    }
    // Takes SQLite's one write lock on the caller's connection. The log writes through another
    // connection, and waiting for the lock would never end, because its holder is the very thread
    // that is reporting the error. The record is kept in memory instead.
    ASSERT_TRUE(folder.db().begin_exclusive());
    seam::queue_answer(error_box_name, QStringLiteral("Ignore"));
    EXPECT_FALSE(folder.db().exec(QStringLiteral("SELECT * FROM no_such_table")));
    EXPECT_EQ(seam::shown().size(), 1u);
    EXPECT_EQ(handler->unlogged_records(), 1);
    // Gives up the lock, so the next failure can write both the kept record and its own.
    folder.db().rollback();

    seam::queue_answer(error_box_name, QStringLiteral("Ignore"));
    EXPECT_FALSE(folder.db().exec(QStringLiteral("SELECT * FROM no_such_table")));
    EXPECT_EQ(log_records().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Engines, ErrorHandlerTest, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName{});

// One row of the mapping: the kind and the engine's own number go in, `code` is expected out.
struct CodeCase {
    ErrorKind kind;
    int native;
    int code;
};

TEST_P(ErrorHandlerTest, every_failure_reaches_the_log_and_the_box_with_a_reason) {
    // A statement Qt never hands to the engine (its connection closed) leaves its error
    // empty; so does a failing code that forgets to say why.
    auto closed = folder.open();
    closed->connection().close();
    const bool sqlite = GetParam() == store::Engine::sqlite;
    if (sqlite) {
        seam::queue_answer(error_box_name, QStringLiteral("Ignore"));
        EXPECT_FALSE(closed->exec(QStringLiteral("SELECT 1 FROM errorlog")));
    } else {
        // PostgreSQL makes the connection again, and logs the short outage's two lines.
        EXPECT_TRUE(closed->exec(QStringLiteral("SELECT 1 FROM errorlog")));
    }
    seam::queue_answer(error_box_name, QStringLiteral("Ignore"));
    runtime::report_error({ErrorKind::other, 42, QString(), QStringLiteral("print the report")});
    const std::vector<store::Record> logs = log_records();
    ASSERT_EQ(logs.size(), sqlite ? 2u : 3u);
    const QRegularExpression reason(QStringLiteral("^Error message: \\S.{15,}\r\n"));
    for (const store::Record& r : logs) {
        EXPECT_TRUE(reason.match(r.text(u"log")).hasMatch()) << r.text(u"log").toStdString();
    }
    EXPECT_TRUE(logs.back().text(u"log").contains(QStringLiteral("no reason was given")));
    EXPECT_EQ(seam::shown().size(), sqlite ? 2u : 1u);
    EXPECT_TRUE(seam::unanswered().empty());
}

TEST_P(ErrorHandlerTest, an_outage_is_two_lines_logged_once_back_and_no_box) {
    std::vector<bool> display;
    handler->set_waiting_display([&display](bool waiting) { display.push_back(waiting); });
    store::report_outage({false, QStringLiteral("Connection refused"),
                          QStringLiteral("PostgreSQL at db1:5432 database store"), 0});
    EXPECT_TRUE(log_records().empty()) << "written before the database is back";
    EXPECT_EQ(handler->unlogged_records(), 1);
    store::report_outage(
        {true, {}, QStringLiteral("PostgreSQL at db1:5432 database store"), 45100});
    const std::vector<store::Record> logs = log_records();
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_TRUE(logs[0].text(u"log").contains(QStringLiteral("cannot be reached: Connection "
                                                             "refused; waiting for it")));
    EXPECT_TRUE(logs[1].text(u"log").contains(QStringLiteral("answers again after 45.1 s")));
    EXPECT_EQ(display, (std::vector<bool>{true, false}));
    EXPECT_TRUE(seam::shown().empty()) << "an outage within its limit opened the box";
}

TEST(ErrorCode, failure_kinds_map_onto_the_codes_and_engine_numbers_never_pass_for_them) {
    // Under the kind `other` an engine's number passes through, as 19 does, unless it is zero,
    // negative or equal to a code with a meaning of its own. An engine error 2091 would otherwise
    // read in the log as a damaged table, so it becomes code_unnumbered.
    const CodeCase cases[] = {
        {ErrorKind::busy, 5, 1705},
        {ErrorKind::corrupt, 26, 2091},
        {ErrorKind::printer_not_ready, 0, 125},
        {ErrorKind::name_not_found, 0, 12},
        {ErrorKind::other, 19, 19},
        {ErrorKind::other, 0, runtime::code_unnumbered},
        {ErrorKind::other, -3, runtime::code_unnumbered},
        {ErrorKind::other, 12, runtime::code_unnumbered},
        {ErrorKind::other, 2091, runtime::code_unnumbered},
        {ErrorKind::other, 1705, runtime::code_unnumbered},
    };
    for (const CodeCase& c : cases) {
        EXPECT_EQ(runtime::error_code(c.kind, c.native), c.code) << c.native;
    }
    EXPECT_EQ(runtime::error_kind(store::FailureKind::busy), ErrorKind::busy);
    EXPECT_EQ(runtime::error_kind(store::FailureKind::corrupt), ErrorKind::corrupt);
    EXPECT_EQ(runtime::error_kind(store::FailureKind::statement), ErrorKind::other);
}

} // namespace

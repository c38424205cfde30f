#include "runtime/error_handler.h"

#include "runtime/startup.h"
#include "runtime/text.h"
#include "store/record.h"
#include "store/table.h"

#include <QSqlQuery>
#include <QThread>
#include <cstdio>
#include <mutex>

namespace runtime {
namespace {

// Lists the codes treated specially in error_handler or box_text. A code given a rule there
// belongs here too, or an engine's own number of the same value would fall under that rule.
bool has_rules_of_its_own(int code) {
    switch (code) {
    case code_name_not_found:
    case code_printer_not_ready:
    case code_invalid_seek:
    case code_access_denied:
    case code_index_not_found:
    case code_table_corrupted:
        return true;
    default:
        return false;
    }
}

const QString two_breaks = m_crlf + m_crlf;

std::mutex installed_mutex;
// Hands out a reference to the shared slot, so callers hold installed_mutex while they use it.
std::shared_ptr<ErrorHandler>& installed_slot() {
    static std::shared_ptr<ErrorHandler> handler;
    return handler;
}

// The store has no reply for ending the program, so `end` becomes abort; this matters when
// end_program is unset or returns.
store::Reply store_reply(ErrorAction action) {
    switch (action) {
    case ErrorAction::retry:
        return store::Reply::retry;
    case ErrorAction::ignore:
        return store::Reply::ignore;
    case ErrorAction::end:
        break;
    }
    return store::Reply::abort;
}

} // namespace

// The native number counts for `other` alone: 19 stays 19, while 0, -1 and 1705 become 1526. A
// busy failure gives 1705 whatever number it brought.
int error_code(ErrorKind kind, int native_code) {
    switch (kind) {
    case ErrorKind::busy:
        return code_access_denied;
    case ErrorKind::corrupt:
        return code_table_corrupted;
    case ErrorKind::printer_not_ready:
        return code_printer_not_ready;
    case ErrorKind::name_not_found:
        return code_name_not_found;
    case ErrorKind::damaged_index:
        return code_invalid_seek;
    case ErrorKind::other:
        break;
    }
    return native_code > 0 && !has_rules_of_its_own(native_code) ? native_code : code_unnumbered;
}

// Connection, statement and file failures have no rule of their own and become `other`, which
// keeps their native number.
ErrorKind error_kind(store::FailureKind kind) {
    switch (kind) {
    case store::FailureKind::busy:
        return ErrorKind::busy;
    case store::FailureKind::corrupt:
        return ErrorKind::corrupt;
    case store::FailureKind::connection:
    case store::FailureKind::statement:
    case store::FailureKind::file:
        break;
    }
    return ErrorKind::other;
}

RuntimeError runtime_error_from(const store::Failure& failure) {
    return {error_kind(failure.kind), failure.native_code, failure.message, failure.command,
            failure.where};
}

// Handles both kinds of slash: "src\store\table.cpp" gives "table.cpp". Without a slash
// lastIndexOf returns -1, so mid(0) keeps the whole name.
QString program_name(const std::source_location& where) {
    QString file = QString::fromUtf8(where.file_name());
    file.replace(u'\\', u'/');
    return file.mid(file.lastIndexOf(u'/') + 1);
}

QString error_log_text(const QString& message, const QString& command, int code,
                       const QString& program) {
    return QStringLiteral("Error message: ") + message + two_breaks +
           QStringLiteral("Error command: ") + command + two_breaks +
           QStringLiteral("Error number: ") + QString::number(code) + two_breaks +
           QStringLiteral("Program: ") + program + two_breaks;
}

// Fills in an empty pause or clock, so later code can call both without checking. The default
// pause blocks the calling thread for 50 ms.
ErrorHandler::ErrorHandler(ErrorHandlerSettings settings) : settings_(std::move(settings)) {
    if (!settings_.pause) {
        settings_.pause = [] { QThread::msleep(50); };
    }
    if (!settings_.clock) {
        settings_.clock = [] { return QDateTime::currentDateTime(); };
    }
}

// A printer that is not ready gets its instructions alone, without the log text. Other codes show
// the log text, whose closing line breaks set it apart from the advice added here.
QString ErrorHandler::box_text(int code, const QString& log_text) const {
    if (code == code_printer_not_ready) {
        return QStringLiteral("*** YOUR PRINTER IS NOT READY TO PRINT ***") + two_breaks +
               QStringLiteral("Make sure your printer is turned ON, has paper in it, is securely "
                              "connected, and is ONLINE, then select < RETRY >.");
    }
    QString text = QStringLiteral("*** AN ERROR HAS OCCURRED ***") + two_breaks + log_text;
    const QString& phone = settings_.support_phone;
    if (code == code_table_corrupted) {
        text += QStringLiteral("CONTACT TECH SUPPORT at ") + phone +
                QStringLiteral(" Ext 3 for help fixing your damaged database.") + two_breaks +
                QStringLiteral("The program will now be closed, you will need to repair the "
                               "corrupt database before doing anything else when re-starting the "
                               "program.");
    } else if (code == code_invalid_seek) {
        text += QStringLiteral("This problem is usually solved by doing a SYSTEM CLEANING on the "
                               "SETUP MENU or call TECH SUPPORT at ") +
                phone + QStringLiteral(" Ext 3 for help fixing your damaged index.");
    } else {
        text += QStringLiteral("You may wish to call TECH SUPPORT at ") + phone +
                QStringLiteral(" Ext 3 to report this problem or to get directions on how to "
                               "proceed.");
    }
    return text;
}

// Queues the record first, so it is kept however the attempt ends, then tries all waiting records
// from oldest to newest. True means that none is left, so an older record that still fails makes
// the result false even if the new one was written.
bool ErrorHandler::write_log(const QDateTime& at, const QString& log_text) {
    pending_.push_back({at, log_text});
    if (!settings_.open_log) {
        return false;
    }
    // Anything failing while the log connection opens comes back into this handler; it is
    // written to stderr, never logged again.
    logging_ = true;
    std::unique_ptr<store::Database> db = settings_.open_log();
    logging_ = false;
    if (!db) {
        return false;
    }
    // One plain attempt per record, not the store's retry-until-granted: the failing code may
    // itself hold the write lock (inside the form-number transaction), and waiting for it here
    // would never end. A record that cannot be written now is kept and written with the next.
    const store::Table& table = store::table(u"errorlog");
    // Column names and placeholders follow the order of table.fields, and the values are bound by
    // the same index below; the two must stay in step.
    QStringList names;
    QStringList marks;
    for (const store::Field& field : table.fields) {
        names << store::quoted(field.name);
        marks << QStringLiteral("?");
    }
    const QString sql = QStringLiteral("INSERT INTO ") + store::quoted(table.name) + u'(' +
                        names.join(u',') + QStringLiteral(") VALUES (") + marks.join(u',') + u')';
    std::vector<PendingRecord> left;
    for (const PendingRecord& pending : pending_) {
        store::Record record(table);
        record.set(u"date", pending.at.date());
        record.set(u"time", pending.at.time().toString(QStringLiteral("HH:mm:ss")));
        record.set(u"version", QStringLiteral("4473"));
        record.set(u"log", pending.log_text);
        QSqlQuery query(db->connection());
        bool written = query.prepare(sql);
        // A failed prepare skips both binding and execution, and the record goes back to the
        // waiting list.
        for (size_t i = 0; written && i < table.fields.size(); ++i) {
            query.addBindValue(db->to_sql(table.fields[i], record.at(i)));
        }
        written = written && query.exec();
        if (!written) {
            left.push_back(pending);
        }
    }
    const bool all_written = left.empty();
    pending_ = std::move(left);
    return all_written;
}

// The order of the checks matters: a failure while the log is opening, a missing ACCESS_ name and
// a busy resource are settled first, without log or box. What remains is logged, shown and
// answered by the user's choice.
ErrorAction ErrorHandler::error_handler(int code, const QString& message, const QString& command,
                                        const QString& program, int /*line*/) {
    if (logging_) {
        std::fprintf(stderr, "the error log cannot be opened: %s\n", message.toUtf8().constData());
        return ErrorAction::ignore;
    }
    // With the developer marker present, a missing ACCESS_ name goes on to the log and the box
    // like any other error.
    if (code == code_name_not_found && message.contains(u"ACCESS_") &&
        !developer_marker_present(settings_.data_dir)) {
        return ErrorAction::ignore;
    }
    // No limit is set on the number of retries here. Code 1707 can come only from a direct call,
    // since error_code never returns it.
    if (code == code_access_denied || code == code_index_not_found) {
        settings_.pause();
        return ErrorAction::retry;
    }
    const QDateTime at = settings_.clock();
    QString shown_message = message;
    if (code == code_table_corrupted) {
        // Keeps what follows the last slash of either kind, in the log as well as in the box:
        // "damaged: C:\data\main.db" becomes "main.db". A message without a slash stays whole.
        const qsizetype cut = std::max(message.lastIndexOf(u'\\'), message.lastIndexOf(u'/'));
        if (cut >= 0) {
            shown_message = message.mid(cut + 1);
        }
    }
    const QString log_text = error_log_text(shown_message, command, code, program);
    // Logged before the box opens, so the error is on record whatever the user chooses; a log
    // that cannot be written still lets the box tell the user.
    if (!write_log(at, log_text)) {
        std::fprintf(stderr, "error %d not logged: %s\n", code, shown_message.toUtf8().constData());
    }
    mtext_ = box_text(code, log_text);
    // With no box set, the choice stays abort and the program is ended.
    ErrorChoice choice = ErrorChoice::abort;
    if (settings_.box != nullptr) {
        choice = settings_.box->show_error(code, mtext_);
    }
    // Overrides whatever the box returned, so a damaged database cannot be retried or ignored.
    if (code == code_table_corrupted) {
        choice = ErrorChoice::ok;
    }
    switch (choice) {
    case ErrorChoice::retry:
        return ErrorAction::retry;
    case ErrorChoice::ignore:
        return ErrorAction::ignore;
    case ErrorChoice::ok:
    case ErrorChoice::abort:
        break;
    }
    // end_program may return, as it does in tests; the caller then still gets `end`.
    if (settings_.end_program) {
        settings_.end_program();
    }
    return ErrorAction::end;
}

ErrorAction ErrorHandler::handle(const RuntimeError& error) {
    // A failure without a reason leaves the user nothing to read and the log nothing to go
    // on: it says so, and where it came from, rather than nothing.
    const QString message =
        error.message.trimmed().isEmpty()
            ? QStringLiteral("no reason was given for this failure (a fault of the program, "
                             "please report it)")
            : error.message;
    return error_handler(error.code(), message, error.command, program_name(error.where),
                         static_cast<int>(error.where.line()));
}

void ErrorHandler::outage(const store::Outage& outage) {
    const QString line = store::outage_line(outage);
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
    const QString log_text =
        error_log_text(line, QStringLiteral("connect to ") + outage.server, code_unnumbered,
                       program_name(std::source_location::current()));
    if (!outage.back) {
        // Kept until the database is back: written with the line that ends the outage.
        pending_.push_back({settings_.clock(), log_text});
    } else if (!write_log(settings_.clock(), log_text)) {
        std::fprintf(stderr, "the outage was not logged\n");
    }
    if (waiting_display_) {
        waiting_display_(!outage.back);
    }
}

// Applies none of error_handler's special cases: a busy or corrupt failure is logged with its full
// message, with no pause and no retry.
void ErrorHandler::log_only(const RuntimeError& error) {
    const QString log_text =
        error_log_text(error.message, error.command, error.code(), program_name(error.where));
    std::fprintf(stderr, "%s\n", error.message.toUtf8().constData());
    if (!write_log(settings_.clock(), log_text)) {
        std::fprintf(stderr, "error %d not logged\n", error.code());
    }
}

void install_error_hook(std::shared_ptr<ErrorHandler> handler) {
    {
        std::lock_guard lock(installed_mutex);
        installed_slot() = handler;
    }
    if (!handler) {
        store::set_error_hook({});
        store::set_outage_hook({});
        return;
    }
    store::set_outage_hook([handler](const store::Outage& outage) { handler->outage(outage); });
    store::set_error_hook([handler](const store::Failure& failure) {
        return store_reply(handler->handle(runtime_error_from(failure)));
    });
}

// Returns a copy taken under the lock, so a handler in use survives its removal by another thread.
std::shared_ptr<ErrorHandler> installed_error_handler() {
    std::lock_guard lock(installed_mutex);
    return installed_slot();
}

// Gives the failing point the handler's decision, which `guarded` uses to run the operation again
// or give up. Without a handler the command is cut to 200 characters to keep a long statement from
// flooding stderr.
ErrorAction report_error(const RuntimeError& error) {
    if (std::shared_ptr<ErrorHandler> handler = installed_error_handler()) {
        return handler->handle(error);
    }
    std::fprintf(stderr, "error %d: %s\n  in: %s\n", error.code(),
                 error.message.toUtf8().constData(), error.command.left(200).toUtf8().constData());
    return ErrorAction::ignore;
}

void log_error(const RuntimeError& error) {
    if (std::shared_ptr<ErrorHandler> handler = installed_error_handler()) {
        handler->log_only(error);
        return;
    }
    std::fprintf(stderr, "error %d: %s\n", error.code(), error.message.toUtf8().constData());
}

} // namespace runtime

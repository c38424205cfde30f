#pragma once
// The one error hook: every run-time failure not handled on the spot is logged to `errorlog` and
// shown in the error box, which answers Abort, Retry or Ignore (Ok alone for a damaged database).
// No widgets here: the box is an interface that runtime_ui implements.

#include "store/database.h"
#include "store/failure.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <vector>

namespace runtime {

// The codes that have rules of their own; every other failure keeps its own whole number.
inline constexpr int code_name_not_found = 12;
inline constexpr int code_printer_not_ready = 125;
inline constexpr int code_invalid_seek = 1103;
inline constexpr int code_access_denied = 1705;
inline constexpr int code_index_not_found = 1707;
inline constexpr int code_table_corrupted = 2091;
// A failure that brings no usable number of its own.
inline constexpr int code_unnumbered = 1526;

// Our own failure kinds, as any part of the program meets them.
enum class ErrorKind {
    busy,              // a database or file held by another station: retried after a pause
    corrupt,           // a damaged database ("file is not a database", a corruption error)
    printer_not_ready, // a printer that cannot print
    name_not_found,    // a missing variable or setting
    damaged_index,
    other, // keeps its native number
};

// The one place where our failure kinds become the codes of the table. A native number that is
// absent, not positive, or one of the codes with rules of their own becomes code_unnumbered, so
// an engine's number can never pass for a busy table or a damaged database.
int error_code(ErrorKind kind, int native_code);
ErrorKind error_kind(store::FailureKind kind);

// One failure for the handler.
struct RuntimeError {
    ErrorKind kind = ErrorKind::other;
    int native_code = 0;
    QString message;
    QString command; // what was being done: the statement, "read default.mem", "print ..."
    std::source_location where =
        std::source_location::current(); // the caller of the failing routine

    int code() const { return error_code(kind, native_code); }
};
RuntimeError runtime_error_from(const store::Failure& failure);

// The error box's choice (`xaction`).
enum class ErrorChoice { ok, abort, retry, ignore };

// What the handler tells the failing point.
enum class ErrorAction { ignore, retry, end };

// The error box: shows `mtext`, offers the buttons for `xerror`, returns the choice.
class ErrorBox {
public:
    virtual ~ErrorBox() = default;
    virtual ErrorChoice show_error(int xerror, const QString& mtext) = 0;
};

// The program name for "Program: " — the file name of a source location, without its folder.
QString program_name(const std::source_location& where);

// The four labelled entries, each followed by two line breaks.
QString error_log_text(const QString& message, const QString& command, int code,
                       const QString& program);

struct ErrorHandlerSettings {
    QString data_dir; // working folder: the developer marker file lives here
    QString support_phone = QStringLiteral("your dealer's support line");
    // A fresh connection for each log record, so a broken connection of the failing code is
    // never used to log its own failure.
    std::function<std::unique_ptr<store::Database>()> open_log;
    ErrorBox* box = nullptr;
    // Closes every window and table and ends the program; tests observe it instead.
    std::function<void()> end_program;
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    // The short pause before a busy table or file is tried again.
    std::function<void()> pause;
};

class ErrorHandler {
public:
    explicit ErrorHandler(ErrorHandlerSettings settings);

    // The hook target: code, message, failing command, program name, line number.
    ErrorAction error_handler(int code, const QString& message, const QString& command,
                              const QString& program, int line);
    ErrorAction handle(const RuntimeError& error);
    // Writes the failure to `errorlog` and to standard error without asking anyone: for what the
    // program can go on from by itself.
    void log_only(const RuntimeError& error);

    // What the box showed last (`mtext`), and the records not yet written to the log (they are
    // written before the next one).
    const QString& mtext() const { return mtext_; }
    int unlogged_records() const { return static_cast<int>(pending_.size()); }

    // The text the box shows for a code and its log text.
    QString box_text(int code, const QString& log_text) const;

    // The store's database out of reach and back: one line each on standard error, both
    // written to `errorlog` once the database is back, and the screen's waiting display
    // switched on and off (no box: the box comes only when the wait outlasts its limit).
    void outage(const store::Outage& outage);
    void set_waiting_display(std::function<void(bool waiting)> display) {
        waiting_display_ = std::move(display);
    }

private:
    bool write_log(const QDateTime& at, const QString& log_text);

    struct PendingRecord {
        QDateTime at;
        QString log_text;
    };

    ErrorHandlerSettings settings_;
    QString mtext_;
    std::vector<PendingRecord> pending_;
    bool logging_ = false;
    std::function<void(bool waiting)> waiting_display_;
};

// Installs the handler as the store's hook and as the target of report_error; an empty pointer
// removes both (the program's shut-down).
void install_error_hook(std::shared_ptr<ErrorHandler> handler);
std::shared_ptr<ErrorHandler> installed_error_handler();

// For failures outside the store (settings files, printers, files): goes through the installed
// handler; without one it is written to stderr and ignored.
ErrorAction report_error(const RuntimeError& error);

// Logs a failure the program goes on from without asking anyone: through the installed handler
// to `errorlog` and standard error; without one, to standard error.
void log_error(const RuntimeError& error);

// Runs one whole operation under the handler. The operation returns its result, or fills `error`
// and returns nullopt. Retry runs it again, Ignore gives nullopt, Abort ends the program (and
// gives nullopt when the injected end returns, as in tests).
template <class T, class Operation> std::optional<T> guarded(Operation&& operation) {
    for (;;) {
        RuntimeError error;
        std::optional<T> result = operation(error);
        if (result) {
            return result;
        }
        if (report_error(error) != ErrorAction::retry) {
            return std::nullopt;
        }
    }
}

} // namespace runtime

#pragma once
// How the store reports a failed operation. The store never includes the runtime: the runtime
// installs the one hook, which logs, asks the user and says whether to retry.

#include <QString>
#include <functional>
#include <source_location>

namespace store {

enum class FailureKind {
    busy,       // locked or busy: retried silently by the store, never reaches the hook
    corrupt,    // a damaged database file
    connection, // the server cannot be reached or the file cannot be opened
    statement,  // any other failed statement
    file,       // a file of the data folder could not be read or written
};

struct Failure {
    FailureKind kind = FailureKind::statement;
    int native_code = 0;  // the engine's own whole number, when it has one
    QString native_state; // PostgreSQL SQLSTATE or SQLite's code as text
    QString message;
    QString command; // the failing statement
    std::source_location where;
};

enum class Reply { retry, ignore, abort };

using ErrorHook = std::function<Reply(const Failure&)>;

// Installs the hook; an empty hook restores the default (report on stderr, ignore).
void set_error_hook(ErrorHook hook);
Reply report_failure(const Failure& failure);

// The database server out of reach: the store waits for it and tells the program once when the
// wait begins and once when the server is back, so that the program can say so without a box.
struct Outage {
    bool back = false; // false: the wait begins; true: the server answers again
    QString reason;    // why it cannot be reached (the wait's beginning)
    QString server;    // "PostgreSQL at HOST:PORT database DB"
    qint64 waited_ms = 0;
};
using OutageHook = std::function<void(const Outage&)>;

// Installs the hook; an empty hook restores the default (one line on stderr for each).
void set_outage_hook(OutageHook hook);
void report_outage(const Outage& outage);
// The line a program writes for either end of an outage.
QString outage_line(const Outage& outage);

} // namespace store

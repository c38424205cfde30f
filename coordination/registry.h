#pragma once
// The station registry (`tavix_machines`) and the per-event control record (`tavix_control`):
// the only channel between the stations and the store's FFL application. Every operation runs a
// fresh query, so each poll sees what the other parties wrote last.

#include "store/database.h"
#include "store/record.h"

#include <QString>
#include <optional>
#include <vector>

namespace coordination {

// Station statuses.
inline const QString status_ready = QStringLiteral("READY");
inline const QString status_ffl_review = QStringLiteral("FFL Review");
inline const QString status_shutdown = QStringLiteral("SHUTDOWN");
inline const QString status_examiner = QStringLiteral("EXAMINER");
inline const QString status_authorized = QStringLiteral("AUTHORIZED");

// Control statuses.
inline const QString control_ffl1 = QStringLiteral("FFL1");
inline const QString control_cust = QStringLiteral("CUST");
inline const QString control_ffl2 = QStringLiteral("FFL2");
inline const QString control_nicscust = QStringLiteral("NICSCUST");
inline const QString control_nicsffl = QStringLiteral("NICSFFL");
inline const QString control_editcust = QStringLiteral("EDITCUST");
inline const QString control_editffl = QStringLiteral("EDITFFL");
inline const QString control_cancel = QStringLiteral("CANCEL");

// Every control status, in the order of an event's life.
const std::vector<QString>& control_statuses();
// The transaction types D, S, L, P, M, T.
const std::vector<QString>& transaction_types();
// The edit flags' item names without `edit_`: "9", "10", "10a", ..., "dsg".
const std::vector<QString>& edit_items();

// A customer station's name: the computer name, trimmed and upper case.
QString tavix_station_name(const QString& computer_name);
// An examiner station's name: "ATF-" + the customer station's name.
QString scrutor_station_name(const QString& computer_name);

struct StationRow {
    bool found = false; // false: the row is missing and every value reads empty
    QString machine;
    QString status;
    qint64 event = 0;
    // The station's own poll has seen this READY (cleared by any write of status or event).
    bool ready_polled = false;
};

// The registry operations, each on one station's own row.
class Registry {
public:
    explicit Registry(store::Database& db) : db_(db) {}

    // Finds the row (appending it when missing) and sets its status; `event` is left unchanged.
    bool register_station(const QString& machine, const QString& status);
    StationRow poll(const QString& machine);
    // Deletes the row; true when one was deleted.
    bool unregister(const QString& machine);

    bool set_status(const QString& machine, const QString& status);
    bool set_event(const QString& machine, qint64 event);
    // Status READY with no event: how a cancel, finished editing or the store end an event.
    bool set_ready(const QString& machine);
    // A customer station's poll has seen its row READY without an event: the store may write
    // the next event at once. Nothing is marked when the row changed since the poll read it.
    bool mark_ready_polled(const QString& machine);

    std::vector<StationRow> all();

private:
    store::Database& db_;
};

// The control record operations.
class Control {
public:
    explicit Control(store::Database& db) : db_(db) {}

    std::optional<store::Record> read(qint64 event);
    bool set_status(qint64 event, const QString& status);
    bool set_custpage(qint64 event, const QString& page);
    bool set_tavix_num(qint64 event, qint64 tavix_num);
    // One of the signature flags (ec_add ... e2_del); Tavix only ever sets them.
    bool set_flag(qint64 event, const QString& flag);

private:
    store::Database& db_;
};

// True when a control status names the form by `tavix_num` (recertification and edits).
bool found_by_tavix_num(const QString& control_status);

// The form record of an event as the poll positions it, and its firearm lines.
std::optional<store::Record> read_form(store::Database& db, const store::Record& control,
                                       qint64 station_event);
std::vector<store::Record> guns_by_event(store::Database& db, qint64 event);
std::vector<store::Record> guns_by_tavix_num(store::Database& db, qint64 tavix_num);

} // namespace coordination

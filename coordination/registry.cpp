#include "coordination/registry.h"

#include "runtime/functions.h"
#include "runtime/text.h"

namespace coordination {
namespace {

const store::Table& machines() {
    return store::table(u"tavix_machines");
}
const store::Table& controls() {
    return store::table(u"tavix_control");
}

// The text comparison of stored statuses: trimmed and upper case.
QString norm(const QString& s) {
    return s.trimmed().toUpper();
}

// Rows are matched on the trimmed name so that a padded row written by another program is
// still found.
const QString by_machine = QStringLiteral("TRIM(machine) = ?");

} // namespace

const std::vector<QString>& control_statuses() {
    static const std::vector<QString> all = {control_ffl1,     control_cust,    control_ffl2,
                                             control_nicscust, control_nicsffl, control_editcust,
                                             control_editffl,  control_cancel};
    return all;
}

const std::vector<QString>& transaction_types() {
    static const std::vector<QString> all = {QStringLiteral("D"), QStringLiteral("S"),
                                             QStringLiteral("L"), QStringLiteral("P"),
                                             QStringLiteral("M"), QStringLiteral("T")};
    return all;
}

const std::vector<QString>& edit_items() {
    // Built once from the table definition, so a new edit_ column appears here by itself. "edit_"
    // is five characters long, so "edit_10a" gives "10a".
    static const std::vector<QString> all = [] {
        std::vector<QString> items;
        for (const store::Field& f : controls().fields) {
            if (f.name.startsWith(u"edit_")) {
                items.push_back(f.name.mid(5));
            }
        }
        return items;
    }();
    return all;
}

QString tavix_station_name(const QString& computer_name) {
    return norm(computer_name);
}

// " shop-2 " gives "ATF-SHOP-2", so an examiner and a customer station on one computer have
// separate rows.
QString scrutor_station_name(const QString& computer_name) {
    return QStringLiteral("ATF-") + tavix_station_name(computer_name);
}

// Only the stored name is trimmed in the comparison, here and in the methods below. The caller
// must pass a name without padding, as tavix_station_name() returns it, or an existing row is
// missed and another is added.
bool Registry::register_station(const QString& machine, const QString& status) {
    if (db_.count(machines(), by_machine, {machine}) > 0) {
        return db_.update(machines(), {{QStringLiteral("status"), status}}, by_machine, {machine});
    }
    store::Record row(machines());
    row.set(u"machine", machine);
    row.set(u"status", status);
    return db_.insert(row);
}

StationRow Registry::poll(const QString& machine) {
    StationRow row;
    if (auto r = db_.select_first(machines(), by_machine, {machine})) {
        row.found = true;
        row.machine = r->text(u"machine").trimmed();
        row.status = r->text(u"status").trimmed();
        row.event = r->integer(u"event");
        row.ready_polled = r->logical(u"ready_polled");
    }
    return row;
}

bool Registry::unregister(const QString& machine) {
    return db_.remove(machines(), by_machine, {machine}) > 0;
}

bool Registry::set_status(const QString& machine, const QString& status) {
    return db_.update(machines(), {{QStringLiteral("status"), status}}, by_machine, {machine});
}

bool Registry::set_event(const QString& machine, qint64 event) {
    return db_.update(machines(), {{QStringLiteral("event"), event}}, by_machine, {machine});
}

// Both columns go into one update. With set_status() followed by set_event(), a poll between the
// two could read READY beside the old event.
bool Registry::set_ready(const QString& machine) {
    return db_.update(machines(),
                      {{QStringLiteral("status"), status_ready}, {QStringLiteral("event"), 0}},
                      by_machine, {machine});
}

bool Registry::mark_ready_polled(const QString& machine) {
    return db_.update(machines(), {{QStringLiteral("ready_polled"), true}},
                      by_machine + QStringLiteral(" AND UPPER(TRIM(status)) = ? AND event = 0"),
                      {machine, status_ready});
}

std::vector<StationRow> Registry::all() {
    std::vector<StationRow> rows;
    for (const store::Record& r : db_.select(machines(), {}, {}, QStringLiteral("machine"))) {
        rows.push_back({true, r.text(u"machine").trimmed(), r.text(u"status").trimmed(),
                        r.integer(u"event"), r.logical(u"ready_polled")});
    }
    return rows;
}

std::optional<store::Record> Control::read(qint64 event) {
    return db_.find(controls(), u"event", event);
}

bool Control::set_status(qint64 event, const QString& status) {
    return db_.update(controls(), {{QStringLiteral("status"), status}}, QStringLiteral("event = ?"),
                      {event});
}

bool Control::set_custpage(qint64 event, const QString& page) {
    return db_.update(controls(), {{QStringLiteral("custpage"), page}}, QStringLiteral("event = ?"),
                      {event});
}

// read_form() relies on this number once the status is one of a recertification or an edit, so it
// has to be stored before such a status is set.
bool Control::set_tavix_num(qint64 event, qint64 tavix_num) {
    return db_.update(controls(), {{QStringLiteral("tavix_num"), tavix_num}},
                      QStringLiteral("event = ?"), {event});
}

// The flag becomes a column name in the update, so it must come from the program and not from
// input. "ec_add" passes; "status" ends the process at once, before the database is touched.
bool Control::set_flag(qint64 event, const QString& flag) {
    if (!flag.endsWith(u"_add") && !flag.endsWith(u"_del")) {
        qFatal("not a signature flag: %s", qPrintable(flag));
    }
    return db_.update(controls(), {{flag, true}}, QStringLiteral("event = ?"), {event});
}

bool found_by_tavix_num(const QString& control_status) {
    // On the status as the station derives its state from it, so that a recertification or an
    // edit always finds (and writes) the numbered form.
    const QString s = norm(control_status);
    // The statuses meant are NICSCUST, NICSFFL, EDITCUST and EDITFFL. This counts on text_equals()
    // accepting a longer first text that begins with the second, so the order of the arguments
    // matters.
    return runtime::text_equals(s, u"NICS") || runtime::text_equals(s, u"EDIT");
}

// With status EDITCUST and tavix_num 4012 the form numbered 4012 is read and station_event is
// ignored. With status CUST the form is found by station_event, as it need not have a number yet.
std::optional<store::Record> read_form(store::Database& db, const store::Record& control,
                                       qint64 station_event) {
    const store::Table& forms = store::table(u"tavix_forms");
    if (found_by_tavix_num(control.text(u"status"))) {
        return db.find(forms, u"tavix_num", control.integer(u"tavix_num"));
    }
    return db.find(forms, u"event", station_event);
}

std::vector<store::Record> guns_by_event(store::Database& db, qint64 event) {
    return db.select(store::table(u"tavix_guns"), QStringLiteral("event = ?"), {event},
                     QStringLiteral("gunline"));
}

// The counterpart of guns_by_event() for forms found by number; both give the lines in gunline
// order.
std::vector<store::Record> guns_by_tavix_num(store::Database& db, qint64 tavix_num) {
    return db.select(store::table(u"tavix_guns"), QStringLiteral("tavix_num = ?"), {tavix_num},
                     QStringLiteral("gunline"));
}

} // namespace coordination

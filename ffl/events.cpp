#include "ffl/events.h"

#include "coordination/registry.h"
#include "ffl/form_pdf.h"
#include "ffl/options.h"
#include "ffl/station_names.h"
#include "ffl/suggest.h"
#include "ffl/validation.h"
#include "runtime/dates.h"
#include "store/database.h"
#include "store/lock_wait.h"
#include "store/open.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTime>
#include <QVariantMap>
#include <algorithm>
#include <memory>
#include <optional>

namespace ffl {
namespace {

using namespace coordination;

// One command line: its options taken out as they are read, the rest left as positionals.
class Args {
public:
    explicit Args(QStringList args) : args_(std::move(args)) {}

    std::optional<QString> option(const QString& name) {
        known_ << name;
        const int i = args_.indexOf(name);
        if (i < 0) {
            return std::nullopt;
        }
        // "--data --json": the next option is no value.
        if (i + 1 >= args_.size() || args_.at(i + 1).startsWith(u"--")) {
            missing_ = name;
            args_.removeAt(i);
            return std::nullopt;
        }
        const QString v = args_.at(i + 1);
        args_.remove(i, 2);
        return v;
    }
    QStringList options(const QString& name) {
        QStringList all;
        while (auto v = option(name)) {
            all << *v;
        }
        return all;
    }
    bool flag(const QString& name) {
        known_ << name;
        return args_.removeAll(name) > 0;
    }
    // Whatever is left once every option was read; an unknown option is an error.
    QString problem() const {
        if (!missing_.isEmpty()) {
            note_usage_error();
            return missing_ + QStringLiteral(" needs a value");
        }
        for (const QString& a : args_) {
            if (a.startsWith(u"--")) {
                note_usage_error();
                return QStringLiteral("unknown option ") + a + did_you_mean(a, known_);
            }
        }
        return {};
    }
    const QStringList& positionals() const { return args_; }
    // The option was on the command line, with or without its value.
    bool given(const QString& name) const { return missing_ == name || args_.contains(name); }

private:
    QStringList args_;
    // The last option found without a value; empty when there was none.
    QString missing_;
    QStringList known_; // every option asked for, for the nearest to a mistyped one
};

struct Context {
    std::unique_ptr<store::Database> db;
    QString data_dir;
    bool json = false;
};

// The result is the command's exit code, so a handler can return it directly. Helpers that return
// an optional drop it, and their callers return 1 without writing a second reason.
int fail(QTextStream& err, const QString& command, const QString& reason) {
    return fail_line(err, command, reason);
}

// Opens the data folder named by --data (default: the working folder).
std::optional<Context> open(Args& args, const QString& command, QTextStream& err) {
    Context c;
    c.json = args.flag(QStringLiteral("--json"));
    const auto data = args.option(QStringLiteral("--data"));
    if (!data && args.given(QStringLiteral("--data"))) {
        note_usage_error();
        fail(err, command, QStringLiteral("--data needs a value"));
        return std::nullopt;
    }
    const QString dir = QDir(data.value_or(QDir::currentPath())).absolutePath();
    QString error;
    c.data_dir = dir;
    c.db = store::open_data_folder(dir, &error);
    if (!c.db) {
        fail(err, command, error);
        return std::nullopt;
    }
    return c;
}

// Looks the station up by name and kind. On nullopt the callers show the text left in `why`.
std::optional<StationRow> station(store::Database& db, const QString& name, StationKind kind,
                                  QString* why) {
    Registry registry(db);
    return find_station(registry, name, kind, why);
}

// Event numbers count up from the highest one recorded.
// Why a station cannot take a new event; empty when it can.
QString not_ready_for_event(const StationRow& row) {
    // The event is tested before the status, so a busy station gets the message that names the
    // event to end instead of just its status.
    if (row.event != 0) {
        return QStringLiteral("%1 is busy with event %2; end it first (ffl event end)")
            .arg(row.machine)
            .arg(row.event);
    }
    // A station takes an event only from READY; one that is closing would never answer it.
    if (row.status.trimmed().toUpper() != status_ready) {
        // The comparison ignores case and surrounding blanks, but the message shows the status as
        // it stands in the row.
        return QStringLiteral("%1 is %2, not %3").arg(row.machine, row.status, status_ready);
    }
    return {};
}

// A customer station enters a new event only from READY, and only a poll of its own sees
// READY: the station must have polled while READY before the next event is written, or it would
// take the new event for the old one. Its poll marks the row when it has (`ready_polled`); a row
// without the mark (a station that has not polled since, or a program that does not mark) is
// watched until it has been READY for longer than one poll (1000 ms).
constexpr int ready_settle_ms = 1200;
constexpr int wait_limit_ms = 60000; // --wait gives up after this
// The pause between two looks at the station row. At most about 24 looks (1200 / 50) fall within
// the settling time, so keep this well below ready_settle_ms or a short spell out of READY goes
// unnoticed.
constexpr int watch_step_ms = 50;

// The station a new event is for, once it has been READY for more than one poll; nullopt after
// the reason was written. With `wait` a busy station is waited for.
std::optional<StationRow> station_for_event(store::Database& db, const QString& name,
                                            const QString& command, bool wait, QTextStream& err) {
    QElapsedTimer waited, ready;
    waited.start();
    bool was_ready = false;
    for (;;) {
        QString why;
        const auto row = station(db, name, StationKind::customer, &why);
        if (row) {
            why = not_ready_for_event(*row);
        }
        if (why.isEmpty()) {
            if (row->ready_polled) {
                return row;
            }
            if (!was_ready) {
                ready.start();
                was_ready = true;
            }
            if (ready.elapsed() > ready_settle_ms) {
                return row;
            }
        } else {
            // No such customer station: nothing to wait for.
            if (!wait || !row || waited.elapsed() > wait_limit_ms) {
                fail(err, command,
                     was_ready ? why + QStringLiteral(" (it was READY for less than one poll; "
                                                      "try again, or use --wait)")
                               : why);
                return std::nullopt;
            }
            was_ready = false;
        }
        QThread::msleep(watch_step_ms);
    }
}

// The store has taken in which signature images the event changed: it clears the flags.
QStringList take_signature_flags(store::Database& db, qint64 event) {
    // Holds the flags as they were before clearing, since that is the caller's one chance to learn
    // of them. An event without a control record gives an empty list.
    QStringList set;
    const auto control = Control(db).read(event);
    if (!control) {
        return set;
    }
    QVariantMap cleared;
    // The two loops build the eight field names ec_add, ec_del, er_add and so on; the returned
    // list keeps this order.
    for (const char* kind : {"ec", "er", "e1", "e2"}) {
        for (const char* what : {"_add", "_del"}) {
            const QString flag = QLatin1String(kind) + QLatin1String(what);
            if (control->logical(flag)) {
                set << flag;
            }
            // Flags that are already false are included too, so a single update covers all eight
            // fields.
            cleared.insert(flag, false);
        }
    }
    // With no flag set, the record is left untouched and no write takes place.
    if (!set.isEmpty()) {
        db.update(store::table(u"tavix_control"), cleared, QStringLiteral("event = ?"), {event});
    }
    return set;
}

// On an empty table MAX gives one row holding NULL, which reads as 0, so the first event is 1;
// with 41 as the highest, the next is 42. Two callers at once could get the same number, so call
// it only inside begin_event's exclusive transaction.
qint64 next_event(store::Database& db) {
    auto q = db.exec(QStringLiteral("SELECT MAX(event) FROM tavix_control"));
    qint64 last = 0;
    if (q && q->next()) {
        last = q->value(0).toLongLong();
    }
    return last + 1;
}

// A width of 0 or less means the field has no limit. Length is counted in UTF-16 units. The field
// must exist in the table, because the pointer is used without a test.
bool fits(const store::Table& t, QStringView field, const QString& value) {
    const store::Field* f = t.field(field);
    return f->width <= 0 || value.size() <= f->width;
}

// A firearm line "MAKER|MODEL|SERIAL|TYPE|CALIBER|ITEM".
std::optional<store::Record> gun_line(const QString& text, int line, QString* reason) {
    const store::Table& t = store::table(u"tavix_guns");
    const QStringList parts = text.split(u'|');
    // Empty parts count, so "ACME|X1|S123|PISTOL||" has its six parts, with caliber and item left
    // blank. A value cannot itself contain the separator.
    if (parts.size() != 6) {
        *reason = QStringLiteral("gun line \"%1\" must be MAKER|MODEL|SERIAL|TYPE|CALIBER|ITEM")
                      .arg(text);
        return std::nullopt;
    }
    store::Record r(t);
    r.set(u"gunline", line);
    // In the order of the first five parts of the line: one index picks both the field and its
    // text, so the two orders must change together.
    const char* fields[] = {"gunman", "gunmod", "serial", "guntype", "guncal"};
    for (int i = 0; i < 5; ++i) {
        // Control characters are looked for in the untrimmed part. Trimming first would silently
        // drop a tab or line break at either end.
        const QString field = QString::fromLatin1(fields[i]);
        *reason = control_character_problem(QStringLiteral("gun line %1: %2").arg(line).arg(field),
                                            parts.at(i));
        if (!reason->isEmpty()) {
            return std::nullopt;
        }
        // Trimmed before the width test, so padding around a separator does not count towards the
        // length.
        const QString v = parts.at(i).trimmed();
        if (!fits(t, field, v)) {
            *reason = QStringLiteral("gun line %1: %2 is longer than %3 characters")
                          .arg(line)
                          .arg(field)
                          .arg(t.field(field)->width);
            return std::nullopt;
        }
        r.set(field, v);
    }
    // Part 0 is the maker and part 2 the serial number. Model, type and caliber may stay empty.
    if (parts.at(0).trimmed().isEmpty() || parts.at(2).trimmed().isEmpty()) {
        *reason = QStringLiteral("gun line %1 needs a maker and a serial number").arg(line);
        return std::nullopt;
    }
    const QString item = parts.at(5).trimmed();
    // An empty item is stored as 0. Otherwise it must be a whole number, not negative, in at most
    // nine characters: "000123" becomes 123, while "-5" and "1234567890" are refused. The largest
    // value, 999999999, fits a 32-bit integer.
    bool ok = item.isEmpty();
    const qlonglong number = item.isEmpty() ? 0 : item.toLongLong(&ok);
    if (!ok || number < 0 || item.size() > 9) {
        *reason =
            QStringLiteral("gun line %1: item \"%2\" is not an item number").arg(line).arg(item);
        return std::nullopt;
    }
    r.set(u"item", number);
    return r;
}

// Zero to ten in words, anything else in digits: 3 gives "THREE", 12 gives "12". It supplies the
// form's quantity when --qty is absent.
QString spelled(int n) {
    static const char* words[] = {"ZERO", "ONE",   "TWO",   "THREE", "FOUR", "FIVE",
                                  "SIX",  "SEVEN", "EIGHT", "NINE",  "TEN"};
    return n >= 0 && n <= 10 ? QString::fromLatin1(words[n]) : QString::number(n);
}

// Creates the control record and the form's records, then points the station at the event, so
// that the station never sees an event whose records are missing.
int begin_event(store::Database& db, const QString& station_name, store::Record control,
                const std::optional<store::Record>& form, std::vector<store::Record> guns,
                const QString& command, QTextStream& out, QTextStream& err) {
    if (!db.begin_exclusive()) {
        return fail(err, command, QStringLiteral("the database is not available"));
    }
    // Two consoles starting events at once must not draw the same number. The table's lock
    // also waits for every open transaction that wrote it: a while, then it names them.
    if (db.engine() == store::Engine::postgresql) {
        QSqlQuery q(db.connection());
        if (!q.exec(store::lock_wait_limit()) ||
            !q.exec(QStringLiteral("LOCK TABLE tavix_control IN SHARE ROW EXCLUSIVE MODE"))) {
            const QSqlError e = q.lastError();
            db.rollback();
            if (store::gave_up_waiting(e)) {
                store::LockScope scope;
                scope.schema = db.settings().schema;
                scope.table = QStringLiteral("tavix_control");
                scope.writers_only = true;
                return fail(err, command, store::lock_wait_refusal(db.connection(), scope));
            }
            return fail(err, command,
                        QStringLiteral("the database is not available: ") +
                            store::one_line(e.text()));
        }
    }
    // Still READY without an event now that the write is exclusive (another console may have
    // been quicker).
    const StationRow now = Registry(db).poll(station_name);
    const QString taken = now.found ? not_ready_for_event(now) : QStringLiteral("no station");
    if (!taken.isEmpty()) {
        db.rollback();
        return fail(err, command, taken);
    }
    const qint64 event = next_event(db);
    control.set(u"event", event);
    bool ok = db.insert(control);
    if (ok && form) {
        store::Record f = *form;
        f.set(u"event", event);
        ok = db.insert(f);
    }
    for (store::Record& g : guns) {
        g.set(u"event", event);
        ok = ok && db.insert(g);
    }
    ok = ok && Registry(db).set_event(station_name, event) && db.commit();
    if (!ok) {
        db.rollback();
        return fail(err, command, QStringLiteral("the event could not be written"));
    }
    out << event << "\n";
    return 0;
}

int event_start(Context& c, Args& args, QTextStream& out, QTextStream& err) {
    const QString command = QStringLiteral("event start");
    const auto name = args.option(QStringLiteral("--station"));
    const QString type = args.option(QStringLiteral("--type")).value_or(QString()).toUpper();
    const QString status = args.option(QStringLiteral("--status")).value_or(control_ffl1).toUpper();
    const QString ffl_station =
        args.option(QStringLiteral("--ffl-station")).value_or(QStringLiteral("FFL"));
    const QStringList gun_texts = args.options(QStringLiteral("--gun"));
    const auto qty = args.option(QStringLiteral("--qty"));
    const auto redeemed = args.option(QStringLiteral("--redeemed"));
    const bool private_party = args.flag(QStringLiteral("--private-party"));
    const bool wait = args.flag(QStringLiteral("--wait"));
    if (const QString p = args.problem(); !p.isEmpty()) {
        return fail(err, command, p);
    }
    if (!name) {
        return fail(err, command, QStringLiteral("--station NAME is required"));
    }
    for (const auto& [option, value] : {std::pair{"--ffl-station", ffl_station},
                                        {"--qty", qty.value_or(QString())},
                                        {"--redeemed", redeemed.value_or(QString())}}) {
        if (const QString p = control_character_problem(QString::fromLatin1(option), value);
            !p.isEmpty()) {
            return fail(err, command, p);
        }
    }
    const auto& types = transaction_types();
    if (std::find(types.begin(), types.end(), type) == types.end()) {
        return fail(err, command, QStringLiteral("--type must be one of D, S, L, P, M, T"));
    }
    if (status != control_ffl1 && status != control_cust) {
        return fail(err, command, QStringLiteral("--status must be FFL1 or CUST"));
    }
    const store::Table& control_table = store::table(u"tavix_control");
    const store::Table& forms = store::table(u"tavix_forms");
    if (!fits(control_table, u"fflmach", ffl_station)) {
        return fail(err, command, QStringLiteral("--ffl-station is too long"));
    }
    std::vector<store::Record> guns;
    for (const QString& text : gun_texts) {
        QString reason;
        auto g = gun_line(text, static_cast<int>(guns.size()) + 1, &reason);
        if (!g) {
            return fail(err, command, reason);
        }
        guns.push_back(*g);
    }
    const QString quantity = qty.value_or(spelled(static_cast<int>(guns.size())));
    if (!fits(forms, u"e6_qty", quantity) ||
        !fits(forms, u"e7_list", redeemed.value_or(QString()))) {
        return fail(err, command, QStringLiteral("--qty or --redeemed is too long"));
    }

    // The input is checked before the station is watched, so a bad line fails at once.
    const auto row = station_for_event(*c.db, *name, command, wait, err);
    if (!row) {
        return 1;
    }
    store::Record control(control_table);
    control.set(u"status", status);
    control.set(u"type", type);
    control.set(u"fflmach", ffl_station);
    store::Record form(forms);
    form.set(u"type", type);
    // The event's date names the year folder its form's PDF is filed in.
    form.set(u"date", QDate::currentDate());
    form.set(u"time", QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    form.set(u"e6_qty", quantity);
    form.set(u"e7_redm", redeemed.has_value());
    form.set(u"e7_list", redeemed.value_or(QString()));
    form.set(u"e8_ppt", private_party);
    return begin_event(*c.db, row->machine, control, form, guns, command, out, err);
}

// Accepts whole numbers from 1 up. Zero is left out because a station row uses 0 for having no
// event.
std::optional<qint64> event_number(const QString& text) {
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok && n > 0 ? std::optional<qint64>(n) : std::nullopt;
}

// The control record that the first word names, once the words are counted; nullopt after
// the reason was written.
std::optional<store::Record> named_event(Context& c, Args& args, const QString& command,
                                         qsizetype words, const QString& usage, QTextStream& err,
                                         qint64& event) {
    // The checks run from cheap to costly, and the first reason found is the one reported:
    // options, then the word count, then the database. `words` includes the event number itself
    // and must be at least 1, because word 0 is read below.
    QString reason = args.problem();
    if (reason.isEmpty() && args.positionals().size() != words) {
        reason = QStringLiteral("usage: ffl ") + usage;
    }
    std::optional<store::Record> control;
    if (reason.isEmpty()) {
        // Text that is no positive number becomes 0 and skips the lookup, so "abc" and an
        // unrecorded number get the same answer.
        event = event_number(args.positionals().at(0)).value_or(0);
        control = event > 0 ? Control(*c.db).read(event) : std::nullopt;
        if (!control) {
            reason = QStringLiteral("no event %1").arg(args.positionals().at(0));
        }
    }
    if (!reason.isEmpty()) {
        fail(err, command, reason);
    }
    return control;
}

int event_status(Context& c, Args& args, QTextStream& out, QTextStream& err) {
    const QString command = QStringLiteral("event status");
    qint64 event = 0;
    const auto current =
        named_event(c, args, command, 2, QStringLiteral("event status EVENT STATUS"), err, event);
    if (!current) {
        return 1;
    }
    Control control(*c.db);
    // named_event has already made sure that there are exactly two words.
    const QString status = args.positionals().at(1).trimmed().toUpper();
    const auto& all = control_statuses();
    // Checked against the full list first, so a misspelled status gets a different message from a
    // real one that the store may not set.
    if (std::find(all.begin(), all.end(), status) == all.end()) {
        return fail(err, command,
                    QStringLiteral("unknown status %1").arg(args.positionals().at(1)));
    }
    // FFL2, NICSFFL, EDITFFL and CANCEL are the customer station's replies, and NICSCUST and
    // EDITCUST need a form number: `recertify` and `edit` start those events.
    if (status != control_ffl1 && status != control_cust) {
        return fail(err, command,
                    QStringLiteral("the store moves an event only to %1 or %2")
                        .arg(control_ffl1, control_cust));
    }
    // The status also decides how an event's records are found: by tavix_num for these events,
    // otherwise by event number. Such an event has no form or gun rows of its own, so moving it to
    // FFL1 or CUST would cut it off from its form.
    if (found_by_tavix_num(current->text(u"status"))) {
        return fail(err, command,
                    QStringLiteral("event %1 is a recertification or edit of form %2")
                        .arg(event)
                        .arg(current->integer(u"tavix_num")));
    }
    if (!control.set_status(event, status)) {
        return fail(err, command, QStringLiteral("the status could not be written"));
    }
    out << event << " " << status << "\n";
    return 0;
}

QJsonObject json_of(const store::Record& r, bool skip_blank) {
    QJsonObject o;
    const store::Table& t = r.table();
    for (size_t i = 0; i < t.fields.size(); ++i) {
        const QVariant& v = r.at(i);
        if (skip_blank && v == store::blank_value(t.fields[i])) {
            continue;
        }
        o.insert(t.fields[i].name, t.fields[i].type == store::FieldType::date
                                       ? QJsonValue(runtime::iso_date(v.toDate()))
                                       : QJsonValue::fromVariant(v));
    }
    return o;
}

void print_record(QTextStream& out, const QString& heading, const QJsonObject& o,
                  const QStringList& order) {
    out << heading << "\n";
    for (const QString& k : order) {
        if (o.contains(k)) {
            // A value stored before control characters were kept out (or by another program)
            // is shown escaped: the clerk's terminal never acts on it.
            out << "  " << k << ": " << printable(o.value(k).toVariant().toString()) << "\n";
        }
    }
}

QStringList field_names(const store::Table& t) {
    QStringList names;
    for (const store::Field& f : t.fields) {
        names << f.name;
    }
    return names;
}

int event_show(Context& c, Args& args, QTextStream& out, QTextStream& err) {
    qint64 event = 0;
    const auto control = named_event(c, args, QStringLiteral("event show"), 1,
                                     QStringLiteral("event show EVENT"), err, event);
    if (!control) {
        return 1;
    }
    const auto form = read_form(*c.db, *control, event);
    const auto guns = found_by_tavix_num(control->text(u"status"))
                          ? guns_by_tavix_num(*c.db, control->integer(u"tavix_num"))
                          : guns_by_event(*c.db, event);
    QJsonArray gun_rows;
    for (const store::Record& g : guns) {
        gun_rows.append(json_of(g, false));
    }
    if (c.json) {
        QJsonObject all;
        all.insert(QStringLiteral("control"), json_of(*control, false));
        all.insert(QStringLiteral("form"), form ? QJsonValue(json_of(*form, true)) : QJsonValue());
        all.insert(QStringLiteral("guns"), gun_rows);
        write_json(out, all);
        return 0;
    }
    print_record(out, QStringLiteral("control"), json_of(*control, true),
                 field_names(control->table()));
    if (form) {
        print_record(out, QStringLiteral("form"), json_of(*form, true), field_names(form->table()));
    } else {
        out << "form: none\n";
    }
    for (const QJsonValue& g : gun_rows) {
        print_record(out, QStringLiteral("gun"), g.toObject(),
                     field_names(store::table(u"tavix_guns")));
    }
    return 0;
}

// The shared tail of the commands that change a station row: it refuses leftover options, finds
// the station, lets `act` write, then reports. `act` receives the machine name from the row and
// returns false when the write failed.
int station_command(Context& c, Args& args, const QString& command, const QString& name,
                    StationKind kind, const std::function<bool(Registry&, const QString&)>& act,
                    QTextStream& out, QTextStream& err) {
    if (const QString p = args.problem(); !p.isEmpty()) {
        return fail(err, command, p);
    }
    QString why;
    const auto row = station(*c.db, name, kind, &why);
    if (!row) {
        return fail(err, command, why);
    }
    Registry registry(*c.db);
    if (!act(registry, row->machine)) {
        return fail(err, command, QStringLiteral("the station row could not be written"));
    }
    // Reads the row back, so the line printed is what the store now holds and not merely what was
    // asked for.
    const StationRow now = registry.poll(row->machine);
    out << now.machine << " " << now.status << " " << now.event << "\n";
    return 0;
}

// What ending an event files: a form the buyer certified (FFL2) as its current version; a form
// recertified (NICSFFL) or edited with its certification in place (EDITCUST, EDITFFL) as its
// next version, so that the file an inspector opened before is never replaced. True when there
// was nothing to file or it was filed and recorded.
bool file_certified_form(store::Database& db, const QString& data_dir, const QString& machine,
                         qint64 event, QTextStream& out, QString* error) {
    const auto control = Control(db).read(event);
    if (!control) {
        return true;
    }
    const QString status = control->text(u"status").trimmed().toUpper();
    const bool first = status == control_ffl2;
    const bool again =
        status == control_nicsffl || status == control_editcust || status == control_editffl;
    const qint64 number = control->integer(u"tavix_num");
    const auto form = read_form(db, *control, event);
    if ((!first && !again) || number == 0 || !form || !form->logical(u"eb_cert")) {
        return true;
    }
    const int version = static_cast<int>(form->integer(u"tavix_sub")) + (again ? 1 : 0);
    QStringList filed;
    if (!file_form_pdfs(db, data_dir, number, version, &filed, error)) {
        return false;
    }
    // Only once the files are whole does the record name the version, and the station is let go
    // in the same transaction: ended again after a stop before it, the same version is filed
    // again over the same paths; after it, the station has no event left to end.
    const QString why = status == control_ffl2      ? QStringLiteral("Certified by the buyer.")
                        : status == control_nicsffl ? QStringLiteral("Recertified by the buyer.")
                                                    : QStringLiteral("Edited by the buyer.");
    store::Record edit(store::table(u"tavix_edits"));
    edit.set(u"tavix_num", number);
    edit.set(u"tavix_sub", version);
    edit.set(u"date", QDate::currentDate());
    edit.set(u"time", QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    edit.set(u"user", form->text(u"user"));
    edit.set(u"estatus", form->integer(u"estatus"));
    edit.set(u"edits", why + QStringLiteral(" Filed as ") + filed.join(QStringLiteral(", ")));
    const bool recorded =
        db.begin_exclusive() &&
        db.remove(store::table(u"tavix_edits"), QStringLiteral("tavix_num = ? AND tavix_sub = ?"),
                  {number, version}) >= 0 &&
        db.insert(edit) &&
        db.update(store::table(u"tavix_forms"), {{QStringLiteral("tavix_sub"), version}},
                  QStringLiteral("tavix_num = ?"), {number}) &&
        Registry(db).set_ready(machine) && db.commit();
    if (!recorded) {
        db.rollback();
        *error = QStringLiteral("the version could not be recorded");
        return false;
    }
    out << "event " << event << " filed: " << filed.join(u' ') << "\n";
    return true;
}

int event_end(Context& c, Args& args, QTextStream& out, QTextStream& err) {
    const auto name = args.option(QStringLiteral("--station"));
    if (!name) {
        return fail(err, QStringLiteral("event end"), QStringLiteral("--station NAME is required"));
    }
    // READY is a customer station's status; an examiner station has no event to end.
    if (const QString p = args.problem(); !p.isEmpty()) {
        return fail(err, QStringLiteral("event end"), p);
    }
    QString why;
    if (const auto row = station(*c.db, *name, StationKind::customer, &why);
        row && row->event != 0) {
        const QStringList changed = take_signature_flags(*c.db, row->event);
        if (!changed.isEmpty()) {
            out << "event " << row->event << " signatures: " << changed.join(u' ') << "\n";
        }
        // The form is filed before the station is let go: a form that could not be filed keeps
        // its event, so the store can end it again once the cause is mended.
        QString error;
        if (!file_certified_form(*c.db, c.data_dir, row->machine, row->event, out, &error)) {
            return fail(
                err, QStringLiteral("event end"),
                QStringLiteral("event %1: the form was not filed: %2").arg(row->event).arg(error));
        }
    }
    return station_command(
        c, args, QStringLiteral("event end"), *name, StationKind::customer,
        [](Registry& r, const QString& m) { return r.set_ready(m); }, out, err);
}

// A new event on an existing form: recertification (NICSCUST) or edits (EDITCUST).
int form_event(QStringList raw, const QString& command, const QString& status, QTextStream& out,
               QTextStream& err) {
    Args args(std::move(raw));
    auto c = open(args, command, err);
    if (!c) {
        return 1;
    }
    const auto name = args.option(QStringLiteral("--station"));
    const auto form_text = args.option(QStringLiteral("--form"));
    // Read only for edits. For `recertify` an --allow stays in the list and is refused as an
    // unknown option.
    const auto allow = status == control_editcust ? args.option(QStringLiteral("--allow"))
                                                  : std::optional<QString>();
    const bool wait = args.flag(QStringLiteral("--wait"));
    if (const QString p = args.problem(); !p.isEmpty()) {
        return fail(err, command, p);
    }
    if (!name || !form_text || (status == control_editcust && !allow)) {
        return fail(
            err, command,
            status == control_editcust
                ? QStringLiteral("usage: ffl edit --station NAME --form N --allow ITEM[,ITEM...]")
                : QStringLiteral("usage: ffl recertify --station NAME --form N"));
    }
    // Zero and text that is not a number skip the lookup; a negative form number is looked up like
    // any other.
    bool ok = false;
    const qint64 tavix_num = form_text->toLongLong(&ok);
    const auto form = ok && tavix_num != 0
                          ? c->db->find(store::table(u"tavix_forms"), u"tavix_num", tavix_num)
                          : std::nullopt;
    if (!form) {
        return fail(err, command, QStringLiteral("no form %1").arg(*form_text));
    }
    // No form or gun rows are written for this event. The control record carries the form's number
    // and a copy of its type, and the rest is found through the number.
    store::Record control(store::table(u"tavix_control"));
    control.set(u"status", status);
    control.set(u"type", form->text(u"type"));
    control.set(u"tavix_num", tavix_num);
    control.set(u"fflmach", QStringLiteral("FFL"));
    if (allow) {
        const auto& items = edit_items();
        // Blanks and case do not matter and empty entries are dropped, so "A, ,b" must be checked
        // per entry: its middle one is a blank, not empty, and is refused as unknown.
        for (const QString& raw_item : allow->split(u',', Qt::SkipEmptyParts)) {
            const QString item = raw_item.trimmed().toLower();
            if (std::find(items.begin(), items.end(), item) == items.end()) {
                return fail(err, command, QStringLiteral("unknown edit item %1").arg(raw_item));
            }
            // The field name is built from the item, so each entry of edit_items() needs a
            // matching edit_ field in the control table.
            control.set(QStringLiteral("edit_") + item, true);
        }
    }
    // Reached only with a known form and valid items, so a typing mistake does not first cost the
    // settling time.
    const auto row = station_for_event(*c->db, *name, command, wait, err);
    if (!row) {
        return 1;
    }
    return begin_event(*c->db, row->machine, control, std::nullopt, {}, command, out, err);
}

int station_status_command(QStringList raw, const QString& command, const QString& status,
                           StationKind kind, QTextStream& out, QTextStream& err) {
    Args args(std::move(raw));
    auto c = open(args, command, err);
    if (!c) {
        return 1;
    }
    // Leftover options count as words here. "shutdown FRONT --foo" therefore gets the usage line,
    // while "shutdown --foo" passes the count and is refused in station_command as an unknown
    // option.
    if (args.positionals().size() != 1) {
        return fail(err, command, QStringLiteral("usage: ffl %1 NAME").arg(command));
    }
    const QString name = args.positionals().first();
    return station_command(
        *c, args, command, name, kind,
        [&status](Registry& r, const QString& m) { return r.set_status(m, status); }, out, err);
}

} // namespace

int cmd_stations(const QStringList& raw, QTextStream& out, QTextStream& err) {
    Args args(raw);
    auto c = open(args, QStringLiteral("stations"), err);
    if (!c) {
        return 1;
    }
    if (const QString p = args.problem(); !p.isEmpty()) {
        return fail(err, QStringLiteral("stations"), p);
    }
    const auto rows = Registry(*c->db).all();
    if (c->json) {
        QJsonArray a;
        for (const StationRow& r : rows) {
            a.append(QJsonObject{{QStringLiteral("machine"), r.machine},
                                 {QStringLiteral("status"), r.status},
                                 {QStringLiteral("event"), r.event}});
        }
        write_json(out, a);
        return 0;
    }
    if (rows.empty()) {
        out << "No station is registered.\n";
        return 0;
    }
    qsizetype width = 7;
    for (const StationRow& r : rows) {
        width = std::max(width, r.machine.size());
    }
    out << QStringLiteral("machine").leftJustified(width) << " status    event\n";
    for (const StationRow& r : rows) {
        out << r.machine.leftJustified(width) << ' ' << r.status.leftJustified(9) << ' ' << r.event
            << "\n";
    }
    out << rows.size() << (rows.size() == 1 ? " station\n" : " stations\n");
    return 0;
}

int cmd_event(const QStringList& raw_in, QTextStream& out, QTextStream& err) {
    QStringList raw = raw_in;
    if (raw.isEmpty()) {
        return fail(err, QStringLiteral("event"),
                    QStringLiteral("usage: ffl event start|status|show|end ..."));
    }
    // The sub-command is taken off before Args is built, so that the first positional is the event
    // number for `status` and `show`.
    const QString sub = raw.takeFirst();
    Args args(std::move(raw));
    // Opening comes before the choice of sub-command, so --data and --json work alike for all
    // four. An unknown sub-command is reported only once the folder is open.
    auto c = open(args, QStringLiteral("event ") + sub, err);
    if (!c) {
        return 1;
    }
    if (sub == u"start") {
        return event_start(*c, args, out, err);
    }
    if (sub == u"status") {
        return event_status(*c, args, out, err);
    }
    if (sub == u"show") {
        return event_show(*c, args, out, err);
    }
    if (sub == u"end") {
        return event_end(*c, args, out, err);
    }
    return fail(err, QStringLiteral("event"), QStringLiteral("unknown sub-command ") + sub);
}

int cmd_recertify(const QStringList& args, QTextStream& out, QTextStream& err) {
    // The status passed here also steers form_event: only control_editcust makes --allow known and
    // required.
    return form_event(args, QStringLiteral("recertify"), control_nicscust, out, err);
}

int cmd_edit(const QStringList& args, QTextStream& out, QTextStream& err) {
    return form_event(args, QStringLiteral("edit"), control_editcust, out, err);
}

int cmd_authorize(const QStringList& args, QTextStream& out, QTextStream& err) {
    // Limited to examiner stations; a customer station of that name is not accepted.
    return station_status_command(args, QStringLiteral("authorize"), status_authorized,
                                  StationKind::examiner, out, err);
}

int cmd_shutdown(const QStringList& args, QTextStream& out, QTextStream& err) {
    // Works on either kind of station, as the lookup is made with StationKind::any.
    return station_status_command(args, QStringLiteral("shutdown"), status_shutdown,
                                  StationKind::any, out, err);
}

} // namespace ffl

#include "scrutor/form_events.h"

#include "runtime/dates.h"
#include "runtime/text.h"
#include "scrutor/ad_format.h"
#include "scrutor/ad_record.h"
#include "scrutor/business_days.h"
#include "scrutor/constants.h"
#include "scrutor/form_files.h"

#include "scrutor/ad_load.h"

#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>
#include <string_view>

namespace scrutor {
namespace {

const QChar name_separator(u'|');

// Columns of the SELECT, in this order.
enum Col {
    c_tavix_num,
    c_tavix_sub,
    c_event,
    c_type,
    c_date,
    c_time,
    c_user,
    c_e27a_date,
    c_nics_fee,
    c_void,
    c_eprinted,
    c_epaperless,
    c_estatus,
    c_exstatus,
    c_e9_last,
    c_e9_frst,
    c_e9_mid,
};
constexpr const char* column_names[] = {
    "tavix_num", "tavix_sub", "event",    "type",    "date",     "time",
    "user",      "e27a_date", "nics_fee", "void",    "eprinted", "epaperless",
    "estatus",   "exstatus",  "e9_last",  "e9_frst", "e9_mid"};

} // namespace

SearchState SearchState::start() {
    SearchState s;
    s.tick_start_statuses();
    return s;
}

void SearchState::tick_all() {
    mestatus.fill(true);
}

void SearchState::tick_start_statuses() {
    mestatus.fill(false);
    mestatus[status_delayed] = true;
    mestatus[status_incomplete] = true;
}

const std::array<QString, form_status_count>& status_captions() {
    // The boxes carry the status table's texts; code 0 has a caption of its own.
    static const std::array<QString, form_status_count> captions = [] {
        std::array<QString, form_status_count> c;
        c[0] = QStringLiteral("Error Corrupt Tavix");
        for (size_t code = 1; code < c.size(); ++code) {
            c[code] = mnics_status_code[code - 1];
        }
        return c;
    }();
    return captions;
}

QString status_name(int code) {
    if (code == 0) {
        return QStringLiteral("ERROR");
    }
    const QString text = nics_status_text(code);
    // Codes the status table does not hold have no text of their own.
    return text.isEmpty() ? QStringLiteral("STATUS %1").arg(code) : text;
}

QStringList FormEventList::names(const FormEvent& e) const {
    QStringList parts = strings.text(e.names).split(name_separator);
    while (parts.size() < 3) {
        parts << QString();
    }
    return parts;
}

EventQuery event_list_query(const store::Database& db, const SearchState& s, const QDate& today,
                            bool with_names) {
    const store::Table& forms = store::table(u"tavix_forms");
    EventQuery q;
    q.names = with_names || (s.msearch_number == 0 && !s.msearch_name.trimmed().isEmpty());
    QStringList cols;
    const int n_cols = q.names ? c_e9_mid + 1 : c_exstatus + 1;
    for (int i = 0; i < n_cols; ++i) {
        cols << store::quoted(QString::fromLatin1(column_names[i]));
    }
    auto col = [](const char* name) { return store::quoted(QString::fromLatin1(name)); };
    QStringList where;
    if (s.msearch_number != 0) {
        where << col("tavix_num") + QStringLiteral(" = ?");
        q.binds << s.msearch_number;
    } else if (s.msearch_age == AgeOption::last_90_days) {
        where << col("date") + QStringLiteral(" >= ?");
        q.binds << db.to_sql(*forms.field(u"date"), today.addDays(-last_90_days));
    } else if (s.msearch_age == AgeOption::date && s.msearch_date.isValid()) {
        if (!s.msearch_date_range.isValid()) {
            where << col("date") + QStringLiteral(" = ?");
            q.binds << db.to_sql(*forms.field(u"date"), s.msearch_date);
        } else {
            where << col("date") + QStringLiteral(" >= ?") << col("date") + QStringLiteral(" <= ?");
            q.binds << db.to_sql(*forms.field(u"date"), s.msearch_date)
                    << db.to_sql(*forms.field(u"date"), s.msearch_date_range);
        }
    }
    where << col("type") + QStringLiteral(" <> ?");
    q.binds << QStringLiteral("T");
    if (s.msearch_saved == SavedOption::printed) {
        where << col("epaperless") + QStringLiteral(" = ?");
        q.binds << db.to_sql(*forms.field(u"epaperless"), false);
    } else if (s.msearch_saved == SavedOption::paperless) {
        where << col("eprinted") + QStringLiteral(" = ?");
        q.binds << db.to_sql(*forms.field(u"eprinted"), false);
    }
    QStringList unticked;
    for (int code = 0; code < form_status_count; ++code) {
        if (!s.mestatus[static_cast<size_t>(code)]) {
            unticked << QStringLiteral("?");
            q.binds << code;
        }
    }
    if (!unticked.isEmpty()) {
        where << col("estatus") + QStringLiteral(" NOT IN (") + unticked.join(u',') + u')';
    }
    q.sql = QStringLiteral("SELECT ") + cols.join(u',') + QStringLiteral(" FROM ") +
            store::quoted(forms.name) + QStringLiteral(" WHERE ") +
            where.join(QStringLiteral(" AND "));
    return q;
}

bool name_matches(const QString& wanted, QStringView last, QStringView first, QStringView middle) {
    QString whole;
    whole.reserve(last.size() + first.size() + middle.size() + 2);
    whole += last.trimmed();
    whole += u' ';
    whole += first.trimmed();
    whole += u' ';
    whole += middle.trimmed();
    return whole.toUpper().contains(wanted);
}

namespace {

int32_t seconds_of(std::string_view t) {
    auto two = [&t](size_t at) {
        return t[at] < '0' || t[at] > '9' || t[at + 1] < '0' || t[at + 1] > '9'
                   ? -1
                   : (t[at] - '0') * 10 + (t[at + 1] - '0');
    };
    if (t.size() != 8 || t[2] != ':' || t[5] != ':') {
        return -1;
    }
    const int h = two(0), m = two(3), s = two(6);
    return h < 0 || m < 0 || s < 0 ? -1 : h * 3600 + m * 60 + s;
}

// QtSql's row: the reader for an engine whose own interface is not read here.
class QtEventRow {
public:
    explicit QtEventRow(const QSqlQuery& q) : q_(q) {}
    int64_t integer(int c) const { return q_.value(c).toLongLong(); }
    double real(int c) const { return q_.value(c).toDouble(); }
    bool logical(int c) const { return q_.value(c).toBool(); }
    int32_t day(int c) const { return read_day(q_.value(c)); }
    std::string_view utf8(int c) const {
        QByteArray& b = buffers_[static_cast<size_t>(c)];
        b = q_.value(c).toString().toUtf8();
        return {b.constData(), static_cast<size_t>(b.size())};
    }

private:
    const QSqlQuery& q_;
    mutable std::array<QByteArray, c_e9_mid + 1> buffers_;
};

// SQLite's own statement.
class SqliteEventRow {
public:
    explicit SqliteEventRow(sqlite3_stmt* s) : s_(s) {}
    int64_t integer(int c) const { return sqlite3_column_int64(s_, c); }
    double real(int c) const { return sqlite3_column_double(s_, c); }
    bool logical(int c) const { return sqlite3_column_int64(s_, c) != 0; }
    int32_t day(int c) const {
        return sqlite3_column_type(s_, c) == SQLITE_NULL ? 0 : iso_day(utf8(c));
    }
    std::string_view utf8(int c) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, c));
        return p == nullptr ? std::string_view()
                            : std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(s_, c)));
    }

private:
    sqlite3_stmt* s_;
};

// One row of a libpq result in text form (a NULL reads as an empty text, zero or false, as
// QtSql reads it).
class PgEventRow {
public:
    PgEventRow(const PGresult* res, int row) : res_(res), row_(row) {}
    int64_t integer(int c) const {
        const std::string_view t = utf8(c);
        int64_t v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        return v;
    }
    double real(int c) const {
        const std::string_view t = utf8(c);
        double v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        return v;
    }
    bool logical(int c) const { return utf8(c) == "t"; }
    int32_t day(int c) const { return PQgetisnull(res_, row_, c) ? 0 : iso_day(utf8(c)); }
    std::string_view utf8(int c) const {
        return {PQgetvalue(res_, row_, c), static_cast<size_t>(PQgetlength(res_, row_, c))};
    }

private:
    const PGresult* res_;
    int row_;
};

QString qtext(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// One row of the list's query into the list, whichever reader gives it.
struct EventBuilder {
    const EventQuery& query;
    bool by_name;
    const QString& wanted;
    FillOptions options;
    FormEventList& list;
    std::string joined, spare[3];

    template <class Row> void add(const Row& row) {
        std::string_view last, first, middle;
        if (query.names) {
            last = row.utf8(c_e9_last);
            first = row.utf8(c_e9_frst);
            middle = row.utf8(c_e9_mid);
            if (by_name && !name_matches(wanted, qtext(last), qtext(first), qtext(middle))) {
                return;
            }
        }
        FormEvent e;
        e.tavix_num = static_cast<int32_t>(row.integer(c_tavix_num));
        e.tavix_sub = static_cast<int16_t>(row.integer(c_tavix_sub));
        e.event = static_cast<int32_t>(row.integer(c_event));
        const std::string_view type = row.utf8(c_type);
        e.type = type.empty()                                 ? ' '
                 : static_cast<unsigned char>(type[0]) < 0x80 ? type[0]
                                                              : qtext(type)[0].toLatin1();
        e.date = row.day(c_date);
        e.time = seconds_of(row.utf8(c_time));
        e.user = list.strings.intern_utf8(row.utf8(c_user));
        e.e27a_date = row.day(c_e27a_date);
        e.fee_cents = static_cast<int32_t>(std::llround(row.real(c_nics_fee) * 100));
        e.flags = static_cast<uint8_t>((row.logical(c_void) ? FormEvent::fee_void : 0) |
                                       (row.logical(c_eprinted) ? FormEvent::printed : 0) |
                                       (row.logical(c_epaperless) ? FormEvent::paperless : 0));
        e.estatus = static_cast<int16_t>(row.integer(c_estatus));
        e.exstatus = static_cast<int16_t>(row.integer(c_exstatus));
        if (options.with_names) {
            joined.assign(trimmed_text_utf8(last, spare[0]));
            joined += '|';
            joined.append(trimmed_text_utf8(first, spare[1]));
            joined += '|';
            joined.append(trimmed_text_utf8(middle, spare[2]));
            e.names = list.strings.add_utf8(joined);
        }
        list.rows.push_back(e);
    }
};

// The list's query through SQLite's own statement, on the same connection (this thread's);
// false, with nothing added, when the statement could not be run.
bool fill_from_sqlite(sqlite3* handle, const EventQuery& query, EventBuilder& builder) {
    const QByteArray sql = query.sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), static_cast<int>(sql.size()), &stmt, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    bool bound = true;
    for (int i = 0; i < query.binds.size() && bound; ++i) {
        const QVariant& v = query.binds[i];
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            bound = sqlite3_bind_int64(stmt, i + 1, v.toLongLong()) == SQLITE_OK;
            break;
        case QMetaType::Double:
            bound = sqlite3_bind_double(stmt, i + 1, v.toDouble()) == SQLITE_OK;
            break;
        case QMetaType::QString: {
            const QByteArray t = v.toString().toUtf8();
            bound = sqlite3_bind_text(stmt, i + 1, t.constData(), static_cast<int>(t.size()),
                                      SQLITE_TRANSIENT) == SQLITE_OK;
            break;
        }
        default:
            bound = false; // a value of a kind this reader does not bind: QtSql reads
        }
    }
    const SqliteEventRow row(stmt);
    int rc = SQLITE_DONE;
    while (bound && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        builder.add(row);
    }
    sqlite3_finalize(stmt);
    if (!bound || rc != SQLITE_DONE) {
        builder.list.rows.clear();
        builder.list.strings = StringArena();
        return false;
    }
    return true;
}

} // namespace

QByteArray numbered_placeholders(const QString& sql) {
    QByteArray out;
    int n = 0;
    char quote = 0;
    for (const char c : sql.toUtf8()) {
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '?') {
            out += '$' + QByteArray::number(++n);
            continue;
        }
        out += c;
    }
    return out;
}

namespace {

// The list's query through libpq on a connection of its own, made like the QtSql one (that
// connection's wake-up notifications stay with it), in a read-only transaction whose cursor
// hands the rows over in batches; false, with nothing added, when it could not be read.
bool fill_from_postgresql(store::Database& db, const EventQuery& query, EventBuilder& builder) {
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    texts.reserve(static_cast<size_t>(query.binds.size()));
    for (const QVariant& v : query.binds) {
        switch (v.typeId()) {
        case QMetaType::Bool:
            texts.push_back(v.toBool() ? "t" : "f");
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            texts.push_back(QByteArray::number(v.toLongLong()));
            break;
        case QMetaType::QString:
            texts.push_back(v.toString().toUtf8());
            break;
        default:
            return false; // a value of a kind this reader does not bind: QtSql reads
        }
        values.push_back(v.isNull() ? nullptr : texts.back().constData());
    }
    const QByteArray search_path = pg_search_path(db);
    if (search_path.isEmpty()) {
        return false;
    }
    // The handle is taken only now: a statement of the store's connection may have found the
    // server gone and opened it anew, freeing the connection the list was asked on.
    PGconn* const like = engine_handle(db).pg;
    if (like == nullptr) {
        return false;
    }
    PGconn* conn = pg_connect_like(like);
    const auto finish = qScopeGuard([conn] { PQfinish(conn); });
    auto ok = [](PGresult* res, ExecStatusType wanted) {
        const bool done = PQresultStatus(res) == wanted;
        PQclear(res);
        return done;
    };
    const char* path_value[] = {search_path.constData()};
    if (PQstatus(conn) != CONNECTION_OK || PQsetClientEncoding(conn, "UTF8") != 0 ||
        !ok(PQexecParams(conn,
                         "SELECT set_config('search_path', $1, false), "
                         "set_config('datestyle', 'ISO', false)",
                         1, nullptr, path_value, nullptr, nullptr, 0),
            PGRES_TUPLES_OK) ||
        !ok(PQexec(conn, "BEGIN READ ONLY"), PGRES_COMMAND_OK) ||
        !ok(PQexecParams(conn,
                         QByteArray("DECLARE form_list NO SCROLL CURSOR FOR " +
                                    numbered_placeholders(query.sql))
                             .constData(),
                         static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr,
                         0),
            PGRES_COMMAND_OK)) {
        return false;
    }
    for (;;) {
        PGresult* res = PQexec(conn, "FETCH FORWARD 8192 FROM form_list");
        if (PQresultStatus(res) != PGRES_TUPLES_OK) {
            PQclear(res);
            builder.list.rows.clear();
            builder.list.strings = StringArena();
            return false;
        }
        const int n = PQntuples(res);
        for (int r = 0; r < n; ++r) {
            builder.add(PgEventRow(res, r));
        }
        PQclear(res);
        if (n == 0) {
            break;
        }
    }
    return ok(PQexec(conn, "COMMIT"), PGRES_COMMAND_OK);
}

} // namespace

bool fill_event_list(store::Database& db, const SearchState& state, const QDate& today,
                     FormEventList& list, FillOptions options) {
    list.rows.clear();
    list.strings = StringArena();
    const EventQuery query = event_list_query(db, state, today, options.with_names);
    const QString wanted = state.msearch_name.trimmed().toUpper();
    const bool by_name = state.msearch_number == 0 && !wanted.isEmpty();
    EventBuilder builder{query, by_name, wanted, options, list, {}, {}};
    const EngineHandle engine = options.engine ? engine_handle(db) : EngineHandle();
    const bool read = engine.sqlite != nullptr ? fill_from_sqlite(engine.sqlite, query, builder)
                      : engine.pg != nullptr   ? fill_from_postgresql(db, query, builder)
                                               : false;
    if (options.read_by_engine != nullptr) {
        *options.read_by_engine = read;
    }
    if (!read) {
        // QtSql: what the engine's own interface could not run (the failure then reaches the
        // error hook).
        auto q = db.exec(query.sql, query.binds);
        if (!q) {
            return false;
        }
        q->setForwardOnly(true);
        const QtEventRow row(*q);
        while (q->next()) {
            builder.add(row);
        }
    }
    // Oldest first on both engines: an empty date first, then by time; the event number keeps
    // events of the same second in the order the store made them.
    std::sort(list.rows.begin(), list.rows.end(), [](const FormEvent& a, const FormEvent& b) {
        if (a.date != b.date) {
            return a.date < b.date;
        }
        if (a.time != b.time) {
            return a.time < b.time;
        }
        return a.event < b.event;
    });
    return true;
}

QString form_number_text(int tavix_num, int tavix_sub) {
    QString text = QString::number(tavix_num);
    if (tavix_sub > 0) {
        text += u'(' + QString::number(tavix_sub) + u')';
    }
    return text;
}

QString fee_text(const FormEvent& e) {
    if (e.fee_cents == 0) {
        return {};
    }
    const QString amount = QString::number(e.fee_cents / 100.0, 'f', 2);
    return e.flag(FormEvent::fee_void) ? QStringLiteral("V") + amount : amount;
}

QString event_date_text(const FormEvent& e) {
    return runtime::format_date(day_date(e.date));
}

QString event_time_text(const FormEvent& e) {
    if (e.time < 0) {
        return {};
    }
    const QString t = QStringLiteral("%1:%2:%3")
                          .arg(e.time / 3600, 2, 10, QChar(u'0'))
                          .arg(e.time / 60 % 60, 2, 10, QChar(u'0'))
                          .arg(e.time % 60, 2, 10, QChar(u'0'));
    return runtime::convert_time(t, false, false);
}

BusinessAges::BusinessAges(runtime::DefaultSettings d, QDate today)
    : d_(std::move(d)), today_(today) {}

const QString& BusinessAges::age(int32_t e27a_day) {
    auto it = ages_.find(e27a_day);
    if (it == ages_.end()) {
        it = ages_.emplace(e27a_day, col_atf_business_age(day_date(e27a_day), today_, d_)).first;
    }
    return it->second;
}

QString status_text(const FormEvent& e, BusinessAges& ages) {
    if (e.estatus == status_delayed) {
        return status_name(e.estatus) + u' ' + ages.age(e.e27a_date);
    }
    return status_name(e.estatus);
}

QString customer_line(int tavix_num, bool found, QStringView last, QStringView first,
                      QStringView middle, const QString& type, bool paperless) {
    if (tavix_num == 0) {
        return {};
    }
    QString line;
    if (found) {
        line = last.trimmed().toString();
        line += QStringLiteral(", ");
        line += first.trimmed();
        line += u' ';
        line += middle.trimmed();
    }
    line += QStringLiteral(" (") + say_tavix_type(found ? type : QString()) + QStringLiteral(") ") +
            (found && paperless ? QStringLiteral("Paperless") : QStringLiteral("Printed"));
    return line;
}

QString seal_mark(coordination::SealState state) {
    switch (state) {
    case coordination::SealState::changed:
        return seal_broken_mark;
    case coordination::SealState::missing:
        return seal_missing_mark;
    default:
        return {};
    }
}

QString seal_mark(store::Database& db, const QString& data_dir, const store::Record& form) {
    return form.integer(u"tavix_num") == 0
               ? QString()
               : seal_mark(coordination::seal_state(db, data_dir, form));
}

} // namespace scrutor

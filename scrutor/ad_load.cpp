#include "scrutor/ad_load.h"

#include "scrutor/ad_columns.h"
#include "scrutor/parallel.h"
#include "store/table.h"

#include <QHash>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <libpq-fe.h>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <thread>
#include <unordered_set>

namespace scrutor {
namespace {

constexpr int category_firearm = 2;

// Names come only from the table descriptions: a column this file maps must exist there.
// A column the book of the list leaves unread comes as NULL, so that every reader keeps one
// layout of the row.
QString columns_of(const char* alias, const QString& table, std::span<const Column> cols,
                   AdColumns columns = AdColumns::all) {
    const store::Table& t = store::table(table);
    QStringList out;
    for (const Column& c : cols) {
        if (!t.has_field(c.name)) {
            qFatal("%s has no field %s", qPrintable(table), qPrintable(c.name.toString()));
        }
        out << (columns == AdColumns::list && !c.list
                    ? QStringLiteral("NULL")
                    : QString::fromLatin1(alias) + u'.' + store::quoted(c.name));
    }
    return out.join(u',');
}

// The items the book is built from: both tables, or one table's firearms in a range of item
// numbers (two bound values), which is how the book is read in parts on several threads.
enum class Part { all, history_range, live_range };

// `session_range`: the range's ends come from the session values `ffl_ad.low` and
// `ffl_ad.high` (bound before a PostgreSQL COPY, which takes no parameters) instead of two
// bound values.
QString items_query(Part part, bool session_range = false) {
    const QString hist = columns_of("h", QStringLiteral("invt_history"), item_columns());
    const QString live = columns_of("h", QStringLiteral("invt"), item_columns());
    // The category is the code's own constant, written into the text so that the same query
    // serves PostgreSQL's COPY, which takes no parameters.
    const QString firearms =
        QStringLiteral(" WHERE h.\"catid\" = ") + QString::number(category_firearm);
    const QString range =
        session_range ? QStringLiteral(" AND h.\"item\" >= current_setting('ffl_ad.low')::bigint"
                                       " AND h.\"item\" <= current_setting('ffl_ad.high')::bigint")
                      : QStringLiteral(" AND h.\"item\" >= ? AND h.\"item\" <= ?");
    switch (part) {
    case Part::history_range:
        return QStringLiteral("SELECT 0 AS src,") + hist +
               QStringLiteral(" FROM \"invt_history\" h") + firearms + range;
    case Part::live_range:
        return QStringLiteral("SELECT 1 AS src,") + live + QStringLiteral(" FROM \"invt\" h") +
               firearms + range;
    case Part::all:
    default:
        return QStringLiteral("SELECT 0 AS src,") + hist +
               QStringLiteral(" FROM \"invt_history\" h") + firearms +
               QStringLiteral(" UNION ALL SELECT 1,") + live + QStringLiteral(" FROM \"invt\" h") +
               firearms;
    }
}

// The items joined with their details, their form and their police record, in the book's load
// order: source table (history first, `with_source`; a range of one table leaves it out so that
// SQLite walks the item index instead of sorting), then item. Orders that tie keep that order, so
// it must be the same on both engines and under every plan. An item with a second details, form
// or police record comes back once for each; the keys after `item` make the first of those rows
// the one with the first record of each in the order `find` and `select_first` use too (a form
// by event and version among those of its number), and the builder keeps only that row.
//
// `ties` false: by item alone. An item's rows still come one after the other, but which of its
// repeated rows comes first is the engine's choice; the engine need not sort each item's rows.
QString joined_query(const QString& items, store::Engine engine, bool with_source,
                     AdColumns columns = AdColumns::all, bool ties = true) {
    QStringList item_names;
    for (const Column& c : item_columns()) {
        item_names << (columns == AdColumns::list && !c.list
                           ? QStringLiteral("NULL")
                           : QStringLiteral("i.") + store::quoted(c.name));
    }
    const store::Table& forms = store::table(u"tavix_forms");
    return QStringLiteral("SELECT i.src,") + item_names.join(u',') + u',' +
           columns_of("g", QStringLiteral("invt_guns"), gun_columns(), columns) +
           QStringLiteral(",g.\"item\",f.\"tavix_num\",") +
           columns_of("f", QStringLiteral("tavix_forms"), form_columns(), columns) +
           QStringLiteral(",p.\"item\",") +
           columns_of("p", QStringLiteral("polcinvt"), police_columns(), columns) +
           QStringLiteral(" FROM (") + items +
           QStringLiteral(") i"
                          " LEFT JOIN \"invt_guns\" g ON g.\"item\" = i.\"item\""
                          " LEFT JOIN \"tavix_forms\" f ON g.\"tavix_num\" <> 0"
                          " AND f.\"tavix_num\" = g.\"tavix_num\""
                          " LEFT JOIN \"polcinvt\" p ON p.\"item\" = i.\"item\""
                          " ORDER BY ") +
           (with_source ? QStringLiteral("i.src,") : QString()) + QStringLiteral("i.\"item\"") +
           (!ties
                ? QString()
                : u',' +
                      store::whole_record_order(store::table(u"invt_guns"), engine, u"g", u"item") +
                      u',' + store::order_key(*forms.field(u"event"), engine, u"f") + u',' +
                      store::order_key(*forms.field(u"tavix_sub"), engine, u"f") + u',' +
                      store::whole_record_order(store::table(u"polcinvt"), engine, u"p", u"item"));
}

// The working fields of one record, its texts composed as UTF-8 in `scratch`; `in_house` is the
// settings' in-house name (in_house_name_utf8), taken once for a whole book.
void working_fields(AdBook& book, size_t index, const AdSettings& settings,
                    std::string_view in_house, StringArena& strings, std::string& scratch) {
    const AdRow row = book.row(index);
    const int32_t dis = day_number(dispose_day(row, settings));
    say_log_disposed_to_utf8(row, in_house, scratch);
    const uint32_t dis_to = strings.intern_utf8(scratch);
    say_log_acquisition_from_utf8(row, scratch);
    const uint32_t acq_from = strings.intern_utf8(scratch);
    say_log_status_utf8(row, scratch);
    const uint32_t status = strings.intern_utf8(scratch);
    const bool house = in_house_firearm(row);
    AdRecord& r = book.records[index];
    r.d[static_cast<size_t>(D::dis)] = dis;
    r.t[static_cast<size_t>(T::dis_to)] = dis_to;
    r.t[static_cast<size_t>(T::acq_from)] = acq_from;
    r.t[static_cast<size_t>(T::status_key)] = status;
    r.set_flag(L::in_house, house);
    r.set_flag(L::tagmove, false);
}

// The working fields' texts of a record moved into another arena.
void move_working_texts(AdRecord& r, uint32_t shift) {
    for (const T f : {T::dis_to, T::acq_from, T::status_key}) {
        uint32_t& ref = r.t[static_cast<size_t>(f)];
        ref = StringArena::moved(ref, shift);
    }
}

// A record of a book of the list alone: what only the working fields read goes once they are
// filled (the last cold part and police record are its own: it was built last).
void keep_list_fields(AdBook& book, AdRecord& r) {
    if (r.cold >= 0) {
        book.cold.pop_back();
        r.cold = -1;
    }
    if (r.police >= 0) {
        book.police.pop_back();
        r.police = -1;
    }
}

// Where each part of a joined row starts.
struct Layout {
    int src = 0;
    int item = 1;
    int gun = item + static_cast<int>(item_columns().size());
    int gun_item = gun + static_cast<int>(gun_columns().size());
    int form_num = gun_item + 1;
    int form = form_num + 1;
    int police_item = form + static_cast<int>(form_columns().size());
    int police = police_item + 1;
    int count = police + static_cast<int>(police_columns().size());
};
const Layout layout;

// A whole number written as text (PostgreSQL's COPY); a fraction is cut off.
int64_t text_integer(std::string_view s) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
    }
    return negative ? -v : v;
}

// The three readers give one joined row through the same five questions; `Row` is one of them.
//   null(pos), text(pos) (UTF-8), integer(pos), day(pos), logical(pos)

// QtSql: the reference reader, and the one for a driver whose handle is not known here.
class QtRow {
public:
    explicit QtRow(const QSqlQuery& q) : q_(q) {}
    bool null(int pos) const { return q_.value(pos).isNull(); }
    std::string_view text(int pos) const {
        buf_ = q_.value(pos).toString().toUtf8();
        return {buf_.constData(), static_cast<size_t>(buf_.size())};
    }
    int64_t integer(int pos) const { return q_.value(pos).toLongLong(); }
    bool logical(int pos) const { return q_.value(pos).toBool(); }
    int32_t day(int pos) const { return read_day(q_.value(pos)); }

private:
    const QSqlQuery& q_;
    mutable QByteArray buf_;
};

// SQLite's own statement.
class SqliteRow {
public:
    explicit SqliteRow(sqlite3_stmt* s) : s_(s) {}
    bool null(int pos) const { return sqlite3_column_type(s_, pos) == SQLITE_NULL; }
    std::string_view text(int pos) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, pos));
        return p == nullptr
                   ? std::string_view()
                   : std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(s_, pos)));
    }
    int64_t integer(int pos) const { return sqlite3_column_int64(s_, pos); }
    bool logical(int pos) const { return sqlite3_column_int64(s_, pos) != 0; }
    int32_t day(int pos) const { return null(pos) ? 0 : iso_day(text(pos)); }

private:
    sqlite3_stmt* s_;
};

// Lines of PostgreSQL's COPY text format, parsed on the thread that takes them off the
// connection: fields split at tabs, \N for NULL, backslash escapes decoded.
struct CopyBatch {
    std::vector<std::pair<char*, int>> lines; // libpq's buffers, freed by the builder
    std::vector<std::string_view> fields;     // layout.count per parsed row
    std::vector<uint8_t> nulls;
    std::deque<std::string> decoded;
    size_t rows = 0;
    size_t part = 0; // which part of the book the lines are of

    void add(char* line, int size_in) {
        lines.emplace_back(line, size_in);
        auto size = static_cast<size_t>(size_in);
        if (size > 0 && line[size - 1] == '\n') {
            --size;
        }
        const size_t base = fields.size();
        size_t from = 0;
        for (size_t i = 0; i <= size; ++i) {
            if (i == size || line[i] == '\t') {
                add_field(std::string_view(line + from, i - from));
                from = i + 1;
            }
        }
        if (fields.size() - base == static_cast<size_t>(layout.count)) {
            ++rows;
        } else { // not a row of the book's query: left out
            fields.resize(base);
            nulls.resize(base);
        }
    }

private:
    void add_field(std::string_view f) {
        if (f == "\\N") {
            fields.emplace_back();
            nulls.push_back(1);
            return;
        }
        nulls.push_back(0);
        if (f.find('\\') == std::string_view::npos) {
            fields.push_back(f);
            return;
        }
        std::string& out = decoded.emplace_back(); // a deque: earlier texts stay put
        out.reserve(f.size());
        for (size_t i = 0; i < f.size(); ++i) {
            if (f[i] != '\\' || i + 1 >= f.size()) {
                out += f[i];
                continue;
            }
            const char c = f[++i];
            switch (c) {
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'v':
                out += '\v';
                break;
            case 'x': {
                int v = 0, n = 0;
                while (n < 2 && i + 1 < f.size() &&
                       std::isxdigit(static_cast<unsigned char>(f[i + 1]))) {
                    const char h = f[++i];
                    v = v * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
                    ++n;
                }
                out += static_cast<char>(v);
                break;
            }
            default:
                if (c >= '0' && c <= '7') {
                    int v = c - '0', n = 1;
                    while (n < 3 && i + 1 < f.size() && f[i + 1] >= '0' && f[i + 1] <= '7') {
                        v = v * 8 + (f[++i] - '0');
                        ++n;
                    }
                    out += static_cast<char>(v);
                } else {
                    out += c; // \\ and any other escaped character stand for themselves
                }
            }
        }
        fields.push_back(out);
    }
};

// One parsed row of a batch.
class CopyRow {
public:
    CopyRow(const CopyBatch& batch, size_t row)
        : batch_(batch), base_(row * static_cast<size_t>(layout.count)) {}
    bool null(int pos) const { return batch_.nulls[base_ + static_cast<size_t>(pos)] != 0; }
    std::string_view text(int pos) const { return batch_.fields[base_ + static_cast<size_t>(pos)]; }
    int64_t integer(int pos) const { return text_integer(text(pos)); }
    bool logical(int pos) const { return text(pos) == "t"; }
    int32_t day(int pos) const { return null(pos) ? 0 : iso_day(text(pos)); }

private:
    const CopyBatch& batch_;
    size_t base_;
};

// Builds the book from joined rows, whichever reader gives them.
class BookBuilder {
public:
    // `consecutive`: the engine gives the rows of one item one after the other (SQLite's
    // nested loops), so a repeat is told by the row before; otherwise every key is remembered.
    // `working_fields`: fill each record's working fields as it comes (else the caller does,
    // for the whole book at once).
    BookBuilder(AdBook& book, const AdSettings& settings, qint64 expected, bool consecutive,
                bool working_fields = true, AdColumns columns = AdColumns::all)
        : book_(book), settings_(settings), consecutive_(consecutive),
          working_fields_(working_fields), list_(columns == AdColumns::list),
          in_house_(in_house_name_utf8(settings)) {
        book_.columns = columns;
        if (expected > 0) {
            book_.records.reserve(static_cast<size_t>(expected));
            if (!list_) {
                book_.cold.reserve(static_cast<size_t>(expected));
            }
            if (!consecutive_) {
                seen_.reserve(static_cast<size_t>(expected));
            }
        }
    }

    // False for a row that repeats the last item's. `again`: the row is the first of the last
    // item's rows in the book's order (their order was the engine's): its record is built anew
    // and its form replaces the one of that number (every item of that form has repeated rows,
    // so every one of them is built again from its first row).
    template <class Row> bool add(const Row& row, bool again = false) {
        // A second details, form or police record of one item repeats its row; the first wins.
        const uint64_t key = (static_cast<uint64_t>(row.integer(layout.item)) << 1) |
                             (row.integer(layout.src) != 0 ? 1u : 0u);
        if (!again && (consecutive_ ? key == last_key_ : !seen_.insert(key).second)) {
            return false;
        }
        last_key_ = key;
        AdRecord r;
        read(r, row, layout.item, item_columns());
        if (!row.null(layout.gun_item)) {
            read(r, row, layout.gun, gun_columns());
        }
        if (!row.null(layout.form_num)) {
            const auto num = static_cast<int32_t>(row.integer(layout.form_num));
            auto it = form_index_.constFind(num);
            if (it == form_index_.cend()) {
                AdForm f;
                read(f, row, layout.form, form_columns());
                it = form_index_.insert(num, static_cast<int32_t>(book_.forms.size()));
                book_.forms.push_back(f);
            } else if (again) {
                AdForm f;
                read(f, row, layout.form, form_columns());
                book_.forms[static_cast<size_t>(it.value())] = f;
            }
            r.form = it.value();
        }
        if (!row.null(layout.police_item)) {
            AdPolice p;
            read(p, row, layout.police, police_columns());
            r.police = static_cast<int32_t>(book_.police.size());
            book_.police.push_back(p);
        }
        book_.records.push_back(r);
        if (working_fields_) {
            working_fields(book_, book_.records.size() - 1, settings_, in_house_, book_.strings,
                           composed_);
            if (list_) {
                keep_list_fields(book_, book_.records.back());
            }
        }
        return true;
    }

    // The book being built (the loader puts records that came out of order back in order).
    AdBook& book() { return book_; }

private:
    template <class P, class Row>
    void read(P& p, const Row& row, int first, std::span<const Column> cols) {
        int pos = first;
        for (const Column& c : cols) {
            const int at = pos++;
            if (list_ && !c.list) {
                continue;
            }
            switch (c.kind) {
            case Kind::text: {
                const std::string_view s = trimmed_text_utf8(row.text(at), scratch_);
                if (!s.empty()) { // a cold part is made only for a value
                    text_slot(book_, p, c.slot) =
                        c.shared ? book_.strings.intern_utf8(s) : book_.strings.add_utf8(s);
                }
                break;
            }
            case Kind::number:
                if (const auto v = static_cast<int32_t>(row.integer(at)); v != 0) {
                    number_slot(book_, p, c.slot) = v;
                }
                break;
            case Kind::date:
                if (const int32_t v = row.day(at); v != 0) {
                    day_slot(book_, p, c.slot) = v;
                }
                break;
            case Kind::logical:
                if (!row.null(at) && row.logical(at)) {
                    p.l |= 1u << c.slot;
                }
                break;
            }
        }
    }

    AdBook& book_;
    const AdSettings& settings_;
    QHash<int32_t, int32_t> form_index_;
    bool consecutive_;
    bool working_fields_;
    bool list_;
    uint64_t last_key_ = ~uint64_t{0};
    std::unordered_set<uint64_t> seen_;
    std::string scratch_;
    std::string in_house_;
    std::string composed_;
};

constexpr qint64 progress_every = 0x4000;

void report(const AdLoadProgress& progress, const AdBook& book, qint64 expected, bool last) {
    const auto n = static_cast<qint64>(book.records.size());
    if (progress && (last || (n & (progress_every - 1)) == 0)) {
        progress(n, expected);
    }
}

bool load_qtsql(store::Database& db, BookBuilder& builder, const AdBook& book,
                const AdLoadProgress& progress, qint64 expected) {
    auto q = db.exec(ad_book_query(db.engine()));
    if (!q) {
        return false;
    }
    q->setForwardOnly(true);
    const QtRow row(*q);
    while (q->next()) {
        builder.add(row);
        report(progress, book, expected, false);
    }
    return true;
}

// One part of the book: a table's firearms with item numbers from `low` to `high`, read on a
// connection of its own (read-only, to the same file as the QtSql one). Its records go straight
// into their places in the book (`first`, `count` of them, counted before); its strings, forms
// and police records into a book of its own that the whole book takes over at the end.
struct SqlitePart {
    Part part;
    int64_t low, high;
    size_t first = 0, count = 0, written = 0;
    std::vector<AdRecord> overflow; // rows added to the store since they were counted
    std::vector<AdCold> overflow_cold;
    AdBook book;
    bool ok = false;
};

int64_t sqlite_integer(sqlite3* db, const QByteArray& sql, int64_t low = 0, int64_t high = -1) {
    sqlite3_stmt* stmt = nullptr;
    int64_t v = -1;
    if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &stmt, nullptr) ==
        SQLITE_OK) {
        if (high >= low) {
            sqlite3_bind_int64(stmt, 1, low);
            sqlite3_bind_int64(stmt, 2, high);
        }
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            v = sqlite3_column_int64(stmt, 0);
        }
    }
    sqlite3_finalize(stmt);
    return v;
}

// A reading thread's own connection: read-only, to the same file as the QtSql one, with a small
// page cache of its own (the file's pages are cached by the system for all of them).
sqlite3* open_reader(const QByteArray& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA cache_size = -512", nullptr, nullptr, nullptr);
    return db;
}

void count_sqlite_part(sqlite3* db, SqlitePart& part) {
    const int64_t n = db == nullptr ? -1
                                    : sqlite_integer(db,
                                                     (QStringLiteral("SELECT count(*) FROM (") +
                                                      items_query(part.part) + u')')
                                                         .toUtf8(),
                                                     part.low, part.high);
    part.count = n < 0 ? 0 : static_cast<size_t>(n);
    part.ok = n >= 0;
}

// A record's cold part goes into the slot of the same place in the book's cold parts
// (`cold_slots`, all of them counted before too), so that they need no second copy.
void read_sqlite_part(sqlite3* db, SqlitePart& part, AdRecord* slots, AdCold* cold_slots,
                      const AdSettings& settings, AdColumns columns, std::atomic<qint64>& rows) {
    part.ok = false;
    // The rows by item alone (sorting each item's rows costs the engine as much as reading
    // them); an item that comes with repeated rows is read again in the book's order.
    const QByteArray sql =
        joined_query(items_query(part.part), store::Engine::sqlite, false, columns, false).toUtf8();
    const QByteArray ordered =
        joined_query(items_query(part.part), store::Engine::sqlite, false, columns).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_stmt* again = nullptr;
    if (db != nullptr &&
        sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &stmt, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, ordered.constData(), static_cast<int>(ordered.size()), &again,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(stmt, 1, part.low);
        sqlite3_bind_int64(stmt, 2, part.high);
        // The part's book holds one record at a time, long enough to fill its working fields.
        BookBuilder builder(part.book, settings, 0, true, true, columns);
        const SqliteRow row(stmt);
        const SqliteRow first_row(again);
        // The record just built goes to its place, or over the last one placed (`replace`).
        auto place = [&](bool replace) {
            AdRecord& r = part.book.records.back();
            const bool slot = replace ? part.overflow.empty() : part.written < part.count;
            if (slot) {
                const size_t at = replace ? part.written - 1 : part.written;
                if (r.cold >= 0) {
                    cold_slots[at] = part.book.cold[static_cast<size_t>(r.cold)];
                    r.cold = static_cast<int32_t>(part.first + at);
                }
                slots[at] = r;
                part.written = at + 1;
            } else {
                if (replace) { // the last one placed, and its cold part, were the last added
                    if (part.overflow.back().cold >= 0) {
                        part.overflow_cold.pop_back();
                    }
                    part.overflow.pop_back();
                }
                if (r.cold >= 0) {
                    part.overflow_cold.push_back(part.book.cold[static_cast<size_t>(r.cold)]);
                    r.cold = static_cast<int32_t>(part.overflow_cold.size() - 1);
                }
                part.overflow.push_back(r);
            }
            part.book.records.clear();
            part.book.cold.clear();
        };
        int64_t read_again = INT64_MIN; // the item last read again
        int rc = SQLITE_OK;
        qint64 since = 0;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (builder.add(row)) {
                place(false);
            } else if (const int64_t item = row.integer(layout.item); item != read_again) {
                read_again = item;
                sqlite3_bind_int64(again, 1, item);
                sqlite3_bind_int64(again, 2, item);
                if (sqlite3_step(again) == SQLITE_ROW && builder.add(first_row, true)) {
                    place(true);
                }
                sqlite3_reset(again);
            }
            if (++since == 4096) {
                rows += since;
                since = 0;
            }
        }
        rows += since;
        part.ok = rc == SQLITE_DONE;
    }
    sqlite3_finalize(stmt);
    sqlite3_finalize(again);
}

// Runs task(connection, part) for every part on one thread per connection; the progress is
// reported on the caller's thread meanwhile.
template <class Task>
void on_threads(std::vector<SqlitePart>& parts, const std::vector<sqlite3*>& connections, Task task,
                const std::function<void()>& tick) {
    std::atomic<size_t> next{0};
    std::atomic<size_t> running{0};
    const size_t workers = std::min(connections.size(), parts.size());
    running = workers;
    ThreadGroup group;
    for (size_t t = 0; t < workers; ++t) {
        group.start([&, t] {
            // Counted out on every way out, or the caller would wait here for ever.
            const auto done = qScopeGuard([&running] { --running; });
            for (size_t k = next++; k < parts.size(); k = next++) {
                task(connections[t], parts[k]);
            }
        });
    }
    while (tick && running.load() > 0) {
        tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    group.join();
}

bool sqlite_exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Puts every connection into a read transaction that sees one and the same state of the file,
// for the count, the cuts and every part: a firearm moving between the two tables meanwhile is
// then read exactly once. Each transaction begins between two looks at the data version of a
// watching connection; when another connection committed in between, they begin again.
bool begin_one_snapshot(const std::vector<sqlite3*>& connections, sqlite3* watch) {
    const QByteArray version("PRAGMA data_version");
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int64_t before = sqlite_integer(watch, version);
        bool begun = before >= 0;
        for (sqlite3* c : connections) {
            // A deferred transaction takes its snapshot at its first read.
            begun = begun && sqlite_exec(c, "BEGIN") &&
                    sqlite_integer(c, "SELECT count(*) FROM sqlite_master") >= 0;
        }
        if (begun && sqlite_integer(watch, version) == before) {
            return true;
        }
        for (sqlite3* c : connections) {
            sqlite_exec(c, "ROLLBACK");
        }
        if (!begun) {
            return false;
        }
    }
    return false; // a store writing without pause: the one-statement read serves it
}

// The book in parts: each table's range of item numbers cut into pieces that several threads
// count, then read, at once, all in one snapshot. nullopt when a part could not be read.
std::optional<AdBook> load_sqlite(sqlite3* handle, const AdSettings& settings,
                                  const AdLoadProgress& progress, qint64 piece_rows,
                                  AdColumns columns, qint64* counted) {
    const char* file = sqlite3_db_filename(handle, "main");
    if (file == nullptr || *file == '\0') {
        return std::nullopt; // an in-memory database has no file to share
    }
    const QByteArray path(file);
    const unsigned threads = worker_threads();
    // Pieces of some `piece_rows` firearms, at most four per thread: enough to keep the threads
    // busy to the end, few enough that each piece's last string block stays small. A table's
    // range of item numbers sizes them: the firearms are counted once, part by part, below.
    auto pieces_of = [&](int64_t items) {
        return std::clamp<int64_t>(items / std::max<qint64>(piece_rows, 1), 1, 4 * threads);
    };
    const size_t wanted = threads;

    std::vector<sqlite3*> connections;
    for (size_t t = 0; t < wanted; ++t) {
        connections.push_back(open_reader(path));
    }
    sqlite3* watch = open_reader(path);
    auto close_all = [&connections, &watch] {
        for (sqlite3* c : connections) {
            sqlite_exec(c, "ROLLBACK");
            sqlite3_close(c);
        }
        connections.clear();
        sqlite3_close(watch);
        watch = nullptr;
    };
    if (watch == nullptr ||
        std::find(connections.begin(), connections.end(), nullptr) != connections.end() ||
        !begin_one_snapshot(connections, watch)) {
        close_all();
        return std::nullopt;
    }

    std::vector<SqlitePart> parts;
    auto cut = [&](Part which, const char* table) {
        const QString from = QStringLiteral(" FROM \"%1\"").arg(QLatin1String(table));
        const int64_t low = sqlite_integer(
            connections[0], (QStringLiteral("SELECT coalesce(min(\"item\"), 0)") + from).toUtf8());
        const int64_t high = sqlite_integer(
            connections[0], (QStringLiteral("SELECT coalesce(max(\"item\"), -1)") + from).toUtf8());
        // The snapshot's own ends; an empty table has no part.
        if (high < low) {
            return;
        }
        const int64_t pieces = pieces_of(high - low + 1);
        const int64_t width = (high - low) / pieces + 1;
        for (int64_t k = 0; k < pieces; ++k) {
            SqlitePart p;
            p.part = which;
            p.low = low + k * width;
            p.high = k + 1 == pieces ? high : p.low + width - 1;
            parts.push_back(std::move(p));
        }
    };
    cut(Part::history_range, "invt_history");
    cut(Part::live_range, "invt");

    on_threads(parts, connections, count_sqlite_part, {});
    AdBook book;
    book.columns = columns;
    size_t total = 0;
    for (SqlitePart& p : parts) {
        if (!p.ok) {
            close_all();
            return std::nullopt;
        }
        p.first = total;
        total += p.count;
    }
    // Large pages for the records and cold parts: a million firearms' worth is first touched
    // here, on this thread alone, page by page.
    auto reserve_large = [](auto& v, size_t n) {
        v.reserve(n);
        madvise(v.data(), n * sizeof(v[0]), MADV_HUGEPAGE);
        v.resize(n);
    };
    reserve_large(book.records, total);
    if (columns == AdColumns::all) {
        reserve_large(book.cold, total);
    }
    std::atomic<qint64> rows{0};
    const auto expected = static_cast<qint64>(total);
    *counted = expected;
    if (progress) {
        progress(0, expected);
    }
    on_threads(
        parts, connections,
        [&](sqlite3* c, SqlitePart& p) {
            read_sqlite_part(c, p, book.records.data() + p.first,
                             book.cold.empty() ? nullptr : book.cold.data() + p.first, settings,
                             columns, rows);
        },
        progress
            ? std::function<void()>([&] { progress(std::min(rows.load(), expected), expected); })
            : std::function<void()>());
    close_all();

    // Each part's strings, forms and police records join the book's, in the parts' order; then
    // its records move down over the places that rows removed since the count left empty, and
    // their references follow.
    struct Joined {
        uint32_t shift = 0;
        std::vector<int32_t> form_at;
        int32_t police0 = 0;
        size_t to = 0; // where its records go
    };
    std::vector<Joined> joined(parts.size());
    QHash<int32_t, int32_t> form_index;
    size_t forms = 0;
    for (const SqlitePart& p : parts) {
        if (!p.ok) {
            return std::nullopt;
        }
        forms += p.book.forms.size();
    }
    form_index.reserve(static_cast<qsizetype>(forms));
    book.forms.reserve(forms);
    bool in_place = true;
    size_t w = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
        SqlitePart& p = parts[k];
        Joined& j = joined[k];
        j.shift = book.strings.absorb(std::move(p.book.strings));
        j.form_at.resize(p.book.forms.size());
        for (size_t f = 0; f < p.book.forms.size(); ++f) {
            AdForm form = p.book.forms[f];
            const int32_t num = form.n[static_cast<size_t>(FN::tavix_num)];
            auto it = form_index.constFind(num);
            if (it == form_index.cend()) {
                for (uint32_t& t : form.t) {
                    t = StringArena::moved(t, j.shift);
                }
                it = form_index.insert(num, static_cast<int32_t>(book.forms.size()));
                book.forms.push_back(form);
            }
            j.form_at[f] = it.value();
        }
        j.police0 = static_cast<int32_t>(book.police.size());
        for (AdPolice police : p.book.police) {
            for (uint32_t& t : police.t) {
                t = StringArena::moved(t, j.shift);
            }
            book.police.push_back(police);
        }
        j.to = w;
        in_place = in_place && w == p.first;
        w += p.written;
    }
    auto moved = [](auto packed, uint32_t shift) {
        for (uint32_t& t : packed.t) {
            t = StringArena::moved(t, shift);
        }
        return packed;
    };
    auto move_record = [&moved](AdRecord r, const Joined& j) {
        r = moved(r, j.shift);
        r.form = r.form < 0 ? -1 : j.form_at[static_cast<size_t>(r.form)];
        r.police = r.police < 0 ? -1 : r.police + j.police0;
        return r;
    };
    // Each record moves to its place at or before its own, its cold part likewise.
    auto move_part = [&](size_t k) {
        const SqlitePart& p = parts[k];
        const Joined& j = joined[k];
        for (size_t i = 0; i < p.written; ++i) {
            AdRecord r = move_record(book.records[p.first + i], j);
            if (r.cold >= 0) {
                book.cold[j.to + i] = moved(book.cold[static_cast<size_t>(r.cold)], j.shift);
                r.cold = static_cast<int32_t>(j.to + i);
            }
            book.records[j.to + i] = r;
        }
    };
    if (in_place) { // nothing was removed since the count: the parts are apart
        for_each_task(parts.size(), worker_threads(), move_part);
    } else {
        for (size_t k = 0; k < parts.size(); ++k) {
            move_part(k);
        }
    }
    std::vector<AdRecord> overflow;
    std::vector<AdCold> overflow_cold;
    for (size_t k = 0; k < parts.size(); ++k) {
        SqlitePart& p = parts[k];
        for (AdRecord r : p.overflow) {
            r = move_record(r, joined[k]);
            if (r.cold >= 0) {
                overflow_cold.push_back(
                    moved(p.overflow_cold[static_cast<size_t>(r.cold)], joined[k].shift));
                r.cold = static_cast<int32_t>(overflow_cold.size() - 1); // after the others
            }
            overflow.push_back(r);
        }
        p.book = AdBook();
    }
    book.records.resize(w);
    if (columns == AdColumns::all) {
        book.cold.resize(w);
        for (AdRecord& r : overflow) {
            r.cold = r.cold < 0 ? -1 : r.cold + static_cast<int32_t>(w);
        }
        book.cold.insert(book.cold.end(), overflow_cold.begin(), overflow_cold.end());
    }
    book.records.insert(book.records.end(), overflow.begin(), overflow.end());
    return book;
}

// The working fields of every record, a range of records per thread, each thread's texts in an
// arena of its own that the book's then takes over.
void fill_working_fields(AdBook& book, const AdSettings& settings) {
    const size_t n = book.size();
    const unsigned parts = work_threads(n, 50000);
    std::vector<StringArena> arenas(parts);
    std::vector<std::pair<size_t, size_t>> ranges(parts);
    const std::string in_house = in_house_name_utf8(settings);
    for_ranges(n, parts, [&](size_t from, size_t to, unsigned part) {
        ranges[part] = {from, to};
        std::string scratch;
        for (size_t i = from; i < to; ++i) {
            working_fields(book, i, settings, in_house, arenas[part], scratch);
        }
    });
    for (unsigned part = 0; part < parts; ++part) {
        const uint32_t shift = book.strings.absorb(std::move(arenas[part]));
        for (size_t i = ranges[part].first; i < ranges[part].second; ++i) {
            move_working_texts(book.records[i], shift);
        }
    }
    if (book.columns == AdColumns::list) { // what only the working fields read goes now
        for (AdRecord& r : book.records) {
            r.cold = -1;
            r.police = -1;
        }
        book.cold = {};
        book.police = {};
    }
}

// PostgreSQL reads the book on connections of the loader's own, never on the QtSql one: that
// connection stays the screen's (its wake-up notifications are taken off it while the book
// loads). Each reader's transaction shares one snapshot, so the parts are one state of the store.
class PgReader {
public:
    // Opens a connection like `like` (server, database, role, the password libpq found) with the
    // QtSql connection's search path, in a read-only repeatable-read transaction: with
    // `snapshot` empty it exports its snapshot (snapshot()), else it takes that one.
    PgReader(PGconn* like, const QByteArray& search_path, const QByteArray& snapshot) {
        conn_ = pg_connect_like(like);
        if (PQstatus(conn_) != CONNECTION_OK) {
            return;
        }
        ok_ = param(conn_, "SELECT set_config('search_path', $1, false)", search_path) &&
              command("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        if (!ok_) {
            return;
        }
        if (snapshot.isEmpty()) {
            PGresult* res = PQexec(conn_, "SELECT pg_export_snapshot()");
            ok_ = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1;
            if (ok_) {
                snapshot_ = PQgetvalue(res, 0, 0);
            }
            PQclear(res);
        } else {
            // SET TRANSACTION SNAPSHOT takes no parameter; the identifier is the server's own,
            // and only its characters (hex digits and dashes) are ever written into the text.
            ok_ = std::all_of(snapshot.begin(), snapshot.end(),
                              [](char c) {
                                  return std::isxdigit(static_cast<unsigned char>(c)) || c == '-';
                              }) &&
                  command(QByteArray("SET TRANSACTION SNAPSHOT '") + snapshot + '\'');
        }
    }
    ~PgReader() {
        if (conn_ != nullptr) {
            PQfinish(conn_);
        }
    }
    PgReader(const PgReader&) = delete;
    PgReader& operator=(const PgReader&) = delete;

    bool ok() const { return ok_; }
    PGconn* conn() const { return conn_; }
    const QByteArray& snapshot() const { return snapshot_; }

    bool command(const QByteArray& sql) {
        PGresult* res = PQexec(conn_, sql.constData());
        const bool done = PQresultStatus(res) == PGRES_COMMAND_OK;
        PQclear(res);
        return done;
    }
    // One whole number the statement gives; `fallback` when it gives none.
    int64_t integer(const char* sql, int64_t fallback) {
        PGresult* res = PQexec(conn_, sql);
        int64_t v = fallback;
        if (PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1 &&
            !PQgetisnull(res, 0, 0)) {
            v = text_integer(PQgetvalue(res, 0, 0));
        }
        PQclear(res);
        return v;
    }
    // A statement of one bound text value.
    static bool param(PGconn* conn, const char* sql, const QByteArray& value) {
        const char* values[] = {value.constData()};
        PGresult* res = PQexecParams(conn, sql, 1, nullptr, values, nullptr, nullptr, 0);
        const bool done =
            PQresultStatus(res) == PGRES_TUPLES_OK || PQresultStatus(res) == PGRES_COMMAND_OK;
        PQclear(res);
        return done;
    }

private:
    PGconn* conn_ = nullptr;
    bool ok_ = false;
    QByteArray snapshot_;
};

// One part of the PostgreSQL book: a table's firearms in a range of item numbers, the range
// bound as the session values the range query reads.
struct PgPart {
    Part part;
    int64_t low, high;
};

// Sends one part's COPY rows to `deliver` in batches; false when the part could not be read.
template <class Deliver>
bool copy_pg_part(PgReader& reader, const PgPart& p, size_t part, Deliver deliver) {
    PGconn* conn = reader.conn();
    if (!PgReader::param(conn, "SELECT set_config('ffl_ad.low', $1, true)",
                         QByteArray::number(static_cast<qlonglong>(p.low))) ||
        !PgReader::param(conn, "SELECT set_config('ffl_ad.high', $1, true)",
                         QByteArray::number(static_cast<qlonglong>(p.high)))) {
        return false;
    }
    const QByteArray sql =
        (QStringLiteral("COPY (") +
         joined_query(items_query(p.part, true), store::Engine::postgresql, false) +
         QStringLiteral(") TO STDOUT"))
            .toUtf8();
    PGresult* res = PQexec(conn, sql.constData());
    const bool copying = PQresultStatus(res) == PGRES_COPY_OUT;
    PQclear(res);
    if (!copying) {
        return false;
    }
    CopyBatch batch;
    batch.part = part;
    char* line = nullptr;
    int got = 0;
    while ((got = PQgetCopyData(conn, &line, 0)) > 0) {
        batch.add(line, got);
        if (batch.lines.size() == 2048) {
            deliver(std::move(batch));
            batch = CopyBatch();
            batch.part = part;
        }
    }
    deliver(std::move(batch));
    bool ok = got == -1;
    while ((res = PQgetResult(conn)) != nullptr) {
        ok = ok && PQresultStatus(res) == PGRES_COMMAND_OK;
        PQclear(res);
    }
    return ok;
}

// The book over up to four connections in item ranges, each table cut as SQLite's is; their
// rows are built into the book on this thread as they come.
bool load_postgresql(PGconn* like, const QByteArray& search_path, BookBuilder& builder,
                     const AdBook& book, const AdLoadProgress& progress, qint64 expected,
                     qint64 piece_rows) {
    const unsigned threads = worker_threads();
    const auto wanted = static_cast<unsigned>(
        std::clamp<qint64>(expected / std::max<qint64>(piece_rows, 1), 1, threads));
    std::vector<std::unique_ptr<PgReader>> readers;
    readers.push_back(std::make_unique<PgReader>(like, search_path, QByteArray()));
    if (!readers[0]->ok()) {
        return false;
    }
    for (unsigned t = 1; t < wanted; ++t) {
        readers.push_back(std::make_unique<PgReader>(like, search_path, readers[0]->snapshot()));
        if (!readers.back()->ok()) {
            return false;
        }
    }
    std::vector<PgPart> parts;
    auto cut = [&](Part which, const char* low_sql, const char* high_sql) {
        const int64_t low = readers[0]->integer(low_sql, 0);
        const int64_t high = readers[0]->integer(high_sql, -1);
        if (high < low) {
            return;
        }
        const int64_t pieces = static_cast<int64_t>(readers.size());
        const int64_t width = (high - low) / pieces + 1;
        for (int64_t k = 0; k < pieces; ++k) {
            const int64_t from = low + k * width;
            parts.push_back({which, from, k + 1 == pieces ? high : from + width - 1});
        }
    };
    cut(Part::history_range, "SELECT min(\"item\") FROM \"invt_history\"",
        "SELECT max(\"item\") FROM \"invt_history\"");
    cut(Part::live_range, "SELECT min(\"item\") FROM \"invt\"",
        "SELECT max(\"item\") FROM \"invt\"");

    // The readers take the lines off their connections while this thread builds the book from
    // them, so the server's work and ours overlap. At most a few batches wait between the two.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<CopyBatch> queue;
    size_t running = readers.size();
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    bool abandoned = false; // this thread left early: the readers' lines go nowhere
    auto free_lines = [](const CopyBatch& batch) {
        for (const auto& [line, size] : batch.lines) {
            PQfreemem(line);
        }
    };
    std::vector<uint32_t> part_of; // each record's part, in the order they were built
    ThreadGroup group;
    // Declared after the group, so it runs before the group waits for its readers: a reader
    // waiting for room in the queue is let go.
    const auto leave = qScopeGuard([&] {
        std::lock_guard lock(mutex);
        abandoned = true;
        failed = true;
        for (const CopyBatch& batch : queue) {
            free_lines(batch);
        }
        queue.clear();
        changed.notify_all();
    });
    for (size_t t = 0; t < readers.size(); ++t) {
        group.start([&, t] {
            const auto done = qScopeGuard([&] {
                std::lock_guard lock(mutex);
                --running;
                changed.notify_all();
            });
            auto deliver = [&](CopyBatch&& batch) {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return queue.size() < 8 * readers.size() || abandoned; });
                if (abandoned) {
                    free_lines(batch);
                    return;
                }
                queue.push_back(std::move(batch));
                changed.notify_all();
            };
            for (size_t k = next++; k < parts.size() && !failed; k = next++) {
                if (!copy_pg_part(*readers[t], parts[k], k, deliver)) {
                    failed = true;
                }
            }
        });
    }
    for (;;) {
        CopyBatch batch;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return !queue.empty() || running == 0; });
            if (queue.empty()) {
                break;
            }
            batch = std::move(queue.front());
            queue.pop_front();
            changed.notify_all();
        }
        for (size_t r = 0; r < batch.rows; ++r) {
            builder.add(CopyRow(batch, r));
            part_of.resize(book.records.size(), static_cast<uint32_t>(batch.part));
            report(progress, book, expected, false);
        }
        free_lines(batch);
    }
    group.join();
    // The parts arrive as their readers get them; the book keeps its load order, the parts'
    // (history's ranges, then the live items'), each part already in item order.
    if (!failed && !std::is_sorted(part_of.begin(), part_of.end())) {
        // Each record's place by a counting sort on its part (stable: a part keeps its order),
        // then the records moved there in place, so that the book is never held twice.
        std::vector<uint32_t> at(parts.size() + 1, 0);
        for (const uint32_t p : part_of) {
            ++at[p + 1];
        }
        std::partial_sum(at.begin(), at.end(), at.begin());
        std::vector<uint32_t> dest(part_of.size());
        for (size_t i = 0; i < part_of.size(); ++i) {
            dest[i] = at[part_of[i]]++;
        }
        std::vector<AdRecord>& records = builder.book().records;
        for (size_t i = 0; i < dest.size(); ++i) {
            while (dest[i] != i) {
                const uint32_t j = dest[i];
                std::swap(records[i], records[j]);
                std::swap(dest[i], dest[j]);
            }
        }
    }
    return !failed;
}

} // namespace

EngineHandle engine_handle(store::Database& db) {
    const QVariant handle = db.connection().driver()->handle();
    EngineHandle h;
    if (!handle.isValid()) {
        return h;
    }
    if (qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        h.sqlite = *static_cast<sqlite3* const*>(handle.data());
    } else if (qstrcmp(handle.typeName(), "PGconn*") == 0 ||
               qstrcmp(handle.typeName(), "pg_conn*") == 0) { // the name Qt registers it under
        h.pg = *static_cast<PGconn* const*>(handle.data());
    }
    return h;
}

QByteArray pg_search_path(store::Database& db) {
    auto q = db.exec(QStringLiteral("SELECT current_setting('search_path')"));
    return q && q->next() ? q->value(0).toString().toUtf8() : QByteArray();
}

bool engine_reader_available(store::Database& db) {
    const EngineHandle h = engine_handle(db);
    return h.sqlite != nullptr || h.pg != nullptr;
}

PGconn* pg_connect_like(PGconn* like) {
    std::vector<const char*> keys, values;
    PQconninfoOption* options = PQconninfo(like);
    for (PQconninfoOption* o = options; o != nullptr && o->keyword != nullptr; ++o) {
        if (o->val != nullptr && *o->val != '\0') {
            keys.push_back(o->keyword);
            values.push_back(o->val);
        }
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
    PQconninfoFree(options);
    return conn;
}

QString ad_book_query(store::Engine engine) {
    return joined_query(items_query(Part::all), engine, true);
}

QString ad_book_range_query(bool history, store::Engine engine, AdColumns columns, bool ties) {
    return joined_query(items_query(history ? Part::history_range : Part::live_range), engine,
                        false, columns, ties);
}

void compute_working_fields(AdBook& book, size_t index, const AdSettings& settings) {
    compute_working_fields(book, index, settings, book.strings);
}

void compute_working_fields(AdBook& book, size_t index, const AdSettings& settings,
                            StringArena& strings) {
    std::string scratch;
    working_fields(book, index, settings, in_house_name_utf8(settings), strings, scratch);
}

void hand_back_large_buffers() {
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

AdSettings ad_settings_of(const runtime::Settings& settings) {
    AdSettings out;
    out.defaults = settings.defaults;
    out.gun = settings.gun;
    return out;
}

AdBook load_ad_book(store::Database& db, const AdSettings& settings, const AdLoadProgress& progress,
                    AdReader reader, qint64 piece_rows, AdColumns columns) {
    // The firearms expected, for the progress shown while they load and for the memory: SQLite's
    // reader counts them once itself, part by part in its snapshot; the others count them here.
    qint64 expected = -1;
    auto count_here = [&] {
        if (expected < 0) {
            const QString firearms = QStringLiteral("\"catid\" = ?");
            expected =
                std::max<qint64>(
                    0, db.count(store::table(u"invt_history"), firearms, {category_firearm})) +
                std::max<qint64>(0, db.count(store::table(u"invt"), firearms, {category_firearm}));
            if (progress) {
                progress(0, expected);
            }
        }
        return expected;
    };
    // Each attempt builds a book of its own: a reader that fails half-way leaves nothing behind,
    // and QtSql then reads the rows again, reporting any failure through the error hook.
    std::optional<AdBook> book;
    const EngineHandle h = reader == AdReader::engine ? engine_handle(db) : EngineHandle();
    if (h.sqlite != nullptr) {
        if (progress) {
            progress(0, 0); // not counted yet
        }
        book = load_sqlite(h.sqlite, settings, progress, piece_rows, columns, &expected);
    } else if (h.pg != nullptr) {
        AdBook fresh;
        BookBuilder builder(fresh, settings, count_here(), false, false, columns);
        // The search path first: its statement may find the server gone and open the store's
        // connection anew, after which only a handle taken again is the live one.
        const QByteArray search_path = pg_search_path(db);
        PGconn* const pg = engine_handle(db).pg;
        if (pg != nullptr &&
            load_postgresql(pg, search_path, builder, fresh, progress, expected, piece_rows)) {
            fill_working_fields(fresh, settings);
            book = std::move(fresh);
        }
    }
    if (!book) {
        expected = -1; // counted again, on this connection
        AdBook fresh;
        BookBuilder builder(fresh, settings, count_here(), false, true, columns);
        load_qtsql(db, builder, fresh, progress, expected); // failures went to the error hook
        book = std::move(fresh);
    }
    report(progress, *book, expected, true);
    return std::move(*book);
}

namespace {

// Every field of a store record that the packed record also has.
template <class P> void copy_fields(AdBook& book, P& packed, const store::Record& from) {
    const std::vector<store::Field>& fields = from.table().fields;
    for (size_t i = 0; i < fields.size(); ++i) {
        book.set(packed, fields[i].name, from.at(i));
    }
}

} // namespace

bool refresh_ad_record(store::Database& db, AdBook& book, size_t rec, const AdSettings& settings) {
    AdRecord& r = book.records[rec];
    const qint64 item = r.n[static_cast<size_t>(N::item)];
    std::optional<store::Record> found = db.find(store::table(u"invt"), u"item", item);
    if (!found) {
        found = db.find(store::table(u"invt_history"), u"item", item);
    }
    if (!found) {
        return false;
    }
    copy_fields(book, r, *found);
    // The details merge of this row alone.
    if (const auto details = db.find(store::table(u"invt_guns"), u"item", item)) {
        copy_fields(book, r, *details);
    }
    r.form = -1;
    const int tavix = r.n[static_cast<size_t>(N::tavix_num)];
    if (tavix != 0) {
        if (const auto form =
                db.select_first(store::table(u"tavix_forms"), QStringLiteral("\"tavix_num\" = ?"),
                                {tavix}, QStringLiteral("tavix_num"))) {
            AdForm f;
            copy_fields(book, f, *form);
            r.form = static_cast<int32_t>(book.forms.size());
            book.forms.push_back(f);
        }
    }
    r.police = -1;
    if (const auto police = db.find(store::table(u"polcinvt"), u"item", item)) {
        AdPolice p;
        copy_fields(book, p, *police);
        r.police = static_cast<int32_t>(book.police.size());
        book.police.push_back(p);
    }
    compute_working_fields(book, rec, settings);
    return true;
}

AdBook load_ad_item(store::Database& db, qint64 item, const AdSettings& settings) {
    AdBook book;
    AdRecord r;
    book.set(r, u"item", item);
    book.records.push_back(r);
    if (!refresh_ad_record(db, book, 0, settings) || book.row(0).n(N::catid) != category_firearm) {
        return {};
    }
    return book;
}

} // namespace scrutor

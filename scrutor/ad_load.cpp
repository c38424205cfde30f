#include "scrutor/ad_load.h"

#include "scrutor/ad_columns.h"
#include "store/table.h"

#include <QHash>
#include <QSqlQuery>
#include <unordered_set>

namespace scrutor {
namespace {

constexpr int category_firearm = 2;

// Names come only from the table descriptions: a column this file maps must exist there.
QString columns_of(const char* alias, const QString& table, std::span<const Column> cols) {
    const store::Table& t = store::table(table);
    QStringList out;
    for (const Column& c : cols) {
        if (!t.has_field(c.name)) {
            qFatal("%s has no field %s", qPrintable(table), qPrintable(c.name.toString()));
        }
        out << QString::fromLatin1(alias) + u'.' + store::quoted(c.name);
    }
    return out.join(u',');
}

// Reads the columns of one packed record from consecutive query positions.
template <class P>
void read_packed(P& p, StringArena& strings, const QSqlQuery& q, int first,
                 std::span<const Column> cols) {
    int pos = first;
    for (const Column& c : cols) {
        const QVariant v = q.value(pos++);
        switch (c.kind) {
        case Kind::text: {
            const QString s = v.toString();
            const QStringView trimmed = QStringView(s).trimmed();
            p.t[c.slot] = c.shared ? strings.intern(trimmed) : strings.add(trimmed);
            break;
        }
        case Kind::number:
            p.n[c.slot] = static_cast<int32_t>(v.toLongLong());
            break;
        case Kind::date:
            p.d[c.slot] = read_day(v);
            break;
        case Kind::logical:
            if (v.toBool()) {
                p.l |= 1u << c.slot;
            }
            break;
        }
    }
}

} // namespace

QString ad_book_query() {
    const QString items_hist = columns_of("h", QStringLiteral("invt_history"), item_columns());
    const QString items_live = columns_of("h", QStringLiteral("invt"), item_columns());
    QStringList item_names;
    for (const Column& c : item_columns()) {
        item_names << QStringLiteral("i.") + store::quoted(c.name);
    }
    // The source order (history first) is kept by `src`; the book is sorted by the browser.
    return QStringLiteral("SELECT i.src,") + item_names.join(u',') + u',' +
           columns_of("g", QStringLiteral("invt_guns"), gun_columns()) +
           QStringLiteral(",g.\"item\",f.\"tavix_num\",") +
           columns_of("f", QStringLiteral("tavix_forms"), form_columns()) +
           QStringLiteral(",p.\"item\",") +
           columns_of("p", QStringLiteral("polcinvt"), police_columns()) +
           QStringLiteral(" FROM (SELECT 0 AS src,") + items_hist +
           QStringLiteral(" FROM \"invt_history\" h WHERE h.\"catid\" = ? UNION ALL SELECT 1,") +
           items_live +
           QStringLiteral(" FROM \"invt\" h WHERE h.\"catid\" = ?) i"
                          " LEFT JOIN \"invt_guns\" g ON g.\"item\" = i.\"item\""
                          " LEFT JOIN \"tavix_forms\" f ON g.\"tavix_num\" <> 0"
                          " AND f.\"tavix_num\" = g.\"tavix_num\""
                          " LEFT JOIN \"polcinvt\" p ON p.\"item\" = i.\"item\"");
}

QVariantList ad_book_binds() {
    return {category_firearm, category_firearm};
}

void compute_working_fields(AdBook& book, size_t index, const AdSettings& settings) {
    const AdRow row = book.row(index);
    const int32_t dis = day_number(dispose_day(row, settings));
    const QString dis_to = say_log_disposed_to(row, settings);
    const bool house = in_house_firearm(row);
    AdRecord& r = book.records[index];
    r.d[static_cast<size_t>(D::dis)] = dis;
    r.t[static_cast<size_t>(T::dis_to)] = book.strings.add(dis_to);
    r.set_flag(L::in_house, house);
    r.set_flag(L::tagmove, false);
}

AdBook load_ad_book(store::Database& db, const AdSettings& settings) {
    AdBook book;
    const int item_pos = 1;
    const int gun_pos = item_pos + static_cast<int>(item_columns().size());
    const int gun_item_pos = gun_pos + static_cast<int>(gun_columns().size());
    const int form_num_pos = gun_item_pos + 1;
    const int form_pos = form_num_pos + 1;
    const int police_item_pos = form_pos + static_cast<int>(form_columns().size());
    const int police_pos = police_item_pos + 1;

    const qint64 expected =
        db.count(store::table(u"invt_history"), QStringLiteral("\"catid\" = ?"),
                 {category_firearm}) +
        db.count(store::table(u"invt"), QStringLiteral("\"catid\" = ?"), {category_firearm});
    if (expected > 0) {
        book.records.reserve(static_cast<size_t>(expected));
    }

    auto q = db.exec(ad_book_query(), ad_book_binds());
    if (!q) {
        return book;
    }
    QHash<int32_t, int32_t> form_index;
    // A second details, form or police record of one item would repeat its row; the first wins.
    std::unordered_set<uint64_t> seen;
    seen.reserve(book.records.capacity());
    while (q->next()) {
        const uint64_t key = (static_cast<uint64_t>(q->value(item_pos).toLongLong()) << 1) |
                             (q->value(0).toInt() != 0 ? 1u : 0u);
        if (!seen.insert(key).second) {
            continue;
        }
        AdRecord r;
        read_packed(r, book.strings, *q, item_pos, item_columns());
        if (!q->value(gun_item_pos).isNull()) {
            read_packed(r, book.strings, *q, gun_pos, gun_columns());
        }
        if (!q->value(form_num_pos).isNull()) {
            const int32_t num = static_cast<int32_t>(q->value(form_num_pos).toLongLong());
            auto it = form_index.constFind(num);
            if (it == form_index.cend()) {
                AdForm f;
                read_packed(f, book.strings, *q, form_pos, form_columns());
                it = form_index.insert(num, static_cast<int32_t>(book.forms.size()));
                book.forms.push_back(f);
            }
            r.form = it.value();
        }
        if (!q->value(police_item_pos).isNull()) {
            AdPolice p;
            read_packed(p, book.strings, *q, police_pos, police_columns());
            r.police = static_cast<int32_t>(book.police.size());
            book.police.push_back(p);
        }
        book.records.push_back(r);
        compute_working_fields(book, book.records.size() - 1, settings);
    }
    return book;
}

} // namespace scrutor

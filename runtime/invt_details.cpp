#include "runtime/invt_details.h"

#include <QStringList>
#include <algorithm>
#include <iterator>
#include <utility>

namespace runtime {

const store::Table* detail_table_for(qint64 catid) {
    switch (catid) {
    case 2:
        return &store::table(u"invt_guns");
    case 3:
        return &store::table(u"invt_titles");
    case 5:
        return &store::table(u"invt_jewelry");
    default:
        return nullptr;
    }
}

namespace {

// A field both layouts have: its positions, and whether the value needs bringing to the target's
// type (rarely: the layouts are built from the same field lists).
struct FieldPair {
    size_t from;
    size_t to;
    bool convert;
};
using FieldPairs = std::vector<FieldPair>;

FieldPairs matching_fields(const store::Table& detail, const store::Table& target) {
    FieldPairs pairs;
    for (size_t i = 0; i < detail.fields.size(); ++i) {
        const int j = target.field_index(detail.fields[i].name);
        if (j >= 0) {
            const store::Field& a = detail.fields[i];
            const store::Field& b = target.fields[static_cast<size_t>(j)];
            pairs.push_back(
                {i, static_cast<size_t>(j), a.type != b.type || a.decimals != b.decimals});
        }
    }
    return pairs;
}

// Details of one category merged into the items at `positions`, which are sorted by item number:
// the query comes back in item order too, so one pass joins the two. Of two details records of
// one item the first in the whole-record order is merged, on either engine.
void merge_category(store::Database& db, const store::Table& detail,
                    std::vector<store::Record>& items,
                    const std::vector<std::pair<qint64, size_t>>& positions) {
    const int item_col = detail.field_index(u"item");
    const store::Field& item_field = detail.fields[static_cast<size_t>(item_col)];
    QStringList cols;
    for (const store::Field& f : detail.fields) {
        cols << store::quoted(f.name);
    }
    const QString sql = QStringLiteral("SELECT ") + cols.join(u',') + QStringLiteral(" FROM ") +
                        store::quoted(detail.name) + QStringLiteral(" WHERE ") +
                        store::quoted(item_field.name) + QStringLiteral(" BETWEEN ? AND ?") +
                        QStringLiteral(" ORDER BY ") + store::quoted(item_field.name) + u',' +
                        store::whole_record_order(detail, db.engine());
    auto q = db.exec(sql, {db.to_sql(item_field, positions.front().first),
                           db.to_sql(item_field, positions.back().first)});
    if (!q) {
        return;
    }
    std::vector<std::pair<const store::Table*, FieldPairs>> layouts;
    auto pairs_for = [&](const store::Table& target) -> const FieldPairs& {
        for (const auto& [t, p] : layouts) {
            if (t == &target) {
                return p;
            }
        }
        layouts.emplace_back(&target, matching_fields(detail, target));
        return layouts.back().second;
    };
    std::vector<QVariant> values(detail.fields.size());
    size_t next = 0;
    while (next < positions.size() && q->next()) {
        const qint64 item = db.from_sql(item_field, q->value(item_col)).toLongLong();
        while (next < positions.size() && positions[next].first < item) {
            ++next;
        }
        if (next == positions.size() || positions[next].first != item) {
            continue; // no item of the list, or a second detail row of an item already merged
        }
        for (size_t i = 0; i < detail.fields.size(); ++i) {
            values[i] = db.from_sql(detail.fields[i], q->value(static_cast<int>(i)));
        }
        for (; next < positions.size() && positions[next].first == item; ++next) {
            store::Record& target = items[positions[next].second];
            for (const FieldPair& p : pairs_for(target.table())) {
                target.at(p.to) =
                    p.convert ? store::normalised(target.table().fields[p.to], values[p.from])
                              : values[p.from];
            }
        }
    }
}

} // namespace

void load_invt_master_details(store::Database& db, std::vector<store::Record>& items) {
    constexpr qint64 categories[] = {2, 3, 5};
    std::vector<std::pair<qint64, size_t>> positions[std::size(categories)];
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].valid()) {
            continue;
        }
        const qint64 cat = items[i].integer(u"catid");
        for (size_t c = 0; c < std::size(categories); ++c) {
            if (cat == categories[c]) {
                positions[c].emplace_back(items[i].integer(u"item"), i);
            }
        }
    }
    for (size_t c = 0; c < std::size(categories); ++c) {
        if (!positions[c].empty()) {
            std::sort(positions[c].begin(), positions[c].end());
            merge_category(db, *detail_table_for(categories[c]), items, positions[c]);
        }
    }
}

void load_invt_master_details(store::Database& db, store::Record& item) {
    std::vector<store::Record> one;
    one.push_back(std::move(item));
    load_invt_master_details(db, one);
    item = std::move(one.front());
}

void load_invt_master_details(store::Database& db, WorkingList& list, bool this_record_only) {
    if (!this_record_only) {
        load_invt_master_details(db, list.rows);
    } else if (store::Record* r = list.current_record()) {
        load_invt_master_details(db, *r);
    }
}

} // namespace runtime

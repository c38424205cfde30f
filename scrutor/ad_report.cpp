#include "scrutor/ad_report.h"

#include "store/table.h"

#include <QSqlQuery>
#include <QStringList>
#include <algorithm>

namespace scrutor {

AdReportEntry ad_report_entry(const AdRow& row, const AdSettings& s,
                              std::vector<GunEdit> corrections) {
    AdReportEntry e;
    e.gun_number = QString::number(row.n(N::gunnum));
    e.item = QString::number(row.n(N::item));
    e.manufacturer = row.text(T::gunman).trimmed();
    e.importer = row.text(T::gunimport).trimmed();
    e.model = row.text(T::gunmod).trimmed();
    e.serial = row.text(T::serial).trimmed();
    e.type = atf_gun_type(row.text(T::guntype));
    e.caliber = row.text(T::guncal).trimmed();
    e.receipt_date = runtime::format_date(row.date(D::gunadate));
    e.receipt_party = acquisition_name(row, s);
    e.disposition_date = dispose_date(row, s);
    const QString name = dispose_name(row, s).trimmed();
    const QString where = dispose_address(row, s, QStringLiteral("B")).trimmed();
    e.disposition_party = where.isEmpty() ? name : name + m_crlf + where;
    e.corrections = std::move(corrections);
    return e;
}

AdLayout ad_report_layout(const runtime::GunSettings& gun) {
    return gun.g_ad_type == 2 ? AdLayout::repogunm_2022_07 : AdLayout::repogunm_2022;
}

QString ad_layout_name(AdLayout layout) {
    return layout == AdLayout::repogunm_2022_07 ? QStringLiteral("repogunm_2022_07")
                                                : QStringLiteral("repogunm_2022");
}

AdReportGlobals ad_report_globals(const runtime::Settings& settings, const QDate& today) {
    AdReportGlobals g;
    g.mdate = today;
    g.store_name = settings.company.c_company.trimmed();
    g.store_licence = settings.defaults.d_ffl.trimmed();
    return g;
}

// An item without corrections has no key in the result. A failed query gives an empty map, the
// same as no corrections at all.
std::unordered_map<int, std::vector<GunEdit>> read_gun_edits(store::Database& db,
                                                             std::span<const int> items) {
    std::unordered_map<int, std::vector<GunEdit>> out;
    // An empty list would produce IN (), which PostgreSQL rejects.
    if (items.empty()) {
        return out;
    }
    QStringList marks;
    QVariantList binds;
    for (const int item : items) {
        marks << QStringLiteral("?");
        binds << item;
    }
    const store::Table& t = store::table(u"gun_edits");
    const QString sql =
        QStringLiteral("SELECT \"item\",\"date\",\"time\",\"user\",\"changes\" FROM ") +
        store::quoted(t.name) + QStringLiteral(" WHERE \"item\" IN (") + marks.join(u',') +
        QStringLiteral(") ORDER BY \"item\",\"event\"");
    auto q = db.exec(sql, binds);
    if (!q) {
        return out;
    }
    while (q->next()) {
        GunEdit e;
        const QVariant d = q->value(1);
        // Text is cut to its first ten characters to drop a time part: "2024-03-05 10:15:00" gives
        // 2024-03-05.
        e.date = d.typeId() == QMetaType::QDate
                     ? d.toDate()
                     : QDate::fromString(d.toString().left(10), Qt::ISODate);
        e.time = q->value(2).toString().trimmed();
        e.user = q->value(3).toString().trimmed();
        e.changes = q->value(4).toString().trimmed();
        out[q->value(0).toInt()].push_back(std::move(e));
    }
    return out;
}

// The batch is at least 1 because entry() divides by it. The book, the settings and the scope's
// data are not copied and must outlive this object.
AdReportRows::AdReportRows(const AdBook& book, std::span<const uint32_t> scope, const AdSettings& s,
                           store::Database* db, size_t batch)
    : book_(book), scope_(scope), settings_(s), db_(db), batch_(std::max<size_t>(batch, 1)) {}

// The batch is marked as loaded before reading, so a null database or a failed query is not tried
// again for the next row.
void AdReportRows::load_batch(size_t first) {
    batch_first_ = first;
    edits_.clear();
    if (db_ == nullptr) {
        return;
    }
    std::vector<int> items;
    const size_t end = std::min(scope_.size(), first + batch_);
    for (size_t i = first; i < end; ++i) {
        items.push_back(book_.row(scope_[i]).n(N::item));
    }
    // std::unique drops neighbouring duplicates, hence the sort first; an item found on several
    // rows is bound once.
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    edits_ = read_gun_edits(*db_, items);
}

AdReportEntry AdReportRows::entry(size_t index) {
    // With a batch of 256, index 600 gives 600 - 88 = 512, so rows 512 to 767 load together.
    const size_t first = index - index % batch_;
    if (first != batch_first_) {
        load_batch(first);
    }
    const AdRow row = book_.row(scope_[index]);
    // The list is copied out, not moved, since a firearm continued on another page is asked for
    // again.
    const auto it = edits_.find(row.n(N::item));
    return ad_report_entry(row, settings_,
                           it == edits_.end() ? std::vector<GunEdit>() : it->second);
}

} // namespace scrutor

#pragma once
// The printed A & D report's content, apart from how a layout draws it: per firearm the
// description, receipt and disposition blocks of the A & D book with its corrections, the
// report's globals, the layout chosen by the settings, and the corrections read from
// `gun_edits` a batch of firearms at a time so that a long report never holds them all.

#include "scrutor/ad_format.h"
#include "store/database.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace scrutor {

inline const QString ad_report_title = QStringLiteral("Examiner Query"); // `mrtitle`
inline const QString report_preview_title = QStringLiteral("Report");

// One saved correction of a firearm's A & D data.
struct GunEdit {
    QDate date;
    QString time; // hh:mm:ss as stored
    QString user;
    QString changes;
};

// One firearm as the A & D book prints it.
struct AdReportEntry {
    QString gun_number;
    QString item;
    // Description.
    QString manufacturer;
    QString importer;
    QString model;
    QString serial;
    QString type;
    QString caliber;
    // Receipt: the acquisition date, and the name with the address or licence number.
    QString receipt_date;
    QString receipt_party;
    // Disposition: the date, and the name with the address, licence number or form number.
    QString disposition_date;
    QString disposition_party;
    // Its corrections, in the order they were saved.
    std::vector<GunEdit> corrections;
};

AdReportEntry ad_report_entry(const AdRow& row, const AdSettings& s,
                              std::vector<GunEdit> corrections);

// The layouts: the current one, and the older one with one "Manufacturer and/or Importer"
// column, which the A & D layout setting 2 asks for.
enum class AdLayout { repogunm_2022, repogunm_2022_07 };
AdLayout ad_report_layout(const runtime::GunSettings& gun);
QString ad_layout_name(AdLayout layout);

// What every page of the report shows besides its rows.
struct AdReportGlobals {
    QString mrtitle = ad_report_title;
    QDate mdate;
    QString store_name;
    QString store_licence;
};
AdReportGlobals ad_report_globals(const runtime::Settings& settings, const QDate& today);

// The report's rows: the scope's records in order, each with its corrections from the store.
// The corrections are read for a batch of rows at a time (one bound query per batch), so
// memory stays flat however long the scope is.
class AdReportRows {
public:
    AdReportRows(const AdBook& book, std::span<const uint32_t> scope, const AdSettings& s,
                 store::Database* db, size_t batch = 256);

    size_t size() const { return scope_.size(); }
    AdReportEntry entry(size_t index);

private:
    void load_batch(size_t first);

    const AdBook& book_;
    std::span<const uint32_t> scope_;
    const AdSettings& settings_;
    store::Database* db_;
    size_t batch_;
    size_t batch_first_ = static_cast<size_t>(-1);
    std::unordered_map<int, std::vector<GunEdit>> edits_;
};

// The corrections of some items, each item's in saved order.
std::unordered_map<int, std::vector<GunEdit>> read_gun_edits(store::Database& db,
                                                             std::span<const int> items);

} // namespace scrutor

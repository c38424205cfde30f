#pragma once
// The audit report of the form browser (`repotavix`): one line per listed event in list order,
// related to its form record and the store's ticket, with a count per status at the end. Rows
// are related a page at a time, so a report of a million events streams.

#include "reports/report.h"
#include "scrutor/form_events.h"
#include "store/database.h"

#include <QDate>
#include <QString>

namespace scrutor {

class AuditReportSource : public reports::ReportSource {
public:
    // `list` must outlive the source; the browser keeps it unchanged while a report runs.
    AuditReportSource(store::Database& db, const FormEventList& list, BusinessAges& ages);

    qint64 row_count() override { return static_cast<qint64>(list_.size()); }
    bool single_line_rows() const override { return true; }
    void fetch(qint64 first, qint64 count, std::vector<reports::Band>& out) override;
    std::vector<reports::Band> summary() override;

    // Queries run to relate rows (the tests check that a page costs two).
    int queries() const { return queries_; }

private:
    store::Database& db_;
    const FormEventList& list_;
    BusinessAges& ages_;
    int queries_ = 0;
};

// The report's layout: the title, the store's name, the date and the search it lists.
reports::Layout audit_report_layout(const QString& company, const QDate& today,
                                    const SearchState& state);
// The search in words, for the report's subtitle: "All History; NICS Delayed, NICS Incomplete".
QString search_description(const SearchState& state);

} // namespace scrutor

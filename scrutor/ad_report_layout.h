#pragma once
// The two A & D report layouts drawn with QPainter on landscape Letter: a header on every page
// (the store's name and licence number, "Examiner Query", the date, "Page N of M", the column
// heads), then per firearm its description, receipt and disposition blocks and, under it, its
// corrections as entries of their own. Pages are worked out in one pass and each is drawn from
// its first row again, so a long report is streamed, never held.

#include "reports/report.h"
#include "scrutor/ad_report.h"

#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QRectF>
#include <vector>

namespace scrutor {

class AdReportLayout : public reports::PageDrawer {
public:
    AdReportLayout(AdLayout layout, AdReportGlobals globals, AdReportRows& rows);

    // What the report package needs to know of the pages: title, store, date, landscape Letter.
    reports::Layout report_layout() const;

    // Works out all pages (reads every row once); the page count.
    int paginate();

    bool paginate_step(qint64 rows) override;
    qint64 paginated_rows() const override { return static_cast<qint64>(next_.entry); }
    qint64 total_rows() const override { return static_cast<qint64>(rows_.size()); }
    int page_count() const override { return static_cast<int>(pages_.size()); }
    void render_page(QPainter& painter, int index) override;

    AdLayout layout() const { return layout_; }

private:
    struct Column {
        QString head;
        double width;
    };
    struct Position {
        size_t entry = 0;
        int line = -1; // -1: the firearm's block; k >= 0: the k-th line of its corrections
    };
    // Draws one page in points from the top left corner of the printable area.
    void draw_page(QPainter& painter, int page);
    // Lays one page out from `from`; draws it when `painter` is given. Returns where the next
    // page starts (entry == rows.size() at the end).
    Position run_page(Position from, QPainter* painter, int page);
    void draw_header(QPainter& painter, int page) const;
    std::vector<QStringList> cells_of(const AdReportEntry& e) const;
    QStringList correction_lines(const AdReportEntry& e) const;
    QStringList wrap(const QString& text, const QFont& font, double width) const;
    double header_height() const;

    AdLayout layout_;
    AdReportGlobals globals_;
    AdReportRows& rows_;
    std::vector<Column> columns_;
    std::vector<Position> pages_;
    Position next_;
    bool done_ = false;
    QFont title_font_, head_font_, body_font_, bold_body_font_;
    double line_height_ = 0;
};

} // namespace scrutor

#pragma once
// The two A & D report layouts drawn with QPainter on landscape Letter: a header on every page
// (the store's name and licence number, "Examiner Query", the date, "Page N of M", the column
// heads), then per firearm its description, receipt and disposition blocks and, under it, its
// corrections as entries of their own. Pages are worked out in one pass and each is drawn from
// its first row again, so a long report is streamed, never held.

#include "scrutor/ad_report.h"

#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QRectF>
#include <vector>

namespace scrutor {

class AdReportLayout {
public:
    AdReportLayout(AdLayout layout, AdReportGlobals globals, AdReportRows& rows);

    // Landscape Letter with its margins.
    static QPageLayout page_layout();

    // Works out the pages (reads every row once); the page count.
    int paginate();
    int page_count() const { return static_cast<int>(pages_.size()); }

    // Draws one page (0-based). The painter's unit is the point and its origin the top left
    // corner of the printable area (see begin_page_in_points).
    void draw_page(QPainter& painter, int page);

    // Sets a painter on a paged device up for draw_page.
    static void begin_page_in_points(QPainter& painter, const QPaintDevice& device);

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
    QFont title_font_, head_font_, body_font_, bold_body_font_;
    double line_height_ = 0;
};

// Writes the whole report as a PDF file (through a temporary file renamed at the end). False
// with the reason in `error` when it could not be written.
bool write_ad_report_pdf(AdReportLayout& layout, const QString& path, QString* error);

} // namespace scrutor

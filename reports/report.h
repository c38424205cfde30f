#pragma once
// Our report package. A report is a layout (title, store name and date in the page header,
// column headings repeated on every page, "Page N of M" in the footer) and a source of bands
// (one per row, with the lines of its related records under it, then the summary bands). One
// renderer draws a page onto any paint device, so the preview, the printer and the PDF file show
// the same pages.
//
// Reports may be very long (a million rows), so nothing keeps the rows: the source hands out the
// bands of a range when a page is drawn, and the pagination keeps only where each page starts.
//
//   class MyRows : public reports::ReportSource { ... row_count(), fetch(), summary() ... };
//   reports::Layout layout;            // title, company, date, columns (widths are shares)
//   reports::Report report(layout, rows);
//   reports::write_pdf(report, path, &error);          // reports/output.h
//   reports::print_to_queue(report, printer, &error);  // reports/output.h, no dialog
//   reports_ui::ReportPreview preview(report, "Report"); preview.exec();  // reports/ui/

#include <QDate>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;

namespace reports {

struct Column {
    QString heading;
    qreal share = 1;                     // of the printable width, against the other columns
    Qt::Alignment align = Qt::AlignLeft; // AlignRight for amounts
};

// One row of the report: its cells by column, and full-width lines of related records drawn
// indented under it. A band taller than a page is cut at the page's end.
struct Band {
    QStringList cells;
    QStringList related;
    bool bold = false;
    int lines() const { return 1 + static_cast<int>(related.size()); }
};

// The rows of a report in report order. fetch() is called with ranges that follow each other
// when a report is written out, and with any range when a preview jumps to a page.
class ReportSource {
public:
    virtual ~ReportSource() = default;
    virtual qint64 row_count() = 0;
    // Appends the bands of rows [first, first + count) to `out`.
    virtual void fetch(qint64 first, qint64 count, std::vector<Band>& out) = 0;
    // True when no row has related lines: pages are then counted without reading any row.
    virtual bool single_line_rows() const { return false; }
    // Bands after the last row (totals, counts); drawn under the layout's `summary_heading`.
    virtual std::vector<Band> summary() { return {}; }
};

struct Layout {
    QString title;
    QString company;  // the store's name, from the company settings
    QString subtitle; // a line under the title (the report's selection), may be empty
    QDate date;       // the date printed in the header
    QString summary_heading;
    std::vector<Column> columns;
    QPageSize page_size = QPageSize(QPageSize::Letter);
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    qreal margin_points = 28;
    qreal font_points = 8;
};

// A layout that draws its pages itself, for rows whose cells run over several lines (the A & D
// book's name and address blocks): it counts and draws its pages, and the outputs and the preview
// show them as they show any report.
class PageDrawer {
public:
    virtual ~PageDrawer() = default;
    // Counts pages ahead, at most about `rows` more rows; true when the count is complete.
    virtual bool paginate_step(qint64 rows) = 0;
    virtual qint64 paginated_rows() const = 0;
    virtual qint64 total_rows() const = 0;
    virtual int page_count() const = 0;
    // Draws the whole page `index`, margins included, onto the painter's device; "Page N of M"
    // once the count is complete.
    virtual void render_page(QPainter& painter, int index) = 0;
};

// A report: counts pages without drawing them. The page positions depend on the layout alone
// (line height in points), never on a device, so every output has the same pages.
class Report {
public:
    Report(Layout layout, ReportSource& source);
    // The layout's title, page size and orientation; the pages from `drawer`.
    Report(Layout layout, PageDrawer& drawer);

    const Layout& layout() const { return layout_; }
    ReportSource& source() { return source_; }

    // Counts pages ahead: at most `rows` more rows at a time, so a preview can show progress and
    // cancel. Returns true when the count is complete.
    bool paginate_step(qint64 rows);
    bool paginated() const { return done_; }
    // Rows counted so far, and the rows in all.
    qint64 paginated_rows() const { return drawer_ ? drawer_->paginated_rows() : next_row_; }
    qint64 total_rows() const { return drawer_ ? drawer_->total_rows() : total_; }
    // Pages known so far (all of them once paginated()).
    int page_count() const {
        return drawer_ ? drawer_->page_count() : static_cast<int>(pages_.size());
    }

    // Draws page `index` (0-based) onto `painter`, whose device gives the size and resolution.
    // Needs the pagination to have reached that page.
    void render_page(QPainter& painter, int index);

    // The page in points (1/72 inch), margins included.
    QSizeF page_points() const;
    qreal line_points() const { return layout_.font_points * 1.45; }

    // Lines of body on one page.
    int body_lines() const;

private:
    // Items are the rows, then the summary bands (its heading first): item i >= total_ is
    // summary_[i - total_].
    void place(qint64 item, int lines);
    void bands(qint64 first, qint64 end, std::vector<Band>& out);
    qint64 item_count() const { return total_ + static_cast<qint64>(summary_.size()); }

    Layout layout_;
    ReportSource& source_;
    PageDrawer* drawer_ = nullptr;
    bool started_ = false;
    qint64 total_ = 0;
    qint64 next_row_ = 0;
    int free_lines_ = 0; // lines left on the last page counted
    bool done_ = false;
    std::vector<Band> summary_;
    std::vector<qint64> pages_; // first item of each page
    std::vector<Band> scratch_;
};

// Progress of a long output: rows done and the rows in all; false stops it.
using Progress = std::function<bool(qint64 done, qint64 total)>;

} // namespace reports

#include "reports/report.h"

#include "reports/fonts.h"
#include "runtime/dates.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>

namespace reports {
namespace {

// Rows read at once while counting pages with related lines.
constexpr qint64 fetch_chunk = 1000;

// Heights in lines of the header (title, subtitle, headings) and of the footer.
constexpr qreal title_lines = 2.0;
// Taken off the body only when the layout has a subtitle, just as render_page draws it only then.
constexpr qreal subtitle_lines = 1.2;
constexpr qreal headings_lines = 1.6;
// Half a line of gap above the rule, then 1.5 lines for the text.
constexpr qreal footer_lines = 2.0;

} // namespace

Report::Report(Layout layout, ReportSource& source) : layout_(std::move(layout)), source_(source) {}

namespace {
// The source of a report whose pages a PageDrawer draws: never read.
class NoRows : public ReportSource {
public:
    qint64 row_count() override { return 0; }
    void fetch(qint64, qint64, std::vector<Band>&) override {}
};
// source_ is a reference and must be bound to something, so reports drawn by a PageDrawer share
// this one object, which holds no state.
NoRows no_rows;
} // namespace

Report::Report(Layout layout, PageDrawer& drawer)
    : layout_(std::move(layout)), source_(no_rows), drawer_(&drawer) {}

QSizeF Report::page_points() const {
    const QSizeF portrait = layout_.page_size.size(QPageSize::Point);
    return layout_.orientation == QPageLayout::Landscape ? portrait.transposed() : portrait;
}

// A Letter page in landscape is 612 points high; less two margins of 28 that is 556, or 47.9 lines
// of 11.6 points. Taking off 3.6 lines of header and 2 of footer leaves 42 whole lines, or 41 with
// a subtitle. The minimum of 1 matters when the page has no room: with 0 the single-line loop in
// paginate_step would never end.
int Report::body_lines() const {
    const qreal header =
        title_lines + (layout_.subtitle.isEmpty() ? 0 : subtitle_lines) + headings_lines;
    const qreal usable = page_points().height() - 2 * layout_.margin_points;
    return std::max(1, static_cast<int>(usable / line_points() - header - footer_lines));
}

// A band is not split over two pages: with 5 lines free, one of 7 starts a new page and leaves 35
// of 42. The cap gives a band taller than the page one full page and keeps free_lines_ from going
// below zero.
void Report::place(qint64 item, int lines) {
    lines = std::min(lines, body_lines());
    if (free_lines_ < lines) {
        pages_.push_back(item);
        free_lines_ = body_lines();
    }
    free_lines_ -= lines;
}

// Each call picks up where the last one stopped, through next_row_ and free_lines_. The row total
// is read once, at the first call, and later steps and drawing use that number.
bool Report::paginate_step(qint64 rows) {
    if (done_) {
        return true;
    }
    if (drawer_ != nullptr) {
        done_ = drawer_->paginate_step(rows);
        return done_;
    }
    if (!started_) {
        started_ = true;
        total_ = std::max<qint64>(0, source_.row_count());
        // The first page exists before any row is placed, so an empty report still has one page
        // with its header and footer.
        pages_.push_back(0);
        free_lines_ = body_lines();
    }
    if (source_.single_line_rows()) {
        // Whole pages at once: a million rows are counted without reading one.
        const int per_page = body_lines();
        qint64 left = total_ - next_row_;
        // With 42 lines a page, 100 rows start pages at 0, 42 and 84 and leave 26 lines free. A
        // page is opened only when a row still needs it, so 84 rows give two pages and not an
        // empty third.
        while (left > 0) {
            if (free_lines_ == 0) {
                pages_.push_back(next_row_);
                free_lines_ = per_page;
            }
            const qint64 here = std::min<qint64>(left, free_lines_);
            next_row_ += here;
            left -= here;
            free_lines_ -= static_cast<int>(here);
        }
    } else {
        // A request below 1 counts as 1, so a caller looping until true keeps moving forward.
        const qint64 end = std::min(total_, next_row_ + std::max<qint64>(1, rows));
        while (next_row_ < end) {
            const qint64 n = std::min(fetch_chunk, end - next_row_);
            scratch_.clear();
            source_.fetch(next_row_, n, scratch_);
            for (qint64 i = 0; i < n; ++i) {
                const size_t k = static_cast<size_t>(i);
                // A row without a band counts as one line, the space render_page gives the empty
                // band it uses in such a case.
                place(next_row_ + i, k < scratch_.size() ? scratch_[k].lines() : 1);
            }
            next_row_ += n;
        }
    }
    if (next_row_ < total_) {
        return false;
    }
    // Reached once, since done_ is set below; a second pass would add the summary again. Without
    // summary bands the heading is left out too.
    std::vector<Band> tail = source_.summary();
    if (!tail.empty()) {
        Band heading;
        heading.cells << layout_.summary_heading;
        heading.bold = true;
        summary_.push_back(heading);
        summary_.insert(summary_.end(), tail.begin(), tail.end());
    }
    // The summary goes on in the free lines of the last page of rows.
    for (size_t i = 0; i < summary_.size(); ++i) {
        place(total_ + static_cast<qint64>(i), summary_[i].lines());
    }
    done_ = true;
    return true;
}

// With 100 rows and 4 summary items, a page of items 84 up to 104 fetches 16 rows and then adds
// summary_[0] to summary_[3]. render_page finds each band by its offset from `first`, so the order
// here must follow the item numbers.
void Report::bands(qint64 first, qint64 end, std::vector<Band>& out) {
    const qint64 rows_end = std::min(end, total_);
    if (first < rows_end) {
        source_.fetch(first, rows_end - first, out);
    }
    for (qint64 i = std::max(first, total_); i < end; ++i) {
        out.push_back(summary_[static_cast<size_t>(i - total_)]);
    }
}

void Report::render_page(QPainter& p, int index) {
    if (index < 0 || index >= page_count()) {
        return;
    }
    if (drawer_ != nullptr) {
        drawer_->render_page(p, index);
        return;
    }
    QPaintDevice* device = p.device();
    const qreal sx = device->logicalDpiX() / 72.0;
    const qreal sy = device->logicalDpiY() / 72.0;
    auto at = [sx, sy](qreal x, qreal y) { return QPointF(x * sx, y * sy); };
    auto box = [sx, sy](qreal x, qreal y, qreal w, qreal h) {
        return QRectF(x * sx, y * sy, w * sx, h * sy);
    };

    const QSizeF page = page_points();
    const qreal m = layout_.margin_points;
    const qreal width = page.width() - 2 * m;
    const qreal line = line_points();
    QFont normal = report_font();
    normal.setPointSizeF(layout_.font_points);
    QFont bold = normal;
    bold.setBold(true);
    QFont title = bold;
    title.setPointSizeF(layout_.font_points * 1.6);

    p.save();
    p.fillRect(box(0, 0, page.width(), page.height()), Qt::white);
    p.setPen(Qt::black);
    const QString page_text = done_
                                  ? QStringLiteral("Page %1 of %2").arg(index + 1).arg(page_count())
                                  : QStringLiteral("Page %1").arg(index + 1);
    const QString date_text = runtime::format_date(layout_.date);
    qreal y = m;
    p.setFont(bold);
    p.drawText(box(m, y, width / 3, line * title_lines), Qt::AlignLeft | Qt::AlignVCenter,
               layout_.company);
    p.setFont(normal);
    // The page number stands where the A & D report has it: at the top, on the right.
    p.drawText(box(m + width * 2 / 3, y, width / 3, line * title_lines),
               Qt::AlignRight | Qt::AlignVCenter, page_text);
    p.setFont(title);
    p.drawText(box(m + width / 6, y, width * 2 / 3, line * title_lines),
               Qt::AlignHCenter | Qt::AlignVCenter, layout_.title);
    y += line * title_lines;
    if (!layout_.subtitle.isEmpty()) {
        p.setFont(normal);
        p.drawText(box(m, y, width, line * subtitle_lines), Qt::AlignHCenter | Qt::AlignVCenter,
                   layout_.subtitle);
        y += line * subtitle_lines;
    }

    // Column positions from the shares.
    qreal shares = 0;
    for (const Column& c : layout_.columns) {
        shares += std::max<qreal>(0, c.share);
    }
    std::vector<qreal> left;
    std::vector<qreal> widths;
    qreal x = m;
    for (const Column& c : layout_.columns) {
        const qreal w = shares > 0 ? width * std::max<qreal>(0, c.share) / shares : 0;
        left.push_back(x);
        widths.push_back(w);
        x += w;
    }
    const qreal pad = 2;
    auto draw_cells = [&](const QStringList& cells, qreal top, const QFont& font) {
        p.setFont(font);
        const QFontMetricsF fm(font, device);
        for (size_t c = 0; c < layout_.columns.size() && c < static_cast<size_t>(cells.size());
             ++c) {
            const qreal w = std::max<qreal>(0, widths[c] - 2 * pad);
            const QString text =
                fm.elidedText(cells[static_cast<qsizetype>(c)], Qt::ElideRight, w * sx);
            p.drawText(box(left[c] + pad, top, w, line),
                       layout_.columns[c].align | Qt::AlignVCenter, text);
        }
    };

    QStringList headings;
    for (const Column& c : layout_.columns) {
        headings << c.heading;
    }
    draw_cells(headings, y + (headings_lines - 1) * line / 2, bold);
    y += line * headings_lines;
    p.drawLine(at(m, y - line * 0.15), at(m + width, y - line * 0.15));

    const size_t i = static_cast<size_t>(index);
    const qint64 first = pages_[i];
    const qint64 end = i + 1 < pages_.size() ? pages_[i + 1] : (done_ ? item_count() : next_row_);
    scratch_.clear();
    bands(first, end, scratch_);
    const qreal bottom = y + line * body_lines();
    const QFontMetricsF fm_normal(normal, device);
    for (qint64 k = first; k < end; ++k) {
        const size_t b = static_cast<size_t>(k - first);
        const Band band = b < scratch_.size() ? scratch_[b] : Band{};
        if (k == total_ && k > first) {
            p.drawLine(at(m, y + line * 0.1), at(m + width, y + line * 0.1));
        }
        if (k >= total_ && band.cells.size() == 1 && layout_.columns.size() > 1) {
            // Summary lines and the summary heading span the page.
            p.setFont(band.bold ? bold : normal);
            p.drawText(box(m + pad, y, width - 2 * pad, line), Qt::AlignLeft | Qt::AlignVCenter,
                       band.cells.first());
        } else {
            draw_cells(band.cells, y, band.bold ? bold : normal);
        }
        y += line;
        p.setFont(normal);
        for (const QString& related : band.related) {
            if (y + line > bottom + 0.01) {
                break;
            }
            const qreal indent = widths.empty() ? 0 : std::min(widths[0], width / 8);
            const qreal w = width - indent - 2 * pad;
            p.drawText(box(m + indent + pad, y, w, line), Qt::AlignLeft | Qt::AlignVCenter,
                       fm_normal.elidedText(related, Qt::ElideRight, w * sx));
            y += line;
        }
    }

    const qreal footer_top = page.height() - m - line * footer_lines;
    p.drawLine(at(m, footer_top + line * 0.5), at(m + width, footer_top + line * 0.5));
    p.setFont(normal);
    p.drawText(box(m, footer_top + line * 0.5, width, line * 1.5), Qt::AlignLeft | Qt::AlignVCenter,
               layout_.title);
    p.drawText(box(m, footer_top + line * 0.5, width, line * 1.5),
               Qt::AlignRight | Qt::AlignVCenter, date_text);
    p.restore();
}

} // namespace reports

#include "scrutor/ad_report_layout.h"

#include "reports/fonts.h"

#include <QFontMetricsF>
#include <algorithm>

namespace scrutor {
namespace {

// Points on landscape Letter.
constexpr double page_width = 792;
constexpr double page_height = 612;
constexpr double margin = 24;
// 792 - 48 = 744 points. The column widths of each layout add up to exactly this, so widening one
// column means narrowing another.
constexpr double content_width = page_width - 2 * margin;
constexpr double content_height = page_height - 2 * margin;
constexpr double pad = 2;
constexpr double correction_indent = 50;

QFont font_of(int pixels, bool bold) {
    QFont f = reports::report_font(bold);
    f.setPixelSize(pixels); // pixels of the painter's unit, the point
    return f;
}

QString date_line(const QDate& d) {
    return QStringLiteral("Date: ") + runtime::format_date(d);
}

} // namespace

AdReportLayout::AdReportLayout(AdLayout layout, AdReportGlobals globals, AdReportRows& rows)
    : layout_(layout), globals_(std::move(globals)), rows_(rows), title_font_(font_of(14, true)),
      head_font_(font_of(7, true)), body_font_(font_of(7, false)),
      bold_body_font_(font_of(7, true)) {
    line_height_ = QFontMetricsF(body_font_).lineSpacing();
    const QString gun = QStringLiteral("Gun # / Item #");
    const QString receipt_party = QStringLiteral("Name and Address or License No.");
    const QString dispo_party =
        QStringLiteral("Name and Address or License No. or Form 4473 Serial No.");
    // The order here must match the order in which cells_of adds its texts, since widths are
    // looked up by position. draw_header also relies on the gun number coming first and on the
    // last four columns being date, party, date, party.
    if (layout_ == AdLayout::repogunm_2022) {
        columns_ = {{gun, 50},
                    {QStringLiteral("Manufacturer"), 80},
                    {QStringLiteral("Importer"), 70},
                    {QStringLiteral("Model"), 60},
                    {QStringLiteral("Serial Number"), 70},
                    {QStringLiteral("Type"), 50},
                    {QStringLiteral("Caliber or Gauge"), 45},
                    {QStringLiteral("Date"), 42},
                    {receipt_party, 130},
                    {QStringLiteral("Date"), 42},
                    {dispo_party, 105}};
    } else {
        columns_ = {{gun, 50},
                    {QStringLiteral("Manufacturer and/or Importer"), 130},
                    {QStringLiteral("Model"), 65},
                    {QStringLiteral("Serial Number"), 75},
                    {QStringLiteral("Type"), 55},
                    {QStringLiteral("Caliber or Gauge"), 50},
                    {QStringLiteral("Date"), 42},
                    {receipt_party, 130},
                    {QStringLiteral("Date"), 42},
                    {dispo_party, 105}};
    }
}

reports::Layout AdReportLayout::report_layout() const {
    reports::Layout l;
    l.title = globals_.mrtitle;
    l.company = globals_.store_name;
    l.date = globals_.mdate;
    l.page_size = QPageSize(QPageSize::Letter);
    l.orientation = QPageLayout::Landscape;
    l.margin_points = margin;
    return l;
}

// Breaks text into lines that fit the column less its padding on both sides: a width of 50 leaves
// room for 46. Line breaks in the text are kept, and longer paragraphs are filled word by word,
// with runs of spaces reduced to one. The result has at least one line, even for empty text.
QStringList AdReportLayout::wrap(const QString& text, const QFont& font, double width) const {
    const QFontMetricsF fm(font);
    const double room = width - 2 * pad;
    const double space = fm.horizontalAdvance(u' ');
    QStringList out;
    QString flat = text;
    // Pairs are replaced before single returns; the other way round, one "\r\n" would become two
    // line breaks.
    flat.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    for (const QString& para : flat.split(u'\n')) {
        // Most cells fit their column: one measurement each.
        if (fm.horizontalAdvance(para) <= room) {
            out << para.trimmed();
            continue;
        }
        QString line;
        double line_width = 0;
        for (QString word : para.split(u' ', Qt::SkipEmptyParts)) {
            double w = fm.horizontalAdvance(word);
            // The line's width is kept as a running sum, so adding a word needs no new measurement
            // of the whole line.
            if (!line.isEmpty() && line_width + space + w <= room) {
                line += u' ' + word;
                line_width += space + w;
                continue;
            }
            if (!line.isEmpty()) {
                out << line;
            }
            // A word wider than the column is cut where it no longer fits.
            while (w > room && word.size() > 1) {
                // The whole word is known to be too wide, so the search starts one character
                // shorter. It stops at 1, so each cut removes something and the loop ends even if
                // a single character is wider than the column.
                qsizetype n = word.size() - 1;
                while (n > 1 && fm.horizontalAdvance(word.left(n)) > room) {
                    --n;
                }
                out << word.left(n);
                word = word.mid(n);
                w = fm.horizontalAdvance(word);
            }
            // What is left of a cut word opens the next line, and following words may still join
            // it.
            line = word;
            line_width = w;
        }
        out << line;
    }
    // Trailing blank lines would make the row taller for nothing. One line is kept so that an
    // empty cell still counts as a line.
    while (out.size() > 1 && out.back().isEmpty()) {
        out.removeLast();
    }
    return out;
}

// Gives one wrapped cell per column, 11 for repogunm_2022 and 10 for the other layout, where the
// importer goes on a new line under the manufacturer in their shared column.
std::vector<QStringList> AdReportLayout::cells_of(const AdReportEntry& e) const {
    std::vector<QString> texts;
    texts.push_back(e.gun_number + m_crlf + e.item);
    if (layout_ == AdLayout::repogunm_2022) {
        texts.push_back(e.manufacturer);
        texts.push_back(e.importer);
    } else {
        texts.push_back(e.importer.isEmpty() ? e.manufacturer
                                             : e.manufacturer + m_crlf + e.importer);
    }
    texts.push_back(e.model);
    texts.push_back(e.serial);
    texts.push_back(e.type);
    texts.push_back(e.caliber);
    texts.push_back(e.receipt_date);
    texts.push_back(e.receipt_party);
    texts.push_back(e.disposition_date);
    texts.push_back(e.disposition_party);
    std::vector<QStringList> cells;
    for (size_t c = 0; c < texts.size(); ++c) {
        cells.push_back(wrap(texts[c], body_font_, columns_[c].width));
    }
    return cells;
}

QStringList AdReportLayout::correction_lines(const AdReportEntry& e) const {
    QStringList out;
    const double width = content_width - correction_indent;
    for (const GunEdit& edit : e.corrections) {
        QString head = QStringLiteral("Correction ") + runtime::format_date(edit.date);
        if (!edit.time.isEmpty()) {
            head += u' ' + edit.time;
        }
        if (!edit.user.isEmpty()) {
            head += QStringLiteral(" by ") + edit.user;
        }
        out << wrap(head + QStringLiteral(": ") + edit.changes, body_font_, width);
    }
    return out;
}

// With a line height of 8 this is 48 + 24 = 72, where run_page places the first row. draw_header
// uses the same offsets as fixed numbers (the band at 18 + 14 = 32), so both have to change
// together. A column head that wraps to more than three lines would cross the bottom rule.
double AdReportLayout::header_height() const {
    // Two title lines, the group band and three lines of column heads.
    return 18 + 14 + 12 + 3 * line_height_ + 4;
}

void AdReportLayout::draw_header(QPainter& p, int page) const {
    const QFontMetricsF body(body_font_);
    p.setFont(title_font_);
    p.drawText(QRectF(0, 0, content_width, 18), Qt::AlignHCenter | Qt::AlignTop, globals_.mrtitle);
    p.setFont(bold_body_font_);
    p.drawText(QRectF(0, 2, content_width, 12), Qt::AlignLeft | Qt::AlignTop, globals_.store_name);
    p.drawText(QRectF(0, 2, content_width, 12), Qt::AlignRight | Qt::AlignTop,
               date_line(globals_.mdate));
    p.setFont(body_font_);
    p.drawText(QRectF(0, 18, content_width, 12), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("FFL: ") + globals_.store_licence);
    p.drawText(QRectF(0, 18, content_width, 12), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("Firearms Acquisition and Disposition Record"));
    // The total is known once pagination has finished; a page drawn earlier shows its own number
    // alone.
    p.drawText(QRectF(0, 18, content_width, 12), Qt::AlignRight | Qt::AlignTop,
               done_ ? QStringLiteral("Page %1 of %2").arg(page + 1).arg(page_count())
                     : QStringLiteral("Page %1").arg(page + 1));

    // The group band over the column heads.
    const double band = 32;
    const size_t description_columns = layout_ == AdLayout::repogunm_2022 ? 6 : 5;
    double x = columns_[0].width;
    double w = 0;
    for (size_t c = 1; c <= description_columns; ++c) {
        w += columns_[c].width;
    }
    // Column 0 has no group title, so the receipt pair starts at 7 for repogunm_2022 (columns 7
    // and 8, disposition 9 and 10) and at 6 for the other layout.
    const size_t receipt = 1 + description_columns;
    const double receipt_w = columns_[receipt].width + columns_[receipt + 1].width;
    const double dispo_w = columns_[receipt + 2].width + columns_[receipt + 3].width;
    p.setFont(head_font_);
    p.fillRect(QRectF(0, band, content_width, 12), QColor(225, 225, 225));
    p.drawText(QRectF(x, band, w, 12), Qt::AlignCenter, QStringLiteral("Description of Firearm"));
    p.drawText(QRectF(x + w, band, receipt_w, 12), Qt::AlignCenter, QStringLiteral("Receipt"));
    p.drawText(QRectF(x + w + receipt_w, band, dispo_w, 12), Qt::AlignCenter,
               QStringLiteral("Disposition"));
    const double heads = band + 12;
    x = 0;
    for (const Column& c : columns_) {
        const QStringList lines = wrap(c.head, head_font_, c.width);
        double y = heads + 1;
        for (const QString& l : lines) {
            p.drawText(QPointF(x + pad, y + body.ascent()), l);
            y += line_height_;
        }
        x += c.width;
    }
    const double bottom = header_height() - 2;
    p.drawLine(QPointF(0, band), QPointF(content_width, band));
    p.drawLine(QPointF(0, heads), QPointF(content_width, heads));
    p.drawLine(QPointF(0, bottom), QPointF(content_width, bottom));
}

// Fills one page from the given position and returns the first position that did not fit. A
// firearm's block is never split, while its corrections may break between lines. Anything that
// changes y must happen with and without a painter, or drawn pages would differ from the measured
// ones.
AdReportLayout::Position AdReportLayout::run_page(Position at, QPainter* p, int page) {
    const QFontMetricsF fm(body_font_);
    double y = header_height();
    if (p != nullptr) {
        draw_header(*p, page);
        p->setFont(body_font_);
    }
    bool placed = false; // something went on this page: a page always takes one unit
    while (at.entry < rows_.size()) {
        const AdReportEntry e = rows_.entry(at.entry);
        if (at.line < 0) {
            const std::vector<QStringList> cells = cells_of(e);
            qsizetype lines = 1;
            for (const QStringList& c : cells) {
                lines = std::max(lines, c.size());
            }
            const double h = static_cast<double>(lines) * line_height_ + 2;
            // The first unit is accepted even when it is taller than the page. Otherwise the same
            // position would come back each time and pagination would never end.
            if (placed && y + h > content_height) {
                return at;
            }
            if (p != nullptr) {
                double x = 0;
                for (size_t c = 0; c < cells.size(); ++c) {
                    double ly = y + 1;
                    for (const QString& l : cells[c]) {
                        p->drawText(QPointF(x + pad, ly + fm.ascent()), l);
                        ly += line_height_;
                    }
                    x += columns_[c].width;
                }
            }
            y += h;
            placed = true;
            // The block is done, so a break from here on resumes at a correction line and the next
            // page does not repeat the block.
            at.line = 0;
        }
        // Built again on a continued page too, where at.line says how many of these lines earlier
        // pages already took.
        const QStringList corrections = correction_lines(e);
        while (at.line < corrections.size()) {
            if (placed && y + line_height_ > content_height) {
                return at;
            }
            if (p != nullptr) {
                p->drawText(QPointF(correction_indent + pad, y + fm.ascent()),
                            corrections[at.line]);
            }
            y += line_height_;
            placed = true;
            ++at.line;
        }
        // The rule closes the firearm after its last correction, so it is missing where a page
        // breaks in between. Saving and restoring the painter keeps the grey pen away from the
        // text that follows.
        if (p != nullptr) {
            p->save();
            p->setPen(QPen(QColor(160, 160, 160), 0.3));
            p->drawLine(QPointF(0, y + 0.5), QPointF(content_width, y + 0.5));
            p->restore();
        }
        y += 1.5;
        ++at.entry;
        at.line = -1;
    }
    return at;
}

// Measures whole pages until at least the asked number of rows is passed, so it can overshoot:
// with 30 firearms to a page, a step of 100 stops at 120. A request below 1 counts as 1, so each
// call makes progress until all is done.
bool AdReportLayout::paginate_step(qint64 rows) {
    const size_t target = next_.entry + static_cast<size_t>(std::max<qint64>(1, rows));
    while (!done_ && next_.entry < target) {
        // The start is stored before measuring, which makes page_count() - 1 this page's index. An
        // empty scope also passes here once and gets one page with just the header.
        pages_.push_back(next_);
        next_ = run_page(next_, nullptr, page_count() - 1);
        done_ = next_.entry >= rows_.size();
    }
    return done_;
}

int AdReportLayout::paginate() {
    while (!paginate_step(1 << 20)) {
    }
    return page_count();
}

// An index outside the pages measured so far draws nothing.
void AdReportLayout::draw_page(QPainter& painter, int page) {
    if (page < 0 || page >= page_count()) {
        return;
    }
    run_page(pages_[static_cast<size_t>(page)], &painter, page);
}

void AdReportLayout::render_page(QPainter& painter, int index) {
    const QPaintDevice* device = painter.device();
    painter.save();
    // One unit becomes one point: at 600 dots per inch the scale is 600 / 72, about 8.33.
    painter.scale(device->logicalDpiX() / 72.0, device->logicalDpiY() / 72.0);
    painter.fillRect(QRectF(0, 0, page_width, page_height), Qt::white);
    painter.setPen(Qt::black);
    // The white fill above covers the whole sheet, so the shift to the printable area comes after
    // it.
    painter.translate(margin, margin);
    draw_page(painter, index);
    painter.restore();
}

} // namespace scrutor

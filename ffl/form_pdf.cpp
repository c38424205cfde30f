#include "ffl/form_pdf.h"

#include "coordination/registry.h"
#include "ffl/options.h"
#include "reports/output.h"
#include "runtime/functions.h"
#include "scrutor/form_files.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <mutex>

namespace ffl {

// One drawing step of a page, in quarter points from the page's top left corner.
struct FormPages::Op {
    enum Kind : quint8 { text, frame, bar, box, image, note };
    Kind kind = text;
    QRectF r;     // text: r.topLeft() is where the line's baseline starts
    QString line; // text: one line, never wrapped when drawn
    quint8 font = 0;
    bool inverse = false; // white on the section bar
    const QImage* picture = nullptr;
};

namespace {

using Op = FormPages::Op;

// Units per point: pages are laid out in quarter points, so font sizes in whole units can be
// 6.5 or 7.5 points.
constexpr qreal unit = 4;
constexpr qreal page_w = 612 * unit; // Letter, portrait
constexpr qreal page_h = 792 * unit;
constexpr qreal margin = 30 * unit;
constexpr qreal footer_h = 22 * unit;
constexpr qreal pad = 2 * unit;
constexpr qreal box_size = 7 * unit;
constexpr qreal signature_h = 34 * unit;
constexpr qreal content_w = page_w - 2 * margin;
constexpr qreal content_bottom = page_h - margin - footer_h;
// The resolution at which one device pixel is one unit.
constexpr qreal units_dpi = 72 * unit;

enum FontIndex : quint8 { small, body, value, heading, title, mark, font_count };

// The fonts with their metrics, made once. Ligatures are off (PreferNoShaping) so that every
// word of the PDF reads back as typed: a search for "Firearms" or "Officer" must find them.
// Hinting is off so widths are the font's own at every size and on every device.
struct Fonts {
    std::array<QFont, font_count> font;
    std::array<QFontMetricsF, font_count> metrics{QFontMetricsF(QFont()), QFontMetricsF(QFont()),
                                                  QFontMetricsF(QFont()), QFontMetricsF(QFont()),
                                                  QFontMetricsF(QFont()), QFontMetricsF(QFont())};

    Fonts() {
        const std::array<std::pair<int, bool>, font_count> sizes = {
            {{26, false}, {30, false}, {34, false}, {32, true}, {60, true}, {30, true}}};
        for (size_t i = 0; i < font_count; ++i) {
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setStyleHint(QFont::SansSerif);
            f.setPixelSize(sizes[i].first);
            f.setBold(sizes[i].second);
            f.setHintingPreference(QFont::PreferNoHinting);
            f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferNoShaping | QFont::PreferOutline));
            f.setKerning(false);
            font[i] = f;
            metrics[i] = QFontMetricsF(f);
        }
    }
    qreal line(quint8 i) const { return metrics[i].lineSpacing(); }
    qreal ascent(quint8 i) const { return metrics[i].ascent(); }
    qreal width(quint8 i, const QString& s) const { return metrics[i].horizontalAdvance(s); }
};

const Fonts& fonts() {
    static const Fonts f;
    return f;
}

// The lines of `text` in `font` within `width`; a "\n" always starts a line.
QStringList wrap(const QString& text, quint8 font, qreal width) {
    QStringList out;
    const QFont& f = fonts().font[font];
    for (const QString& para : text.split(u'\n')) {
        if (para.trimmed().isEmpty()) {
            out << QString();
            continue;
        }
        if (fonts().width(font, para) <= width) {
            out << para;
            continue;
        }
        QTextLayout layout(para, f);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(width);
            out << para.mid(l.textStart(), l.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return out;
}

struct Option {
    QString label = {};
    bool on = false;
};

// One box of the form: its printed label (and notes), then what was filled in: a text, ticked
// boxes, a signature.
struct Cell {
    qreal share = 1;
    QString label = {};
    bool label_body = false; // a question's text rather than a box's caption
    QStringList notes = {};
    QString value = {};
    std::vector<Option> options = {};
    bool signature = false;
    const QImage* picture = nullptr;
};

const QString no_signature = QStringLiteral("No signature image on file");

class PageBuilder {
public:
    explicit PageBuilder(std::vector<std::vector<Op>>& pages) : pages_(pages) { new_page(); }

    void new_page() {
        pages_.emplace_back();
        y_ = margin;
    }
    qreal y() const { return y_; }
    void skip(qreal h) { y_ += h; }
    // Starts a new page when `h` does not fit on this one.
    void need(qreal h) {
        if (y_ + h > content_bottom && y_ > margin + 1) {
            new_page();
            continuation_header();
        }
    }
    std::vector<Op>& page() { return pages_.back(); }

    void text(qreal x, qreal top, const QString& line, quint8 font, bool inverse = false) {
        Op op;
        op.kind = Op::text;
        op.r = QRectF(x, top + fonts().ascent(font), 0, 0);
        op.line = line;
        op.font = font;
        op.inverse = inverse;
        page().push_back(std::move(op));
    }
    void centred(qreal top, const QString& line, quint8 font) {
        text(margin + (content_w - fonts().width(font, line)) / 2, top, line, font);
    }
    void rect(Op::Kind kind, const QRectF& r) {
        Op op;
        op.kind = kind;
        op.r = r;
        page().push_back(std::move(op));
    }

    void continuation_header() {
        const Fonts& f = fonts();
        const QString title = header_title_;
        text(margin, y_, title, heading);
        text(margin + content_w - f.width(small, header_omb_), y_, header_omb_, small);
        y_ += f.line(heading) + pad;
        rect(Op::bar, QRectF(margin, y_, content_w, unit / 2));
        y_ += 2 * pad;
    }
    void set_header(const QString& title, const QString& omb) {
        header_title_ = title;
        header_omb_ = omb;
    }

    void section(const QString& heading_text) {
        const QStringList lines = wrap(heading_text, heading, content_w - 2 * pad);
        const qreal h = lines.size() * fonts().line(heading) + 2 * pad;
        need(h + 4 * fonts().line(body));
        y_ += pad;
        rect(Op::bar, QRectF(margin, y_, content_w, h));
        qreal t = y_ + pad;
        for (const QString& l : lines) {
            text(margin + pad, t, l, heading, true);
            t += fonts().line(heading);
        }
        y_ += h;
    }

    // A row of boxes side by side, kept whole on one page.
    void row(const std::vector<Cell>& cells, bool framed = true) {
        qreal shares = 0;
        for (const Cell& c : cells) {
            shares += c.share;
        }
        std::vector<std::vector<Op>> drawn(cells.size());
        std::vector<qreal> xs, ws;
        qreal h = 0;
        qreal x = margin;
        for (size_t i = 0; i < cells.size(); ++i) {
            const qreal w = content_w * cells[i].share / shares;
            xs.push_back(x);
            ws.push_back(w);
            h = std::max(h, lay_cell(cells[i], x, w, drawn[i]));
            x += w;
        }
        need(h);
        for (size_t i = 0; i < cells.size(); ++i) {
            if (framed) {
                rect(Op::frame, QRectF(xs[i], y_, ws[i], h));
            }
            for (Op& op : drawn[i]) {
                op.r.translate(0, y_);
                page().push_back(std::move(op));
            }
        }
        y_ += h;
    }

private:
    // Lays one cell out from y = 0 into `ops`; returns its height.
    qreal lay_cell(const Cell& c, qreal x, qreal w, std::vector<Op>& ops) {
        const Fonts& f = fonts();
        const qreal inner = std::max<qreal>(w - 2 * pad, 10);
        qreal y = pad;
        auto put = [&ops](qreal px, qreal top, const QString& line, quint8 font) {
            Op op;
            op.kind = Op::text;
            op.r = QRectF(px, top + fonts().ascent(font), 0, 0);
            op.line = line;
            op.font = font;
            ops.push_back(std::move(op));
        };
        const quint8 label_font = c.label_body ? body : small;
        if (!c.label.isEmpty()) {
            for (const QString& l : wrap(c.label, label_font, inner)) {
                put(x + pad, y, l, label_font);
                y += f.line(label_font);
            }
        }
        for (const QString& n : c.notes) {
            for (const QString& l : wrap(n, small, inner)) {
                put(x + pad, y, l, small);
                y += f.line(small);
            }
        }
        if (!c.options.empty()) {
            y += pad / 2;
            qreal ox = x + pad;
            const qreal line_h = std::max(box_size, f.line(body)) + pad / 2;
            for (const Option& o : c.options) {
                const qreal label_w = o.label.isEmpty() ? 0 : f.width(body, o.label);
                const qreal need_w = box_size + (label_w > 0 ? pad + label_w : 0);
                if (ox > x + pad && ox + need_w > x + pad + inner) {
                    ox = x + pad;
                    y += line_h;
                }
                Op b;
                b.kind = Op::box;
                b.r = QRectF(ox, y + (line_h - box_size) / 2 - pad / 4, box_size, box_size);
                ops.push_back(b);
                if (o.on) {
                    // The tick is a letter, so the answer reads back from the PDF's text.
                    const QString x_mark = QStringLiteral("X");
                    put(ox + (box_size - f.width(mark, x_mark)) / 2,
                        b.r.top() + (box_size - f.line(mark)) / 2, x_mark, mark);
                }
                if (label_w > 0) {
                    put(ox + box_size + pad, y + (line_h - f.line(body)) / 2, o.label, body);
                }
                ox += need_w + 3 * pad;
            }
            y += line_h;
        }
        if (!c.value.isEmpty()) {
            for (const QString& l : wrap(c.value, value, inner)) {
                put(x + pad, y, l, value);
                y += f.line(value);
            }
        }
        if (c.signature) {
            const QRectF area(x + pad, y, inner, signature_h);
            if (c.picture != nullptr && !c.picture->isNull()) {
                QSizeF s = QSizeF(c.picture->size()).scaled(area.size(), Qt::KeepAspectRatio);
                Op img;
                img.kind = Op::image;
                img.r = QRectF(area.topLeft(), s);
                img.picture = c.picture;
                ops.push_back(img);
            } else {
                Op n;
                n.kind = Op::note;
                n.r = QRectF(area.left(), area.top() + signature_h / 2 + f.ascent(small) / 2, 0, 0);
                n.line = no_signature;
                n.font = small;
                ops.push_back(std::move(n));
            }
            y += signature_h;
        }
        return y + pad;
    }

    std::vector<std::vector<Op>>& pages_;
    qreal y_ = margin;
    QString header_title_, header_omb_;
};

QString trimmed(const store::Record& r, QStringView field) {
    return r.text(field).trimmed();
}

QString joined(const QStringList& parts, const QString& by) {
    QStringList kept;
    for (const QString& p : parts) {
        if (!p.trimmed().isEmpty()) {
            kept << p.trimmed();
        }
    }
    return kept.join(by);
}

// "City, ST 12345".
QString city_line(const QString& city, const QString& state, const QString& zip) {
    return joined({joined({city, state}, QStringLiteral(", ")), zip}, QStringLiteral(" "));
}

QString number_text(const store::Record& r, QStringView field) {
    const qint64 n = r.integer(field);
    return n == 0 ? QString() : QString::number(n);
}

class Writer {
public:
    Writer(const FormContent& c, const runtime::FormTexts& t, PageBuilder& b)
        : c_(c), t_(t), b_(b), f_(c.form) {}

    QString tx(const char* key) const { return t_.text(QString::fromLatin1(key)); }
    bool on(const char* field) const { return f_.logical(QString::fromLatin1(field)); }
    Option opt(const char* key, const char* field) const { return {tx(key), on(field)}; }

    void header() {
        const Fonts& f = fonts();
        b_.set_header(tx("header_title"), tx("header_omb"));
        const qreal top = b_.y();
        b_.text(margin, top, tx("header_omb"), small);
        qreal y = top;
        b_.centred(y, tx("header_department"), body);
        y += f.line(body);
        b_.centred(y, tx("header_bureau"), body);
        y += f.line(body) + pad;
        b_.centred(y, tx("header_title"), title);
        y += f.line(title);
        // The seller's transaction number: the store's event.
        const qreal box_w = 120 * unit;
        const QStringList label =
            wrap(tx("header_seller_transaction_number"), small, box_w - 2 * pad);
        const qreal box_h = label.size() * f.line(small) + f.line(value) + 2 * pad;
        b_.rect(Op::frame, QRectF(margin + content_w - box_w, top, box_w, box_h));
        qreal ly = top + pad;
        for (const QString& l : label) {
            b_.text(margin + content_w - box_w + pad, ly, l, small);
            ly += f.line(small);
        }
        b_.text(margin + content_w - box_w + pad, ly, number_text(f_, u"event"), value);
        b_.skip(std::max(y, top + box_h) - top + pad);
        b_.row({{.label = tx("warning"), .label_body = true}});
        b_.row({{.label =
                     joined({tx("instructions_first"), tx("instructions"), tx("instructions_last")},
                            QStringLiteral(" ")),
                 .label_body = true}},
               false);
    }

    // The column headings of the firearm lines (questions 1-5), on the form and the 3310 alike.
    void firearm_headings() {
        b_.row({{.share = 0.35, .label = QStringLiteral("")},
                {.share = 3, .label = tx("q1")},
                {.share = 1.6, .label = tx("q2")},
                {.share = 1.6, .label = tx("q3")},
                {.share = 1.2, .label = tx("q4")},
                {.share = 1.2, .label = tx("q5")}});
    }

    void section_a() {
        b_.section(tx("section_a_heading"));
        firearm_headings();
        const size_t rows = std::max<size_t>(3, c_.guns.size());
        for (size_t i = 0; i < rows; ++i) {
            const store::Record* g = i < c_.guns.size() ? &c_.guns[i] : nullptr;
            auto v = [g](QStringView field) { return g ? trimmed(*g, field) : QString(); };
            const qint64 line = g ? g->integer(u"gunline") : 0;
            b_.row({{.share = 0.35,
                     .value = QString::number(line > 0 ? line : static_cast<qint64>(i + 1)) + u'.'},
                    {.share = 3, .value = v(u"gunman")},
                    {.share = 1.6, .value = v(u"gunmod")},
                    {.share = 1.6, .value = v(u"serial")},
                    {.share = 1.2, .value = v(u"guntype")},
                    {.share = 1.2, .value = v(u"guncal")}});
        }
        b_.row({{.share = 3, .label = tx("q6"), .value = trimmed(f_, u"e6_qty")},
                {.share = 3,
                 .label = tx("q7"),
                 .value = trimmed(f_, u"e7_list"),
                 .options = {{QString(), on("e7_redm")}}},
                {.share = 2, .label = tx("q8"), .options = {{QString(), on("e8_ppt")}}}});
    }

    void section_b() {
        b_.section(tx("section_b_heading"));
        if (on("e8_4biz") || !trimmed(f_, u"e8_name").isEmpty()) {
            b_.row({{.share = 2,
                     .label = tx("business_entity"),
                     .options = {{QString(), on("e8_4biz")}}},
                    {.share = 3, .label = tx("business_name"), .value = trimmed(f_, u"e8_name")},
                    {.share = 3,
                     .label = tx("business_address"),
                     .value = joined({trimmed(f_, u"e8_add"),
                                      city_line(trimmed(f_, u"e8_city"), trimmed(f_, u"e8_stat"),
                                                trimmed(f_, u"e8_zip"))},
                                     QStringLiteral(", "))}});
        }
        b_.row({{.label = tx("q9"), .label_body = true}});
        b_.row({{.share = 3, .label = tx("q9_last"), .value = trimmed(f_, u"e9_last")},
                {.share = 2, .label = tx("q9_first"), .value = trimmed(f_, u"e9_frst")},
                {.share = 2, .label = tx("q9_middle"), .value = trimmed(f_, u"e9_mid")}});
        b_.row({{.label = tx("q10"), .label_body = true}});
        b_.row({{.share = 3, .label = tx("q10_street"), .value = trimmed(f_, u"e10_add1")},
                {.share = 2, .label = tx("q10_city"), .value = trimmed(f_, u"e10_cit1")},
                {.share = 2, .label = tx("q10_county"), .value = trimmed(f_, u"e10_cou1")},
                {.share = 0.8, .label = tx("q10_state"), .value = trimmed(f_, u"e10_sta1")},
                {.share = 1, .label = tx("q10_zip"), .value = trimmed(f_, u"e10_zip1")},
                {.share = 2.2,
                 .label = tx("q10_city_limits"),
                 .options = {opt("answer_yes", "e10_resy"), opt("answer_no", "e10_resn"),
                             opt("answer_unknown", "e10_resu")}}});
        if (!trimmed(f_, u"e10_add2").isEmpty()) {
            b_.row({{.label = tx("q10_second"),
                     .value = joined({trimmed(f_, u"e10_add2"), trimmed(f_, u"e10_cou2"),
                                      city_line(trimmed(f_, u"e10_cit2"), trimmed(f_, u"e10_sta2"),
                                                trimmed(f_, u"e10_zip2"))},
                                     QStringLiteral(", "))}});
        }
        b_.row({{.share = 1,
                 .label = tx("q11"),
                 .value = joined({trimmed(f_, u"e11_city"), trimmed(f_, u"e11_stat")},
                                 QStringLiteral(", ")),
                 .options = {opt("q11_usa", "e11_usa")}},
                {.share = 1,
                 .label = QStringLiteral(" "),
                 .value = trimmed(f_, u"e11_ctry"),
                 .options = {opt("q11_foreign", "e11_fore")}}});
        const qint64 feet = f_.integer(u"e12_feet");
        const qint64 inches = f_.integer(u"e12_inch");
        const QString height = feet == 0 && inches == 0 ? QString()
                                                        : QStringLiteral("%1 %2 %3 %4")
                                                              .arg(feet)
                                                              .arg(tx("q12_feet"))
                                                              .arg(inches)
                                                              .arg(tx("q12_inches"));
        b_.row({{.share = 1.2, .label = tx("q12"), .value = height},
                {.share = 1, .label = tx("q13"), .value = number_text(f_, u"e13_wght")},
                {.share = 2.4,
                 .label = tx("q14"),
                 .options = {opt("q14_male", "e14_male"), opt("q14_female", "e14_fema"),
                             opt("q14_nonbinary", "e14_nonb")}},
                {.share = 1.2,
                 .label = tx("q15"),
                 .value = runtime::format_date(f_.date(u"e15_dob"))}});
        b_.row({{.share = 1, .label = tx("q16"), .value = trimmed(f_, u"e16_ssn")},
                {.share = 2, .label = tx("q17"), .value = trimmed(f_, u"e17_upin")}});
        b_.row({{.share = 1,
                 .label = tx("q18a"),
                 .options = {opt("q18a_hl", "e18a_hl"), opt("q18a_nhl", "e18a_nhl")}},
                {.share = 2,
                 .label = tx("q18b"),
                 .options = {opt("q18b_aian", "e18b_aian"), opt("q18b_asia", "e18b_asia"),
                             opt("q18b_boaa", "e18b_boaa"), opt("q18b_nhpi", "e18b_nhpi"),
                             opt("q18b_whit", "e18b_whit")}}});
        b_.row({{.share = 1,
                 .label = tx("q19"),
                 .value = trimmed(f_, u"e19_ocl"),
                 .options = {opt("q19_usa", "e19_usa"), opt("q19_other", "e19_othr")}},
                {.share = 1,
                 .label = tx("q20"),
                 .value = trimmed(f_, u"e20_num"),
                 .options = {opt("q20_ar", "e20_ar"), opt("q20_usc", "e20_usc"),
                             opt("q20_i94", "e20_i94")}}});
        question_21();
        certification();
    }

    void question_21() {
        struct Q {
            const char* key;
            const char* field; // without _y / _n
            std::vector<const char*> notes;
        };
        const std::vector<Q> questions = {{"q21a", "e21a", {"warning_21a", "exception_21a"}},
                                          {"q21b", "e21b", {}},
                                          {"q21c", "e21c", {}},
                                          {"q21d", "e21d", {}},
                                          {"q21e", "e21e", {}},
                                          {"q21f", "e21f", {"warning_marijuana"}},
                                          {"q21g", "e21g", {}},
                                          {"q21h", "e21h", {}},
                                          {"q21i", "e21i", {"q21i_note"}},
                                          {"q21j", "e21j", {"q21j_note"}},
                                          {"q21k", "e21k", {}},
                                          {"q21l", "e21l", {}},
                                          {"q21m1", "e21m1", {"q21m1_note"}},
                                          {"q21m2", "e21m2", {"q21m2_note"}},
                                          {"q21n", "e21n", {}}};
        for (const Q& q : questions) {
            Cell text{.share = 5, .label = tx(q.key), .label_body = true};
            for (const char* n : q.notes) {
                text.notes << tx(n);
            }
            const QString field = QString::fromLatin1(q.field);
            Cell answer{.share = 1.3};
            answer.options = {{tx("answer_yes"), f_.logical(field + QStringLiteral("_y"))},
                              {tx("answer_no"), f_.logical(field + QStringLiteral("_n"))}};
            if (field == u"e21a") {
                answer.options.push_back({tx("answer_nrr"), on("e21a_nrr")});
            }
            b_.row({text, answer});
        }
    }

    void certification() {
        b_.row({{.label = tx("certification"), .label_body = true}});
        b_.row({{.share = 5,
                 .label = tx("helped"),
                 .label_body = true,
                 .notes = {tx("helped_note_1"), tx("helped_note_2")}},
                {.share = 1.3,
                 .options = {opt("answer_yes", "eb_rw_y"), opt("answer_no", "eb_rw_n")}}});
        b_.row({{.share = 3, .label = tx("q22_signature"), .signature = true, .picture = &c_.ec},
                {.share = 1,
                 .label = tx("q22_date"),
                 .value = runtime::format_date(f_.date(u"eb_date"))}});
        if (on("eb_rw_y")) {
            b_.row({{.label = tx("witness_1"), .signature = true, .picture = &c_.e1},
                    {.label = tx("witness_2"), .signature = true, .picture = &c_.e2}});
        }
    }

    void section_c() {
        b_.section(tx("section_c_heading"));
        b_.row({{.label = tx("q26a"), .label_body = true}});
        b_.row({{.share = 3, .label = tx("q26a_type"), .value = trimmed(f_, u"e26a_type")},
                {.share = 2, .label = tx("q26a_number"), .value = trimmed(f_, u"e26a_num")},
                {.share = 1.2,
                 .label = tx("q26a_expiration"),
                 .value = runtime::format_date(f_.date(u"e26a_exp"))},
                {.share = 2, .label = tx("q26a_issuer"), .value = trimmed(f_, u"e26a_ia")}});
        b_.row({{.share = 2,
                 .label = tx("q27a"),
                 .value = runtime::format_date(f_.date(u"e27a_date"))},
                {.share = 2, .label = tx("q27b"), .value = trimmed(f_, u"e27b_num")},
                {.share = 3,
                 .label = tx("q27c"),
                 .options = {opt("q27c_proceed", "e27c_pro"), opt("q27c_denied", "e27c_den"),
                             opt("q27c_cancelled", "e27c_can"), opt("q27c_delayed", "e27c_del")}}});
        const QString permit = trimmed(f_, u"e29_exem");
        b_.row({{.share = 3, .label = tx("q28"), .options = {{QString(), on("e28_nfa")}}},
                {.share = 3, .label = tx("q29"), .options = {{QString(), !permit.isEmpty()}}},
                {.share = 2, .label = tx("q29_permit"), .value = permit}});
    }

    void section_d() {
        b_.section(tx("section_d_heading"));
        b_.row({{.label = tx("recertification"),
                 .label_body = true,
                 .notes = {tx("recertification_instruction")}}});
        b_.row(
            {{.share = 3, .label = tx("q30"), .signature = true, .picture = &c_.er},
             {.share = 1, .label = tx("q31"), .value = runtime::format_date(f_.date(u"ed_date"))}});
    }

    QString store_block() const {
        const runtime::CompanySettings& s = c_.company;
        QStringList lines = {
            runtime::company_name(s), s.c_radd.trimmed(),
            city_line(s.c_rcity.trimmed(), s.c_rstate.trimmed(), s.c_rzip.trimmed())};
        if (!c_.ffl_number.trimmed().isEmpty()) {
            lines << QStringLiteral("FFL ") + c_.ffl_number.trimmed();
        }
        return joined(lines, QStringLiteral("\n"));
    }

    void section_e() {
        b_.section(tx("section_e_heading"));
        b_.row({{.share = 3, .label = tx("q32"), .value = store_block()},
                {.share = 1.5, .label = tx("q34"), .value = trimmed(f_, u"user")},
                {.share = 1.2,
                 .label = tx("q36"),
                 .value = runtime::format_date(f_.date(u"e36_dot"))}});
    }

    void form_3310() {
        const Fonts& f = fonts();
        b_.set_header(tx("f3310_title"), QString());
        const qreal top = b_.y();
        b_.text(margin, top, tx("f3310_form"), small);
        b_.skip(f.line(small));
        b_.centred(b_.y(), tx("header_department"), body);
        b_.skip(f.line(body));
        b_.centred(b_.y(), tx("header_bureau"), body);
        b_.skip(f.line(body) + pad);
        for (const QString& l : wrap(tx("f3310_title"), title, content_w)) {
            b_.centred(b_.y(), l, title);
            b_.skip(f.line(title));
        }
        b_.skip(pad);
        b_.section(tx("f3310_section_a"));
        b_.row({{.share = 3, .label = tx("f3310_licensee"), .value = store_block()},
                {.share = 1.2,
                 .label = tx("f3310_transaction"),
                 .value = number_text(f_, u"tavix_num")},
                {.share = 1.2,
                 .label = tx("f3310_date"),
                 .value = runtime::format_date(
                     f_.date(u"e36_dot").isValid() ? f_.date(u"e36_dot") : f_.date(u"eb_date"))}});
        b_.section(tx("f3310_section_b"));
        b_.row({{.share = 3, .label = tx("q9_last"), .value = trimmed(f_, u"e9_last")},
                {.share = 2, .label = tx("q9_first"), .value = trimmed(f_, u"e9_frst")},
                {.share = 2, .label = tx("q9_middle"), .value = trimmed(f_, u"e9_mid")}});
        b_.row({{.share = 3, .label = tx("q10_street"), .value = trimmed(f_, u"e10_add1")},
                {.share = 2, .label = tx("q10_city"), .value = trimmed(f_, u"e10_cit1")},
                {.share = 2, .label = tx("q10_county"), .value = trimmed(f_, u"e10_cou1")},
                {.share = 0.8, .label = tx("q10_state"), .value = trimmed(f_, u"e10_sta1")},
                {.share = 1, .label = tx("q10_zip"), .value = trimmed(f_, u"e10_zip1")}});
        b_.row({{.share = 1,
                 .label = tx("f3310_birth"),
                 .value = runtime::format_date(f_.date(u"e15_dob"))},
                {.share = 3,
                 .label = tx("f3310_identification"),
                 .value = joined(
                     {trimmed(f_, u"e26a_type"), trimmed(f_, u"e26a_num"), trimmed(f_, u"e26a_ia")},
                     QStringLiteral(", "))}});
        b_.section(tx("f3310_section_c"));
        firearm_headings();
        for (const store::Record& g : c_.guns) {
            if (!is_handgun(g)) {
                continue;
            }
            b_.row({{.share = 0.35, .value = QString::number(g.integer(u"gunline")) + u'.'},
                    {.share = 3, .value = trimmed(g, u"gunman")},
                    {.share = 1.6, .value = trimmed(g, u"gunmod")},
                    {.share = 1.6, .value = trimmed(g, u"serial")},
                    {.share = 1.2, .value = trimmed(g, u"guntype")},
                    {.share = 1.2, .value = trimmed(g, u"guncal")}});
        }
    }

private:
    const FormContent& c_;
    const runtime::FormTexts& t_;
    PageBuilder& b_;
    const store::Record& f_;
};

// The name part of a form's signature images, as the customer station names them: the number,
// or for a training form its FFL station's name (lower case, no blanks, nothing that could
// leave the signature folder).
QString signature_name(store::Database& db, const store::Record& form) {
    const qint64 number = form.integer(u"tavix_num");
    if (number > 0 && form.text(u"type").trimmed() != u"T") {
        return QString::number(number);
    }
    const auto control = db.find(store::table(u"tavix_control"), u"event", form.integer(u"event"));
    QString name = control ? control->text(u"fflmach").toLower() : QString();
    name.remove(u' ');
    for (QChar& ch : name) {
        if (!(ch.isLetterOrNumber() && ch.unicode() < 128) && ch != u'-' && ch != u'_') {
            ch = u'_';
        }
    }
    return name;
}

QImage signature_image(const QString& data_dir, const QString& name, const char* kind) {
    if (name.isEmpty()) {
        return {};
    }
    return QImage(QDir(data_dir).filePath(QStringLiteral("photos/tavix/signatures/") + name + u'-' +
                                          QLatin1String(kind) + QStringLiteral(".jpg")));
}

} // namespace

std::optional<FormContent> read_form_content(store::Database& db, const QString& data_dir,
                                             qint64 tavix_num, QString* error) {
    const auto form = tavix_num != 0
                          ? db.find(store::table(u"tavix_forms"), u"tavix_num", tavix_num)
                          : std::nullopt;
    if (!form) {
        *error = QStringLiteral("no form %1").arg(tavix_num);
        return std::nullopt;
    }
    FormContent c;
    c.form = *form;
    c.version = static_cast<int>(form->integer(u"tavix_sub"));
    c.guns = coordination::guns_by_tavix_num(db, tavix_num);
    const QString name = signature_name(db, *form);
    c.ec = signature_image(data_dir, name, "ec");
    c.er = signature_image(data_dir, name, "er");
    if (form->logical(u"eb_rw_y")) {
        c.e1 = signature_image(data_dir, name, "e1");
        c.e2 = signature_image(data_dir, name, "e2");
    }
    std::vector<runtime::MemError> errors; // a store without its settings still files its forms
    const runtime::Settings settings =
        runtime::read_settings(data_dir, runtime::Program::scrutor, &errors);
    c.company = settings.company;
    c.ffl_number = settings.defaults.d_ffl;
    return c;
}

bool is_handgun(const store::Record& gun) {
    static const QStringList kinds = {QStringLiteral("PIST"),     QStringLiteral("REVL"),
                                      QStringLiteral("DERR"),     QStringLiteral("PISTOL"),
                                      QStringLiteral("REVOLVER"), QStringLiteral("DERRINGER"),
                                      QStringLiteral("HANDGUN")};
    return kinds.contains(gun.text(u"guntype").trimmed().toUpper()) ||
           kinds.contains(gun.text(u"guntype2").trimmed().toUpper());
}

bool needs_3310(const FormContent& content) {
    return std::count_if(content.guns.begin(), content.guns.end(), is_handgun) >= 2;
}

const runtime::FormTexts* shipped_form_texts(QString* error) {
    static std::once_flag once;
    static std::optional<runtime::FormTexts> texts;
    static QString why;
    std::call_once(once, [] {
        const QString path = runtime::FormTexts::find_file();
        if (path.isEmpty()) {
            why = QStringLiteral("the form's wording (data/form4473.toml) is not installed");
            return;
        }
        texts = runtime::FormTexts::load(path, &why);
    });
    if (!texts && error != nullptr) {
        *error = why;
    }
    return texts ? &*texts : nullptr;
}

FormPages::FormPages(const FormContent& content, const runtime::FormTexts& texts, Document which)
    : content_(content), texts_(texts), which_(which) {}

FormPages::~FormPages() = default;

reports::Layout FormPages::layout() const {
    reports::Layout l;
    l.title = texts_.text(which_ == Document::form_3310 ? QStringLiteral("f3310_title")
                                                        : QStringLiteral("header_title"));
    l.page_size = QPageSize(QPageSize::Letter);
    l.orientation = QPageLayout::Portrait;
    return l;
}

void FormPages::lay_out() {
    pages_.clear();
    PageBuilder b(pages_);
    Writer w(content_, texts_, b);
    if (which_ == Document::form_3310) {
        w.form_3310();
        return;
    }
    w.header();
    w.section_a();
    w.section_b();
    w.section_c();
    w.section_d();
    w.section_e();
}

bool FormPages::paginate_step(qint64) {
    if (!done_) {
        lay_out();
        done_ = true;
    }
    return true;
}

int FormPages::page_count() const {
    return static_cast<int>(pages_.size());
}

void FormPages::render_page(QPainter& p, int index) {
    if (index < 0 || index >= page_count()) {
        return;
    }
    const Fonts& f = fonts();
    QPaintDevice* device = p.device();
    p.save();
    p.scale(device->logicalDpiX() / units_dpi, device->logicalDpiY() / units_dpi);
    p.fillRect(QRectF(0, 0, page_w, page_h), Qt::white);
    const QPen ink(Qt::black, unit / 2);
    const QPen note_ink(QColor(0x44, 0x44, 0x44));
    p.setPen(ink);
    p.setBrush(Qt::NoBrush);
    int font = -1;
    for (const Op& op : pages_[static_cast<size_t>(index)]) {
        switch (op.kind) {
        case Op::text:
        case Op::note:
            if (op.font != font) {
                font = op.font;
                p.setFont(f.font[op.font]);
            }
            p.setPen(op.inverse ? QPen(Qt::white) : op.kind == Op::note ? note_ink : ink);
            p.drawText(op.r.topLeft(), op.line);
            break;
        case Op::frame:
            p.setPen(QPen(Qt::black, unit / 2));
            p.drawRect(op.r);
            break;
        case Op::box:
            p.setPen(QPen(Qt::black, unit * 0.6));
            p.drawRect(op.r);
            break;
        case Op::bar:
            p.fillRect(op.r, Qt::black);
            break;
        case Op::image:
            p.drawImage(op.r, *op.picture);
            break;
        }
    }
    // Every page names its form, version and place, as an inspector pulls single pages.
    const qreal top = page_h - margin - footer_h / 2;
    p.setPen(ink);
    p.drawLine(QPointF(margin, top - pad), QPointF(margin + content_w, top - pad));
    p.setFont(f.font[small]);
    const qint64 number = content_.form.integer(u"tavix_num");
    QString left =
        texts_.text(QStringLiteral("footer_form_number")) + u' ' + QString::number(number);
    if (which_ == Document::form_4473) {
        left += QStringLiteral("   ") + texts_.text(QStringLiteral("footer_version")) + u' ' +
                QString::number(content_.version);
    }
    const QString page = QStringLiteral("Page %1 of %2").arg(index + 1).arg(page_count());
    const QString right =
        texts_.text(which_ == Document::form_3310 ? QStringLiteral("f3310_form")
                                                  : QStringLiteral("footer_form"));
    const qreal base = top + f.ascent(small);
    p.drawText(QPointF(margin, base), left);
    p.drawText(QPointF(margin + (content_w - f.width(small, page)) / 2, base), page);
    p.drawText(QPointF(margin + content_w - f.width(small, right), base), right);
    p.restore();
}

bool write_form_pdf(const FormContent& content, const runtime::FormTexts& texts, Document which,
                    const QString& path, QString* error, int* page_count) {
    FormPages pages(content, texts, which);
    reports::Report report(pages.layout(), pages);
    if (!reports::write_pdf(report, path, error)) {
        return false;
    }
    if (page_count != nullptr) {
        *page_count = report.page_count();
    }
    return true;
}

bool file_form_pdfs(store::Database& db, const QString& data_dir, qint64 tavix_num, int version,
                    QStringList* filed, QString* error) {
    const runtime::FormTexts* texts = shipped_form_texts(error);
    if (texts == nullptr) {
        return false;
    }
    auto content = read_form_content(db, data_dir, tavix_num, error);
    if (!content) {
        return false;
    }
    content->version = version;
    const QDate date = content->form.date(u"date");
    const QDir root(data_dir);
    const auto file = [&](Document which) {
        const QString path = scrutor::tavix_form_filename(data_dir, tavix_num, version, date,
                                                          which == Document::form_3310);
        if (!write_form_pdf(*content, *texts, which, root.filePath(path), error)) {
            return false;
        }
        if (filed != nullptr) {
            *filed << path;
        }
        return true;
    };
    return file(Document::form_4473) && (!needs_3310(*content) || file(Document::form_3310));
}

int cmd_form(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString error;
    const auto o = parse_options(
        args, {QStringLiteral("--data"), QStringLiteral("--version"), QStringLiteral("--out")},
        {QStringLiteral("--3310")}, &error);
    if (!o) {
        return fail(err, "form", error);
    }
    if (o->positional.size() != 2 || o->positional.at(0) != u"pdf") {
        return fail(err, "form",
                    QStringLiteral("usage: ffl form pdf NUMBER [--version V] [--out FILE]"));
    }
    bool ok = false;
    const qint64 number = o->positional.at(1).toLongLong(&ok);
    if (!ok || number == 0) {
        return fail(err, "form",
                    QStringLiteral("%1 is not a form number").arg(o->positional.at(1)));
    }
    auto db = open_folder(*o, "form", err);
    if (!db) {
        return 1;
    }
    const runtime::FormTexts* texts = shipped_form_texts(&error);
    if (texts == nullptr) {
        return fail(err, "form", error);
    }
    auto content = read_form_content(*db, o->data_folder(), number, &error);
    if (!content) {
        return fail(err, "form", error);
    }
    if (o->values.contains(QStringLiteral("--version"))) {
        const int v = o->value(QStringLiteral("--version")).toInt(&ok);
        if (!ok || v < 0 || v > 999) {
            return fail(err, "form", QStringLiteral("--version takes a number from 0 to 999"));
        }
        content->version = v;
    }
    const bool is_3310 = o->has(QStringLiteral("--3310"));
    if (is_3310 && !needs_3310(*content)) {
        return fail(err, "form",
                    QStringLiteral("form %1 lists fewer than two handguns: it has no Form 3310.4")
                        .arg(number));
    }
    const QString path =
        o->values.contains(QStringLiteral("--out"))
            ? QDir(QDir::currentPath()).absoluteFilePath(o->value(QStringLiteral("--out")))
            : QDir(o->data_folder())
                  .filePath(scrutor::tavix_form_filename(o->data_folder(), number, content->version,
                                                         content->form.date(u"date"), is_3310));
    int pages = 0;
    if (!write_form_pdf(*content, *texts, is_3310 ? Document::form_3310 : Document::form_4473, path,
                        &error, &pages)) {
        return fail(err, "form", error);
    }
    out << "wrote " << path << ": " << pages << (pages == 1 ? " page\n" : " pages\n");
    return 0;
}

} // namespace ffl

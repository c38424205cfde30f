#include "ffl/ad_show.h"

#include "ffl/ad.h"

#include "ffl/options.h"
#include "scrutor/ad_load.h"
#include "scrutor/gun_histories.h"
#include "scrutor/gun_record_view.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <map>

namespace ffl {
namespace {

constexpr const char* command = "ad show";

// There is no default case, so a compiler that warns about unhandled enumerators points here when
// a panel is added.
QString panel_name(scrutor::ViewPanel p) {
    switch (p) {
    case scrutor::ViewPanel::firearm:
        return QStringLiteral("firearm");
    case scrutor::ViewPanel::acquisition:
        return QStringLiteral("acquisition");
    case scrutor::ViewPanel::disposition:
        return QStringLiteral("disposition");
    case scrutor::ViewPanel::buttons:
        return QStringLiteral("buttons");
    }
    return {};
}

// A panel's visible controls, line by line as the screen places them: each line is its caption
// and the texts of its boxes; a flag or a details block is a line of its own.
QJsonObject panel_of(const scrutor::GunRecordView& view, scrutor::ViewPanel panel) {
    using scrutor::ViewKind;
    QJsonObject out{{QStringLiteral("panel"), panel_name(panel)}};
    // Keyed by screen row: controls of one row merge into one line even when they are not
    // neighbours in the control list, and the map gives the rows back from top to bottom.
    std::map<int, QJsonObject> lines;
    for (const scrutor::ViewControl& c : view.set_controls()) {
        if (c.panel != panel || !c.visible) {
            continue;
        }
        // operator[] makes an empty entry for a row seen for the first time, even if the control
        // turns out to be a button and adds nothing. The isEmpty test further down drops such
        // rows.
        QJsonObject& line = lines[c.row];
        switch (c.kind) {
        case ViewKind::heading:
            out.insert(QStringLiteral("heading"), c.text);
            // The heading belongs to the panel as a whole, so its row is taken out of the lines.
            // `line` refers to the erased entry from here on and must not be used again in this
            // pass; the same holds for the status line.
            lines.erase(c.row);
            break;
        case ViewKind::caption:
        case ViewKind::flag:
            line.insert(QStringLiteral("caption"), c.text);
            break;
        case ViewKind::status:
            out.insert(QStringLiteral("status_line"), c.text);
            lines.erase(c.row);
            break;
        case ViewKind::block:
            line.insert(QStringLiteral("block"), c.text);
            break;
        case ViewKind::text:
        case ViewKind::list: {
            // QJsonObject gives the array out by value, so it is fetched, extended and put back.
            // Two boxes "A" and "B" on one row end as the values A, B in the order of the
            // controls; empty boxes are kept.
            QJsonArray values = line.value(u"values").toArray();
            values.append(c.text);
            line.insert(QStringLiteral("values"), values);
            break;
        }
        case ViewKind::button:
            break;
        }
    }
    QJsonArray rows;
    for (const auto& [row, line] : lines) {
        if (!line.isEmpty()) {
            rows.append(line);
        }
    }
    out.insert(QStringLiteral("lines"), rows);
    return out;
}

// Works for a history type with rows(), headers() and cell(row, column). Cells are keyed by header
// text, so the headers of one history must differ: two equal ones would share a single cell.
template <class History> QJsonObject history_of(const History& h, const QString& caption) {
    QJsonArray rows;
    for (size_t r = 0; r < h.rows().size(); ++r) {
        QJsonObject row;
        for (int c = 0; c < h.headers().size(); ++c) {
            row.insert(h.headers().at(c), h.cell(r, c));
        }
        // Decided at compile time, so the rows of other history types need no `changes` member.
        if constexpr (std::is_same_v<History, scrutor::GunEditHistory>) {
            row.insert(QStringLiteral("changes"), h.rows()[r].changes);
        }
        rows.append(row);
    }
    // The columns are stored as a list of their own because QJsonObject sorts its keys and would
    // lose the order of the headers.
    return {{QStringLiteral("caption"), caption},
            {QStringLiteral("columns"), QJsonArray::fromStringList(h.headers())},
            {QStringLiteral("rows"), rows}};
}

void print_history(const QJsonObject& h, QTextStream& out) {
    out << h.value(u"caption").toString() << "\n";
    const QJsonArray rows = h.value(u"rows").toArray();
    if (rows.isEmpty()) {
        out << "  (none)\n";
        return;
    }
    QStringList columns;
    for (const QJsonValue& c : h.value(u"columns").toArray()) {
        columns << c.toString();
    }
    std::vector<qsizetype> width;
    for (const QString& c : columns) {
        width.push_back(c.size());
    }
    for (const QJsonValue& r : rows) {
        for (size_t i = 0; i < width.size(); ++i) {
            width[i] =
                std::max(width[i], r.toObject().value(columns.at(qsizetype(i))).toString().size());
        }
    }
    auto line = [&](auto text_of) {
        QStringList cells;
        for (size_t i = 0; i < width.size(); ++i) {
            cells << text_of(columns.at(qsizetype(i))).leftJustified(width[i]);
        }
        // Only the padding at the end goes: an empty first cell (a check without a date) keeps
        // its place, so the cells after it stay under their headings.
        QString text = cells.join(QStringLiteral("  "));
        while (text.endsWith(u' ')) {
            text.chop(1);
        }
        out << "  " << text << "\n";
    };
    line([](const QString& c) { return c; });
    for (const QJsonValue& r : rows) {
        const QJsonObject o = r.toObject();
        line([&o](const QString& c) { return o.value(c).toString(); });
        if (o.contains(u"changes")) {
            for (const QString& l : o.value(u"changes").toString().split(scrutor::m_crlf)) {
                out << "      " << l << "\n";
            }
        }
    }
}

} // namespace

// `found` must not be null, since it is written as soon as the load returns. When it comes out
// false the returned object is empty.
QJsonObject ad_show(store::Database& db, const QString& data_dir,
                    const scrutor::AdSettings& settings, qint64 item, bool* found) {
    const scrutor::AdBook book = scrutor::load_ad_item(db, item, settings);
    *found = book.size() == 1;
    if (!*found) {
        return {};
    }
    scrutor::GunRecordView view(db, data_dir, settings, book.row(0));
    // The view is activated before its controls are first read; the panels and the buttons below
    // then describe the same state.
    view.activate();
    QJsonArray panels;
    // The buttons panel is not in this list because panel_of skips button controls. They get their
    // own array below, with name and enabled state.
    for (scrutor::ViewPanel p : {scrutor::ViewPanel::firearm, scrutor::ViewPanel::acquisition,
                                 scrutor::ViewPanel::disposition}) {
        panels.append(panel_of(view, p));
    }
    QJsonArray buttons;
    for (const scrutor::ViewControl& c : view.set_controls()) {
        if (c.kind == scrutor::ViewKind::button && c.visible) {
            buttons.append(QJsonObject{{QStringLiteral("name"), c.name},
                                       {QStringLiteral("caption"), c.text},
                                       {QStringLiteral("enabled"), c.enabled}});
        }
    }
    // JSON numbers are held as doubles here, which are exact for whole numbers up to 2^53.
    return {{QStringLiteral("caption"), scrutor::record_view_caption},
            {QStringLiteral("item"), double(item)},
            {QStringLiteral("panels"), panels},
            {QStringLiteral("buttons"), buttons},
            {QStringLiteral("edit_history"),
             history_of(scrutor::GunEditHistory(db, item), scrutor::edit_history_caption)},
            {QStringLiteral("nics_checks"),
             history_of(scrutor::GunNicsHistory(db, item), scrutor::nics_history_caption)}};
}

void print_ad_show(const QJsonObject& shown, QTextStream& out) {
    out << shown.value(u"caption").toString() << "\n";
    for (const QJsonValue& pv : shown.value(u"panels").toArray()) {
        const QJsonObject p = pv.toObject();
        // A panel has a heading only if the view shows a heading control in it; one without is
        // titled Firearm.
        out << (p.contains(u"heading") ? p.value(u"heading").toString() : QStringLiteral("Firearm"))
            << "\n";
        for (const QJsonValue& lv : p.value(u"lines").toArray()) {
            const QJsonObject l = lv.toObject();
            // A details block takes the whole line: a caption or values on the same row are not
            // printed with it.
            if (l.contains(u"block")) {
                for (const QString& b : l.value(u"block").toString().split(scrutor::m_crlf)) {
                    out << "  " << b << "\n";
                }
                continue;
            }
            QStringList values;
            // Empty boxes are left out of the text, so "A", "" and "B" print as "A B" with a
            // single blank. The JSON output keeps them.
            for (const QJsonValue& v : l.value(u"values").toArray()) {
                if (!v.toString().isEmpty()) {
                    values << v.toString();
                }
            }
            out << "  " << l.value(u"caption").toString();
            // The colon depends on the row having boxes, not on their content: a caption with an
            // empty box still gets one, a flag on its own does not.
            if (l.contains(u"values")) {
                out << ": " << values.join(u' ');
            }
            out << "\n";
        }
        if (p.contains(u"status_line")) {
            out << "  Status line: " << p.value(u"status_line").toString() << "\n";
        }
    }
    out << "Buttons\n";
    for (const QJsonValue& bv : shown.value(u"buttons").toArray()) {
        const QJsonObject b = bv.toObject();
        out << "  " << b.value(u"caption").toString() << ": "
            << (b.value(u"enabled").toBool() ? "enabled" : "disabled") << "\n";
    }
    print_history(shown.value(u"edit_history").toObject(), out);
    print_history(shown.value(u"nics_checks").toObject(), out);
}

int cmd_ad_show(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString error;
    auto o = parse_options(args, {QStringLiteral("--data")}, {QStringLiteral("--json")}, &error);
    if (!o) {
        return fail(err, command, error);
    }
    if (o->positional.size() != 1) {
        return fail(err, command, QStringLiteral("usage: ffl ad show [--data DIR] ITEM [--json]"));
    }
    bool number = false;
    const qint64 item = o->positional.first().toLongLong(&number);
    if (!number || item <= 0) {
        return fail(
            err, command,
            QStringLiteral("ITEM must be an item number, not %1").arg(o->positional.first()));
    }
    auto db = open_folder(*o, command, err);
    if (!db) {
        return 1;
    }
    const scrutor::AdSettings settings = read_ad_settings(*o, command, err);
    bool found = false;
    const QJsonObject shown = ad_show(*db, o->data_folder(), settings, item, &found);
    if (!found) {
        return fail(err, command,
                    QStringLiteral("the A & D book has no firearm with item %1").arg(item));
    }
    if (o->has(QStringLiteral("--json"))) {
        write_json(out, shown);
    } else {
        print_ad_show(shown, out);
    }
    return 0;
}

} // namespace ffl

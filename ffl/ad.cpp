#include "ffl/ad.h"

#include "ffl/ad_export.h"
#include "ffl/help_text.h"
#include "ffl/suggest.h"
#include "ffl/validation.h"
#include "runtime/dates.h"
#include "runtime/settings.h"
#include "scrutor/ad_load.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ffl {
namespace {

using SubcommandFn = int (*)(const QStringList& args, QTextStream& out, QTextStream& err);

// The help text does two jobs: cmd_ad lists its first line in the overall usage and prints all of
// it for `SUBCOMMAND --help`. If it contains the words SEARCH OPTIONS, the list of search options
// is printed after it.
struct Subcommand {
    const char* name;
    SubcommandFn run;
    const char* help; // the first line is the usage line shown by `ffl ad --help`
};

// One line per sub-command.
const Subcommand subcommands[] = {
    {"search", &cmd_ad_search,
     "ffl ad search [--data DIR] [SEARCH OPTIONS] [--order ORDER] [--count] [--json]\n"
     "The firearms of the A & D book that meet every criterion, in the order (default gun),\n"
     "each with the ten columns of the examiner's list separated by tabs (a tab, line break\n"
     "or backslash inside a value written \\t, \\n, \\r or \\\\), then the counts line.\n"},
    {"export", &cmd_ad_export, ad_export_help},
    {"report", &cmd_ad_report, ad_report_help},
    {"tag", &cmd_ad_tag,
     "ffl ad tag ITEM [--off] [--data DIR]\n"
     "Tags the firearm with item number ITEM for further review (--off removes the tag), as\n"
     "the examiner's review button does; a firearm without details gets a details record.\n"},
    {"show", &cmd_ad_show,
     "ffl ad show [--data DIR] ITEM [--json]\n"
     "What the examiner's record view shows for the firearm ITEM: the firearm, acquisition\n"
     "and disposition panels with their captions, the status line, which buttons are\n"
     "enabled, then its edit history and its NICS check history.\n"},
};

// The search options that take a value. The parser gets its list from here, so an option read in
// criteria_from_options must also be named here; --tagged takes no value and is added as a flag in
// ad_search_options.
const char* const search_values[] = {"--data",   "--num-type", "--num",      "--range", "--desc",
                                     "--serial", "--acq-from", "--dis-to",   "--man",   "--mod",
                                     "--cal",    "--import",   "--in-house", "--acq",   "--dis",
                                     "--types",  "--order"};

bool parse_date(const QString& text, QDate* out, QString* error) {
    if (text.isEmpty()) {
        *out = QDate();
        return true;
    }
    const std::optional<QDate> date = runtime::parse_iso_date(text);
    *out = date.value_or(QDate());
    if (!date) {
        *error = QStringLiteral("%1 is not a date YYYY-MM-DD").arg(text);
        return false;
    }
    return true;
}

// FROM, FROM..TO or ..TO.
bool parse_dates(const Options& o, const QString& option, QDate* first, QDate* second,
                 QString* error) {
    // An absent option leaves both dates as the caller had them.
    if (!o.values.contains(option)) {
        return true;
    }
    const QString v = o.value(option).trimmed();
    // For 2024-01-01..2024-01-31 the dots are at 10, so `from` is the first 10 characters and `to`
    // starts at 12. Without dots (-1) the whole text is `from` and `to` is empty; with
    // ..2024-01-31 the dots are at 0 and `from` is empty.
    const qsizetype dots = v.indexOf(QStringLiteral(".."));
    const QString from = dots < 0 ? v : v.left(dots);
    const QString to = dots < 0 ? QString() : v.mid(dots + 2);
    return parse_date(from, first, error) && parse_date(to, second, error);
}

// The number is only checked here; what is stored is the trimmed text, so 007 keeps its zeros. An
// option given with an empty value fails, because an empty text does not convert, while an absent
// option leaves `out` alone.
bool parse_number(const Options& o, const QString& option, QString* out, QString* error) {
    if (!o.values.contains(option)) {
        return true;
    }
    const QString v = o.value(option).trimmed();
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok || n < 0 || v.size() > 9) {
        *error = QStringLiteral("%1 needs a whole number of up to 9 digits").arg(option);
        return false;
    }
    *out = v;
    return true;
}

// A cell of a tab-separated line: a tab, line break or backslash inside a value is written as
// \t, \n, \r or \\, so that every firearm stays one line of ten cells.
QString tsv_cell(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString row_line(const scrutor::AdBrowser& b, size_t pos) {
    QStringList cells;
    for (size_t c = 0; c < scrutor::ad_columns().size(); ++c) {
        cells << tsv_cell(b.cell_text(pos, c));
    }
    return cells.join(u'\t');
}

QJsonObject counts_json(const scrutor::AdCounts& c) {
    return {{QStringLiteral("acquisitions"), c.mstat_acq},
            {QStringLiteral("in_house"), c.mstat_in_house},
            {QStringLiteral("dispositions"), c.mstat_dis}};
}

} // namespace

// Written by hand, while the accepted names come from the scrutor tables that
// criteria_from_options searches; a name added there has to be added here too.
const char* const ad_search_help =
    "  --num-type gun|form|source|sale|item --num N [--range R]\n"
    "                           a number search (it clears every other criterion)\n"
    "  --desc T --serial T --acq-from T --dis-to T --man T --mod T --cal T --import T\n"
    "                           text found anywhere in the column, ignoring case\n"
    "  --in-house all|in|disposed   --tagged   tagged for further review\n"
    "  --acq FROM[..TO] --dis FROM[..TO]   dates YYYY-MM-DD; FROM alone: that date;\n"
    "                           ..TO alone: no date clause (as on the examiner's screen)\n"
    "  --types PIST,REVL,...    firearm types (PIST REVL DERR RIFL SHOT SBR SBS PGF FRAM\n"
    "                           RCVR SUPR MGUN CMBO OTHR)\n"
    "  --order gun|item|desc|serial|acq|acq_from|dis|dis_to|tavix|status\n";

// Builds a new list on each call, so a command can append its own flags, as cmd_ad_search does
// with --count and --json, without changing those of another.
AdSearchOptions ad_search_options() {
    AdSearchOptions o;
    for (const char* v : search_values) {
        o.values << QString::fromLatin1(v);
    }
    o.flags << QStringLiteral("--tagged");
    return o;
}

QString ad_counts_line(const scrutor::AdCounts& c) {
    return QStringLiteral("Acquisitions: %1    In House: %2    Dispositions: %3")
        .arg(c.mstat_acq)
        .arg(c.mstat_in_house)
        .arg(c.mstat_dis);
}

// Fills `c` and `order` in place and stops at the first bad option, so after false `c` may be
// partly filled and should be dropped. Without their options, the number, in-house, date and type
// criteria and the order keep the caller's values; the text criteria and the review tag are
// assigned on every call.
bool criteria_from_options(const Options& o, scrutor::AdCriteria* c, scrutor::AdOrder* order,
                           QString* error) {
    using scrutor::AdCriteria;
    if (o.values.contains(QStringLiteral("--num-type"))) {
        const QString v = o.value(QStringLiteral("--num-type"));
        bool known = false;
        for (const scrutor::NumKindInfo& k : scrutor::num_kinds()) {
            // The comparison is exact, so GUN is refused, unlike the --types codes, which are
            // accepted in either case.
            if (v == QLatin1String(k.name)) {
                c->msearch_num_type = static_cast<int>(k.kind);
                known = true;
            }
        }
        if (!known) {
            *error = QStringLiteral("--num-type is one of gun, form, source, sale, item");
            return false;
        }
    }
    if (!parse_number(o, QStringLiteral("--num"), &c->msearch_num, error) ||
        !parse_number(o, QStringLiteral("--range"), &c->msearch_num_range, error)) {
        return false;
    }
    // Each option is paired with a pointer to the criteria member it fills, so one loop handles
    // all the text criteria.
    const std::pair<const char*, QString AdCriteria::*> texts[] = {
        {"--desc", &AdCriteria::msearch_desc},         {"--serial", &AdCriteria::msearch_serial},
        {"--acq-from", &AdCriteria::msearch_acq_from}, {"--dis-to", &AdCriteria::msearch_dis_to},
        {"--man", &AdCriteria::msearch_man},           {"--mod", &AdCriteria::msearch_mod},
        {"--cal", &AdCriteria::msearch_cal},           {"--import", &AdCriteria::msearch_import},
    };
    for (const auto& [name, field] : texts) {
        // Stored as the screen's fields store them: upper-cased.
        (*c).*field = o.value(QString::fromLatin1(name)).toUpper();
    }
    if (o.values.contains(QStringLiteral("--in-house"))) {
        const QString v = o.value(QStringLiteral("--in-house"));
        bool known = false;
        for (const scrutor::InHouseInfo& h : scrutor::in_house_choices()) {
            if (v == QLatin1String(h.name)) {
                c->msearch_inhouse = static_cast<int>(h.choice);
                known = true;
            }
        }
        if (!known) {
            *error = QStringLiteral("--in-house is one of all, in, disposed");
            return false;
        }
    }
    c->msearch_atf_review = o.has(QStringLiteral("--tagged"));
    if (!parse_dates(o, QStringLiteral("--acq"), &c->msearch_acq1, &c->msearch_acq2, error) ||
        !parse_dates(o, QStringLiteral("--dis"), &c->msearch_dis1, &c->msearch_dis2, error)) {
        return false;
    }
    // Blank entries are skipped, so PIST,,REVL means PIST,REVL, and a list of nothing but commas
    // sets no type and raises no error.
    if (o.values.contains(QStringLiteral("--types"))) {
        for (const QString& code :
             o.value(QStringLiteral("--types")).split(u',', Qt::SkipEmptyParts)) {
            bool known = false;
            const auto boxes = scrutor::gun_type_boxes();
            for (size_t i = 0; i < boxes.size(); ++i) {
                if (code.trimmed().toUpper() == QLatin1String(boxes[i].code)) {
                    // types[] runs parallel to gun_type_boxes(): the position of the matching box
                    // is the index of the flag. With " pist", trimming and upper-casing give PIST,
                    // which is then looked up among the box codes.
                    c->types[i] = true;
                    known = true;
                }
            }
            if (!known) {
                *error = QStringLiteral("unknown firearm type %1").arg(code);
                return false;
            }
        }
    }
    // The looked-up order replaces the caller's default only when the name is known.
    if (o.values.contains(QStringLiteral("--order"))) {
        const auto named = scrutor::ad_order_named(o.value(QStringLiteral("--order")));
        if (!named) {
            *error = QStringLiteral("unknown order %1").arg(o.value(QStringLiteral("--order")));
            return false;
        }
        *order = *named;
    }
    return true;
}

// Errors in the settings are printed but do not stop the command; it goes on with the settings
// that read_settings returned.
scrutor::AdSettings read_ad_settings(const Options& o, const char* command, QTextStream& err) {
    std::vector<runtime::MemError> errors;
    const runtime::Settings settings =
        runtime::read_settings(o.data_folder(), runtime::Program::scrutor, &errors);
    for (const runtime::MemError& e : errors) {
        err << "ffl " << command << ": " << e.text() << "\n";
    }
    return scrutor::ad_settings_of(settings);
}

std::optional<AdSelection> open_ad_selection(const Options& o, const char* command,
                                             QTextStream& err, scrutor::AdColumns columns) {
    scrutor::AdCriteria criteria;
    scrutor::AdOrder order = scrutor::AdOrder::gun;
    QString error;
    if (!criteria_from_options(o, &criteria, &order, &error)) {
        fail(err, command, error);
        return std::nullopt;
    }
    AdSelection s;
    s.db = open_folder(o, command, err);
    if (!s.db) {
        return std::nullopt;
    }
    const scrutor::AdSettings ad = read_ad_settings(o, command, err);
    s.browser = std::make_unique<scrutor::AdBrowser>(
        scrutor::load_ad_book(*s.db, ad, {}, scrutor::AdReader::engine, 16384, columns), ad,
        o.data_folder());
    s.browser->criteria() = criteria;
    s.browser->set_headers(order);
    s.browser->set_filter();
    return s;
}

int cmd_ad_search(const QStringList& args, QTextStream& out, QTextStream& err) {
    AdSearchOptions options = ad_search_options();
    options.flags << QStringLiteral("--count") << QStringLiteral("--json");
    const auto o = parse_command_options(args, options.values, options.flags, "ad search", err);
    if (!o) {
        return 1;
    }
    auto s = open_ad_selection(*o, "ad search", err, scrutor::AdColumns::list);
    if (!s) {
        return 1;
    }
    const scrutor::AdBrowser& b = *s->browser;
    const bool only_count = o->has(QStringLiteral("--count"));
    if (o->has(QStringLiteral("--json"))) {
        QJsonObject doc{{QStringLiteral("counts"), counts_json(b.counts())}};
        if (!only_count) {
            QJsonArray rows;
            for (size_t pos = 0; pos < b.size(); ++pos) {
                QJsonObject row;
                const scrutor::AdRow record = b.book().row(b.selection()[pos]);
                for (size_t c = 0; c < scrutor::ad_columns().size(); ++c) {
                    const scrutor::AdColumn& column = scrutor::ad_columns()[c];
                    // Dates and numbers as a script reads them; every other column as the list
                    // shows it.
                    const QJsonValue value =
                        column.order == scrutor::AdOrder::acq
                            ? QJsonValue(runtime::iso_date(record.date(scrutor::D::gunadate)))
                        : column.order == scrutor::AdOrder::dis
                            ? QJsonValue(runtime::iso_date(record.date(scrutor::D::dis)))
                        : column.order == scrutor::AdOrder::gun
                            ? QJsonValue(record.n(scrutor::N::gunnum))
                        : column.order == scrutor::AdOrder::item
                            ? QJsonValue(record.n(scrutor::N::item))
                            : QJsonValue(b.cell_text(pos, c));
                    row.insert(QString::fromLatin1(column.name), value);
                }
                rows.append(row);
            }
            doc.insert(QStringLiteral("rows"), rows);
        }
        write_json(out, doc);
        return 0;
    }
    if (!only_count) {
        // The list's own headers first, as every table of the console has one.
        QStringList headers;
        for (const scrutor::AdColumn& c : scrutor::ad_columns()) {
            headers << QString::fromLatin1(c.header);
        }
        out << headers.join(u'\t') << "\n";
        for (size_t pos = 0; pos < b.size(); ++pos) {
            out << row_line(b, pos) << "\n";
        }
    }
    out << ad_counts_line(b.counts()) << "\n";
    return 0;
}

int cmd_ad_tag(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString error;
    const auto o =
        parse_options(args, {QStringLiteral("--data")}, {QStringLiteral("--off")}, &error);
    if (!o) {
        return fail(err, "ad tag", error);
    }
    bool ok = false;
    // `ok` stays false unless there is exactly one positional argument, so a missing item, two
    // items and a text such as 12a all end in the same message.
    const qint64 item = o->positional.size() == 1 ? o->positional.first().toLongLong(&ok) : 0;
    if (!ok || item <= 0) {
        return fail(err, "ad tag", QStringLiteral("give one item number"));
    }
    auto db = open_folder(*o, "ad tag", err);
    if (!db) {
        return 1;
    }
    // Only a firearm of the book carries a review tag.
    const QString firearm = QStringLiteral("\"item\" = ? AND \"catid\" = ?");
    // The values follow the order of the placeholders in the condition: item first, then catid.
    const QVariantList binds = {item, 2};
    // The firearm may be in either table; the history is asked only when the first count finds
    // nothing.
    if (db->count(store::table(u"invt"), firearm, binds) <= 0 &&
        db->count(store::table(u"invt_history"), firearm, binds) <= 0) {
        return fail(err, "ad tag", QStringLiteral("no firearm has item number %1").arg(item));
    }
    // Setting and removing the tag share one write; --off only turns the value around.
    const bool tagged = !o->has(QStringLiteral("--off"));
    if (!scrutor::write_review_tag(*db, item, tagged)) {
        return fail(err, "ad tag", QStringLiteral("the tag could not be written"));
    }
    out << "item " << item << (tagged ? " tagged for further review\n" : " review tag removed\n");
    return 0;
}

namespace {
QString help_of(const Subcommand& s) {
    QString help = QString::fromUtf8(s.help);
    if (help.contains(QStringLiteral("SEARCH OPTIONS"))) {
        help += QStringLiteral("search options:\n") + QString::fromUtf8(ad_search_help);
    }
    return help;
}
} // namespace

std::vector<std::pair<QString, QString>> ad_subcommand_helps() {
    std::vector<std::pair<QString, QString>> helps;
    for (const Subcommand& s : subcommands) {
        helps.emplace_back(QString::fromLatin1(s.name), help_of(s));
    }
    return helps;
}

int cmd_ad(const QStringList& args_in, QTextStream& out, QTextStream& err) {
    QStringList args = args_in;
    auto usage = [](QTextStream& to) {
        to << "usage: ffl ad SUBCOMMAND [options]   (ffl ad SUBCOMMAND --help for one)\n";
        for (const Subcommand& s : subcommands) {
            const QString help = QString::fromUtf8(s.help);
            to << fit_help(QStringLiteral("  ") + help.left(help.indexOf(u'\n'))) << "\n";
        }
    };
    if (args.isEmpty() || args.first() == u"--help" || args.first() == u"-h" ||
        args.first() == u"help") {
        usage(args.isEmpty() ? err : out);
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (const Subcommand& s : subcommands) {
        if (name != QLatin1String(s.name)) {
            continue;
        }
        if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
            out << fit_help(QStringLiteral("usage: ") + help_of(s));
            return 0;
        }
        return s.run(args, out, err);
    }
    QStringList names;
    for (const Subcommand& s : subcommands) {
        names << QString::fromLatin1(s.name);
    }
    err << "ffl ad: unknown sub-command " << printable(name);
    if (const QString near = nearest(name, names); !near.isEmpty()) {
        err << " (did you mean `ad " << near << "`?)";
    }
    err << " (see ffl ad --help)\n";
    return 2;
}

} // namespace ffl

#include "ffl/forms.h"

#include "ffl/cli.h"
#include "ffl/options.h"
#include "reports/output.h"
#include "runtime/dates.h"
#include "runtime/settings.h"
#include "scrutor/ad_record.h"
#include "scrutor/audit_report.h"

#include <QIODevice>
#include <QSqlQuery>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>

namespace ffl {
namespace {

// The options search_from_options reads. cmd_forms joins them with its own when parsing, so a new
// search option has to be added both here and there; one missing here would not be passed to the
// parser as known.
const QStringList search_options = {QStringLiteral("--number"), QStringLiteral("--age"),
                                    QStringLiteral("--name"), QStringLiteral("--status"),
                                    QStringLiteral("--saved")};

std::optional<QDate> cli_date(const QString& text, QString* error) {
    if (text.isEmpty()) {
        return QDate();
    }
    const std::optional<QDate> d = runtime::parse_iso_date(text);
    if (!d) {
        *error = QStringLiteral("%1 is not a date YYYY-MM-DD").arg(text);
    }
    return d;
}

// The customer line of a listed event, from the names read with the list.
QString customer_of(const scrutor::FormEventList& list, const scrutor::FormEvent& e) {
    const QStringList n = list.names(e);
    return scrutor::customer_line(e.tavix_num, true, n[0], n[1], n[2], QString(QLatin1Char(e.type)),
                                  e.flag(scrutor::FormEvent::paperless));
}

// The seal mark of a listed event: its form record read and its seal checked, one by one, so
// only on request.
QString seal_mark_of(store::Database& db, const QString& data_dir, const scrutor::FormEvent& e) {
    // Number 0 stands for an event without a form number here, so no record is looked up and the
    // customer text stays as it was. An event whose form record is not found gets the same empty
    // mark.
    if (e.tavix_num == 0) {
        return {};
    }
    const auto form = db.find(store::table(u"tavix_forms"), u"event", e.event);
    return form ? scrutor::seal_mark(db, data_dir, *form) : QString();
}

// One JSON string: quotes, backslashes and control characters escaped, the rest as UTF-8
// (encoded here, half a million rows of eleven values each leave no room for a copy per value).
void append_json_string(std::string& out, QStringView text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c >= 0x80) {
            char32_t code = c;
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
                code = QChar::surrogateToUcs4(c, s[++i]);
            } else if (QChar::isSurrogate(c)) {
                code = 0xfffd; // a lone half of a pair, as QString::toUtf8() writes it
            }
            if (code < 0x800) {
                out += static_cast<char>(0xc0 | (code >> 6));
                out += static_cast<char>(0x80 | (code & 0x3f));
            } else if (code < 0x10000) {
                out += static_cast<char>(0xe0 | (code >> 12));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
                out += static_cast<char>(0x80 | (code & 0x3f));
            } else {
                out += static_cast<char>(0xf0 | (code >> 18));
                out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
                out += static_cast<char>(0x80 | (code & 0x3f));
            }
            continue;
        }
        switch (c) {
        case u'"':
            out.append("\\\"");
            break;
        case u'\\':
            out += "\\\\";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

bool ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One JSON string of UTF-8 text. A text with other than ASCII characters goes through QString,
// so that it is written exactly as the text form above writes it (a malformed byte included).
void append_json_string(std::string& out, std::string_view utf8) {
    if (!ascii(utf8)) {
        append_json_string(out,
                           QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
        return;
    }
    static const char hex[] = "0123456789abcdef";
    out += '"';
    size_t from = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out.append(utf8.data() + from, i - from);
        from = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    out.append(utf8.data() + from, utf8.size() - from);
    out += '"';
}

std::string_view utf8_of(const scrutor::FormEventList& list, uint32_t ref) {
    const QUtf8StringView v = list.strings.view(ref);
    return {v.data(), static_cast<size_t>(v.size())};
}

// The JSON values of a listed event that are not the stored numbers, composed as UTF-8 into
// buffers of their own (reused row after row); the status texts made once per status and day.
class JsonTexts {
public:
    JsonTexts(const scrutor::FormEventList& list, scrutor::BusinessAges& ages)
        : list_(list), ages_(ages) {}

    // YYYY-MM-DD; empty for an empty date.
    std::string_view date(int32_t day) {
        const QDate d = scrutor::day_date(day);
        date_.clear();
        int y = 0, m = 0, dd = 0;
        d.getDate(&y, &m, &dd);
        if (!d.isValid() || y < 1000 || y > 9999) {
            date_ = runtime::iso_date(d).toStdString();
            return date_;
        }
        char buf[10] = {static_cast<char>('0' + y / 1000),
                        static_cast<char>('0' + y / 100 % 10),
                        static_cast<char>('0' + y / 10 % 10),
                        static_cast<char>('0' + y % 10),
                        '-',
                        static_cast<char>('0' + m / 10),
                        static_cast<char>('0' + m % 10),
                        '-',
                        static_cast<char>('0' + dd / 10),
                        static_cast<char>('0' + dd % 10)};
        date_.assign(buf, sizeof buf);
        return date_;
    }
    // The list's number: 1234, or 1234(2) for a later version.
    std::string_view number(int num, int sub) {
        char buf[16];
        number_.assign(buf, std::to_chars(buf, buf + sizeof buf, num).ptr);
        if (sub > 0) {
            number_ += '(';
            number_.append(buf, std::to_chars(buf, buf + sizeof buf, sub).ptr);
            number_ += ')';
        }
        return number_;
    }
    std::string_view status(const scrutor::FormEvent& e) {
        const int64_t key =
            (static_cast<int64_t>(e.estatus) << 32) |
            static_cast<uint32_t>(e.estatus == scrutor::status_delayed ? e.e27a_date : 0);
        auto it = statuses_.find(key);
        if (it == statuses_.end()) {
            it = statuses_.emplace(key, scrutor::status_text(e, ages_).toStdString()).first;
        }
        return it->second;
    }
    // The customer's names as the list keeps them ("LAST|FIRST|MIDDLE"), each trimmed.
    void names(const scrutor::FormEvent& e, std::string_view (&out)[3]) {
        std::string_view rest = utf8_of(list_, e.names);
        for (size_t k = 0; k < 3; ++k) {
            const size_t bar = rest.find('|');
            const std::string_view piece = rest.substr(0, bar);
            rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
            out[k] = scrutor::trimmed_text_utf8(piece, spares_[k]);
        }
    }
    std::string_view user(const scrutor::FormEvent& e) {
        return scrutor::trimmed_text_utf8(utf8_of(list_, e.user), spares_[3]);
    }
    std::string_view type(const scrutor::FormEvent& e) {
        const auto c = static_cast<unsigned char>(e.type);
        if (c > 0x20 && c < 0x80) {
            type_.assign(1, e.type);
        } else if (c == ' ' || (c >= '\t' && c <= '\r')) {
            type_.clear();
        } else {
            type_ = QString(QLatin1Char(e.type)).trimmed().toStdString();
        }
        return type_;
    }

private:
    const scrutor::FormEventList& list_;
    scrutor::BusinessAges& ages_;
    std::unordered_map<int64_t, std::string> statuses_;
    std::string date_, number_, type_, spares_[4];
};

// The listed events as a JSON array written row by row (a list of half a million events is
// never held as a document), compact on one line as every --json answer is.
class JsonRows {
public:
    using Value = std::variant<std::string_view, qint64, bool>;

    explicit JsonRows(QTextStream& out) : out_(out) { buffer_.reserve(1 << 17); }
    ~JsonRows() {
        buffer_ += rows_ == 0 ? "[]\n" : "]\n";
        flush();
    }
    JsonRows(const JsonRows&) = delete;
    JsonRows& operator=(const JsonRows&) = delete;

    // One object; `fields` in key order, each a text, a whole number or a logical.
    void row(std::initializer_list<std::pair<const char*, Value>> fields) {
        buffer_ += rows_++ == 0 ? "[{" : ",{";
        bool first = true;
        for (const auto& [key, value] : fields) {
            buffer_ += first ? "\"" : ",\"";
            buffer_ += key;
            buffer_ += "\":";
            first = false;
            if (const auto* text = std::get_if<std::string_view>(&value)) {
                append_json_string(buffer_, *text);
            } else if (const auto* logical = std::get_if<bool>(&value)) {
                buffer_ += *logical ? "true" : "false";
            } else {
                char digits[24];
                const auto end =
                    std::to_chars(digits, digits + sizeof digits, std::get<qint64>(value)).ptr;
                buffer_.append(digits, static_cast<size_t>(end - digits));
            }
        }
        buffer_ += '}';
        if (buffer_.size() >= (size_t{1} << 16)) {
            flush();
        }
    }

private:
    void flush() {
        // Straight to the stream's file when it has one: the text is UTF-8 already.
        out_.flush();
        if (QIODevice* device = out_.device()) {
            device->write(buffer_.data(), static_cast<qint64>(buffer_.size()));
        } else {
            out_ << QString::fromUtf8(buffer_.data(), static_cast<qsizetype>(buffer_.size()));
        }
        buffer_.clear();
    }
    QTextStream& out_;
    std::string buffer_;
    size_t rows_ = 0;
};

struct ListOptions {
    bool json = false;
    bool seals = false; // check each listed form's seal
    QString data_dir;
};

int list_events(store::Database& db, const scrutor::SearchState& state, const QDate& today,
                const runtime::DefaultSettings& d, const ListOptions& lo, QTextStream& out,
                QTextStream& err) {
    const bool json = lo.json;
    scrutor::FormEventList list;
    if (!scrutor::fill_event_list(db, state, today, list, {true})) {
        return fail(err, "forms", QStringLiteral("the form records could not be read"));
    }
    scrutor::BusinessAges ages(d, today);
    std::optional<JsonRows> rows;
    if (json) {
        rows.emplace(out);
    } else {
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                   .arg(QStringLiteral("Tavix #"), -10)
                   .arg(QStringLiteral("Date"), -8)
                   .arg(QStringLiteral("Time"), -8)
                   .arg(QStringLiteral("User"), -8)
                   .arg(QStringLiteral("Fee"), 7)
                   .arg(QStringLiteral("Status"), -36)
                   .arg(QStringLiteral("Customer"));
    }
    JsonTexts texts(list, ages);
    for (const scrutor::FormEvent& e : list.rows) {
        if (json) {
            // What the list's columns show, as a script reads it: the names, the type and the
            // saving apart, the day in ISO and the time on the 24-hour clock, amounts in cents.
            std::string_view names[3];
            texts.names(e, names);
            char clock[8] = {};
            size_t clock_size = 0;
            if (e.time >= 0) {
                const auto t = static_cast<unsigned>(e.time);
                const unsigned parts[3] = {t / 3600 % 100, t / 60 % 60, t % 60};
                for (size_t k = 0; k < 3; ++k) {
                    clock[3 * k] = static_cast<char>('0' + parts[k] / 10);
                    clock[3 * k + 1] = static_cast<char>('0' + parts[k] % 10);
                    if (k < 2) {
                        clock[3 * k + 2] = ':';
                    }
                }
                clock_size = 8;
            }
            const std::string_view saved = e.flag(scrutor::FormEvent::printed)     ? "printed"
                                           : e.flag(scrutor::FormEvent::paperless) ? "paperless"
                                                                                   : "";
            const std::string seal =
                lo.seals ? seal_mark_of(db, lo.data_dir, e).toStdString() : std::string();
            // In key order, as a QJsonObject writes its keys.
            rows->row({{"date", texts.date(e.date)},
                       {"estatus", qint64{e.estatus}},
                       {"event", qint64{e.event}},
                       {"fee_cents", qint64{e.fee_cents}},
                       {"fee_void", e.flag(scrutor::FormEvent::fee_void)},
                       {"first", names[1]},
                       {"last", names[0]},
                       {"middle", names[2]},
                       {"saved", saved},
                       {"seal", std::string_view(seal)},
                       {"status", texts.status(e)},
                       {"tavix", texts.number(e.tavix_num, e.tavix_sub)},
                       {"tavix_num", qint64{e.tavix_num}},
                       {"tavix_sub", qint64{e.tavix_sub}},
                       {"time", std::string_view(clock, clock_size)},
                       {"type", texts.type(e)},
                       {"user", texts.user(e)}});
            continue;
        }
        const QString status = scrutor::status_text(e, ages);
        const QString customer =
            customer_of(list, e) + (lo.seals ? seal_mark_of(db, lo.data_dir, e) : QString());
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                   .arg(scrutor::form_number_text(e.tavix_num, e.tavix_sub), -10)
                   .arg(scrutor::event_date_text(e), -8)
                   .arg(scrutor::event_time_text(e), -8)
                   .arg(list.user(e), -8)
                   .arg(scrutor::fee_text(e), 7)
                   .arg(status, -36)
                   .arg(customer);
    }
    if (!json) {
        out << list.size() << " events\n";
    }
    return 0; // the JSON array is closed as `rows` goes
}

int write_report(store::Database& db, const scrutor::SearchState& state, const QDate& today,
                 const runtime::Settings& settings, const Options& o, QTextStream& out,
                 QTextStream& err) {
    const bool to_pdf = o.values.contains(QStringLiteral("--pdf"));
    const bool to_printer = o.values.contains(QStringLiteral("--printer"));
    if (to_pdf == to_printer) {
        return fail(err, "forms",
                    QStringLiteral("report needs one of --pdf FILE or --printer NAME"));
    }
    scrutor::FormEventList list;
    if (!scrutor::fill_event_list(db, state, today, list)) {
        return fail(err, "forms", QStringLiteral("the form records could not be read"));
    }
    scrutor::BusinessAges ages(settings.defaults, today);
    scrutor::AuditReportSource source(db, list, ages);
    reports::Report report(scrutor::audit_report_layout(settings.company.c_company, today, state),
                           source);
    qint64 shown = -1;
    const reports::Progress progress = [&err, &shown](qint64 done, qint64 total) {
        // Every tenth of the way, so a long report shows it is moving.
        const qint64 tenth = total > 0 ? done * 10 / total : 0;
        if (tenth != shown) {
            shown = tenth;
            err << "  " << done << " of " << total << "\n";
            err.flush();
        }
        return true;
    };
    QString error;
    if (to_pdf) {
        const QString path = o.value(QStringLiteral("--pdf"));
        // Written to standard output, the PDF is all that goes there.
        const bool piped = path == QLatin1String(reports::standard_output);
        out.flush();
        if (!reports::write_pdf(report, path, &error, progress)) {
            return fail(err, "forms", error);
        }
        (piped ? err : out) << "wrote " << (piped ? QStringLiteral("standard output") : path)
                            << ": " << report.page_count() << " pages, " << list.size()
                            << " events\n";
        return 0;
    }
    const int job =
        reports::print_to_queue(report, o.value(QStringLiteral("--printer")), &error, progress);
    if (job == 0) {
        return fail(err, "forms", error);
    }
    out << "printed job " << job << ": " << report.page_count() << " pages, " << list.size()
        << " events\n";
    return 0;
}

} // namespace

std::optional<scrutor::SearchState> search_from_options(const QMap<QString, QString>& v,
                                                        QString* error) {
    scrutor::SearchState s = scrutor::SearchState::start();
    if (v.contains(QStringLiteral("--number"))) {
        bool ok = false;
        s.msearch_number = v.value(QStringLiteral("--number")).toLongLong(&ok);
        if (!ok) {
            *error = QStringLiteral("--number needs a whole number");
            return std::nullopt;
        }
    }
    if (v.contains(QStringLiteral("--age"))) {
        const QString age = v.value(QStringLiteral("--age")).trimmed();
        if (age == u"90") {
            s.msearch_age = scrutor::AgeOption::last_90_days;
        } else if (age == u"all") {
            s.msearch_age = scrutor::AgeOption::all_history;
        } else {
            s.msearch_age = scrutor::AgeOption::date;
            const qsizetype dots = age.indexOf(QStringLiteral(".."));
            QString problem;
            const auto from = cli_date(dots < 0 ? age : age.left(dots), &problem);
            const auto to = cli_date(dots < 0 ? QString() : age.mid(dots + 2), &problem);
            if (from && to && !from->isValid()) {
                // The browser's "Date" without a from-date lists every date: "..TO" typed here
                // is a range without its start, not a wish for all history ("--age all" is).
                problem = QStringLiteral("..%1 needs its first date").arg(runtime::iso_date(*to));
            }
            if (!problem.isEmpty()) {
                *error = QStringLiteral("--age takes 90, all or FROM[..TO]: ") + problem;
                return std::nullopt;
            }
            s.msearch_date = *from;
            s.msearch_date_range = *to;
        }
    }
    s.msearch_name = v.value(QStringLiteral("--name"));
    if (v.contains(QStringLiteral("--status"))) {
        const QString list = v.value(QStringLiteral("--status")).trimmed();
        if (list == u"all") {
            s.tick_all();
        } else {
            s.mestatus.fill(false);
            for (const QString& part : list.split(u',', Qt::SkipEmptyParts)) {
                bool ok = false;
                const int code = part.trimmed().toInt(&ok);
                if (!ok || code < 0 || code >= scrutor::form_status_count) {
                    *error = QStringLiteral("--status takes all or codes 0 to 15 (8,15)");
                    return std::nullopt;
                }
                s.mestatus[static_cast<size_t>(code)] = true;
            }
        }
    }
    if (v.contains(QStringLiteral("--saved"))) {
        const QString saved = v.value(QStringLiteral("--saved")).trimmed();
        if (saved == u"both") {
            s.msearch_saved = scrutor::SavedOption::both;
        } else if (saved == u"printed") {
            s.msearch_saved = scrutor::SavedOption::printed;
        } else if (saved == u"paperless") {
            s.msearch_saved = scrutor::SavedOption::paperless;
        } else {
            *error = QStringLiteral("--saved takes both, printed or paperless");
            return std::nullopt;
        }
    }
    return s;
}

int cmd_forms(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString error;
    const auto o = parse_options(args,
                                 search_options + QStringList{QStringLiteral("--data"),
                                                              QStringLiteral("--pdf"),
                                                              QStringLiteral("--printer")},
                                 {QStringLiteral("--json"), QStringLiteral("--seals")}, &error);
    if (!o) {
        return fail(err, "forms", error);
    }
    const QString what = o->positional.value(0);
    if (o->positional.size() != 1 || (what != u"list" && what != u"report")) {
        return fail(err, "forms", QStringLiteral("say list or report (see ffl forms --help)"));
    }
    const auto state = search_from_options(o->values, &error);
    if (!state) {
        return fail(err, "forms", error);
    }
    auto db = open_folder(*o, "forms", err);
    if (!db) {
        return 1;
    }
    std::vector<runtime::MemError> errors;
    const runtime::Settings settings =
        runtime::read_settings(o->data_folder(), runtime::Program::scrutor, &errors);
    const QDate today = today_source()();
    if (what == u"list") {
        if (o->values.contains(QStringLiteral("--pdf")) ||
            o->values.contains(QStringLiteral("--printer"))) {
            return fail(err, "forms", QStringLiteral("--pdf and --printer belong to report"));
        }
        return list_events(
            *db, *state, today, settings.defaults,
            {o->has(QStringLiteral("--json")), o->has(QStringLiteral("--seals")), o->data_folder()},
            out, err);
    }
    if (o->has(QStringLiteral("--seals"))) {
        return fail(err, "forms", QStringLiteral("--seals belongs to list"));
    }
    return write_report(*db, *state, today, settings, *o, out, err);
}

} // namespace ffl

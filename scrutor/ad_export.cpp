#include "scrutor/ad_export.h"

#include "scrutor/constants.h"
#include "scrutor/parallel.h"
#include "store/safe_file.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <string>

namespace scrutor {
namespace {

// Tests single bytes for ASCII blanks only. Each byte of a multi-byte UTF-8 character is 0x80 or
// above, so trimming with this test cannot cut a character in two.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Narrows a view and copies nothing, so the result is valid only while the bytes behind the
// argument are. A text of blanks alone ends as an empty view.
std::string_view trimmed_utf8(QUtf8StringView v) {
    std::string_view s(v.data(), static_cast<size_t>(v.size()));
    while (!s.empty() && is_blank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && is_blank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

void append_quoted_utf8(QByteArray& out, std::string_view utf8) {
    out.append('"');
    if (csv_needs_neutralising(utf8)) {
        out.append('\'');
    }
    size_t from = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '"') {
            out.append(utf8.data() + from, static_cast<qsizetype>(i + 1 - from));
            out.append('"');
            from = i + 1;
        }
    }
    out.append(utf8.data() + from, static_cast<qsizetype>(utf8.size() - from));
    out.append('"');
}

bool all_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void append_bytes(std::string& out, const QByteArray& b) {
    out.append(b.constData(), static_cast<size_t>(b.size()));
}

// An ID type's text of a table as UTF-8 (the tables made once); empty for no type.
std::string_view id_text(const std::array<QString, 8>& table, int code) {
    using Texts = std::array<std::string, 8>;
    static const auto convert = [](const std::array<QString, 8>& t) {
        Texts out;
        for (size_t i = 0; i < t.size(); ++i) {
            out[i] = t[i].toStdString();
        }
        return out;
    };
    static const Texts ticket = convert(midticket);
    static const Texts short_id = convert(midpolc_vabch);
    if (code < 1 || code > static_cast<int>(table.size())) {
        return {};
    }
    return (&table == &midticket ? ticket : short_id)[static_cast<size_t>(code - 1)];
}

int id_type(int code) {
    return code >= 1 && code <= id_type_ffl ? code : 0;
}

// A city line: every comma removed, then every pair of blanks made one, from the left.
void city_line_of(std::string_view trimmed, std::string& out) {
    std::string no_commas;
    no_commas.reserve(trimmed.size());
    for (const char c : trimmed) {
        if (c != ',') {
            no_commas += c;
        }
    }
    for (size_t i = 0; i < no_commas.size(); ++i) {
        out += no_commas[i];
        if (no_commas[i] == ' ' && i + 1 < no_commas.size() && no_commas[i + 1] == ' ') {
            ++i;
        }
    }
}

// The file's twenty values of a firearm composed as UTF-8, each handed to a sink as it is made.
// The rules are those of the screens' texts (dispose_name, dispose_address, dispose_id in
// ad_format): the common case, ASCII texts, composes in place; a text with other characters goes
// through QString where its trimming, its first letter or its upper case needs Unicode.
class CsvComposer {
public:
    explicit CsvComposer(const AdSettings& s) : s_(s), in_house_name_(in_house_name_utf8(s)) {
        if (s.defaults.d_consign_ffl.trimmed().isEmpty()) {
            in_house_street_ = s.gun.g_add.trimmed().toStdString();
            in_house_city_ = s.gun.g_csz.trimmed().toStdString();
        } else {
            in_house_street_ =
                (QStringLiteral("FFL ") + formatted_ffl(s.defaults.d_consign_ffl, s)).toStdString();
        }
    }

    template <class Sink> void values(const AdRow& row, Sink&& sink) {
        auto stored = [&](T f) { sink(trimmed_utf8(row.utf8(f))); };
        auto composed = [&](auto&& compose) {
            cell_.clear();
            compose(cell_);
            sink(std::string_view(cell_));
        };
        composed([&](std::string& out) { number(row.n(N::gunnum), out); });
        composed([&](std::string& out) { number(row.n(N::item), out); });
        composed([&](std::string& out) { gun_type(row.utf8(T::guntype), out); });
        stored(T::serial);
        stored(T::gunman);
        stored(T::gunmod);
        stored(T::guncal);
        stored(T::gunimport);
        stored(T::gunimportc);
        sink(std::string_view(row.flag(L::gunnew) ? "New" : "Used"));
        composed([&](std::string& out) { date(row.date(D::itemdate), out); });
        composed([&](std::string& out) {
            joined(out, {part(row.utf8(T::gunafirst)), part(row.utf8(T::gunamid)),
                         part(row.utf8(T::gunalast))});
        });
        stored(T::gunaadd);
        composed([&](std::string& out) { city_line_of(part(row.utf8(T::gunacsz)), out); });
        composed([&](std::string& out) {
            joined(out, {part(row.utf8(T::gunadlnsta)), id_text(midticket, row.n(N::gunaidtype)),
                         part(row.utf8(T::gunadln))});
        });
        composed([&](std::string& out) { date(dispose_day(row, s_), out); });
        composed([&](std::string& out) { dispose_name(row, out); });
        composed([&](std::string& out) { dispose_street(row, out); });
        composed([&](std::string& out) {
            scratch_.clear();
            dispose_city(row, scratch_);
            trim_composed(scratch_);
            city_line_of(scratch_, out);
        });
        composed([&](std::string& out) { dispose_id(row, out); });
    }

private:
    // A text trimmed as QString::trimmed() trims it.
    std::string_view part(QUtf8StringView v) {
        const std::string_view s(v.data(), static_cast<size_t>(v.size()));
        if (!all_ascii(s)) {
            std::string& spare = spares_[next_spare_++ % spares_.size()];
            spare.clear();
            append_bytes(spare, QString::fromUtf8(v).trimmed().toUtf8());
            return spare;
        }
        return trimmed_utf8(v);
    }

    static void number(int n, std::string& out) {
        char buf[16];
        const auto r = std::to_chars(buf, buf + sizeof buf, n);
        out.append(buf, r.ptr);
    }

    // MM/DD/YY; nothing for an empty date.
    static void date(const QDate& d, std::string& out) {
        if (!d.isValid()) {
            return;
        }
        int y = 0, m = 0, day = 0;
        d.getDate(&y, &m, &day);
        if (y < 0) {
            append_bytes(out, runtime::format_date(d).toUtf8());
            return;
        }
        const int parts[3] = {m, day, y % 100};
        for (int k = 0; k < 3; ++k) {
            if (k > 0) {
                out += '/';
            }
            out += static_cast<char>('0' + parts[k] / 10);
            out += static_cast<char>('0' + parts[k] % 10);
        }
    }

    // The non-empty parts joined by one blank.
    static void joined(std::string& out, std::initializer_list<std::string_view> parts) {
        for (const std::string_view p : parts) {
            if (p.empty()) {
                continue;
            }
            if (!out.empty()) {
                out += ' ';
            }
            out.append(p);
        }
    }

    void gun_type(QUtf8StringView stored, std::string& out) {
        const std::string_view code = part(stored);
        if (!all_ascii(code)) {
            append_bytes(out, atf_gun_type(QString::fromUtf8(stored)).toUtf8());
            return;
        }
        const size_t from = out.size();
        for (const char c : code) {
            out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        const std::string_view text = atf_gun_type_text(std::string_view(out).substr(from));
        if (!text.empty()) {
            out.resize(from);
            out.append(text);
        }
    }

    // formatted_ffl of a stored licence number.
    void ffl(QUtf8StringView stored, std::string& out) {
        const std::string_view raw(stored.data(), static_cast<size_t>(stored.size()));
        if (!all_ascii(raw)) {
            append_bytes(out, formatted_ffl(QString::fromUtf8(stored), s_).toUtf8());
            return;
        }
        std::string digits;
        for (const char c : raw) {
            if (c != '-' && c != '#' && c != ' ' && (!digits.empty() || (c >= '0' && c <= '9'))) {
                digits += c;
            }
        }
        if (s_.gun.g_ad_ffl) {
            out.append(digits);
            return;
        }
        const std::string_view d(digits);
        std::string joined(d.substr(0, 3));
        joined.append(d.substr(d.size() - std::min<size_t>(d.size(), 5)));
        trim_composed(joined);
        if (joined.size() < 8) {
            out.append(joined);
            return;
        }
        out.append(joined, 0, 1).append("-").append(joined, 1, 2).append("-").append(joined, 3, 5);
    }

    // Between a first and a last name: the middle name in full or as an initial, or one blank.
    void middle(std::string_view m, std::string& out) {
        if (m.empty()) {
            out += ' ';
            return;
        }
        out += ' ';
        if (s_.gun.g_ad_middle) {
            out.append(m).append(" ");
            return;
        }
        if (static_cast<unsigned char>(m.front()) < 0x80) {
            out += m.front();
        } else {
            append_bytes(
                out,
                QString::fromUtf8(m.data(), static_cast<qsizetype>(m.size())).left(1).toUtf8());
        }
        out.append(". ");
    }

    void dispose_name(const AdRow& row, std::string& out) {
        switch (disposition_case(row)) {
        case Disposition::stolen:
            out.append("Reported Stolen");
            return;
        case Disposition::police_pickup:
            out.append("Police Pickup");
            if (row.police_n(PN::status) == 3) {
                out.append(" by ").append(part(row.police_utf8(PT::department)));
            }
            return;
        case Disposition::in_house:
            out.append(in_house_name_);
            return;
        case Disposition::transferred:
            break;
        }
        const bool via_form = row.n(N::tavix_num) != 0 && row.has_form();
        std::string_view first, mid, last;
        if (via_form) {
            first = part(row.form_utf8(FT::e9_frst));
            mid = part(row.form_utf8(FT::e9_mid));
            last = part(row.form_utf8(FT::e9_last));
        }
        if (first.empty() && mid.empty() && last.empty()) {
            first = part(row.utf8(T::gunfirst));
            mid = part(row.utf8(T::gunmid));
            last = part(row.utf8(T::gunlast));
        }
        const bool blank = first.empty() && mid.empty() && last.empty();
        const std::string_view business =
            via_form && row.form_flag(FL::e8_4biz) ? part(row.form_utf8(FT::e8_name)) : "";
        if (blank && !business.empty()) {
            out.append(business);
        } else {
            out.append(first);
            middle(mid, out);
            out.append(last);
            if (!business.empty()) {
                out.append(" on behalf of ").append(business);
            }
        }
        const int idt = id_type(row.n(N::gunidtype));
        if (s_.gun.g_ad_id && idt >= 1 && idt < id_type_ffl) {
            out.append("\r\n");
            const std::string_view type = row.has_form() ? part(row.form_utf8(FT::e26a_type)) : "";
            if (!type.empty()) {
                const std::string_view ia = part(row.form_utf8(FT::e26a_ia));
                if (!ia.empty()) {
                    out.append(ia).append(" ");
                }
                out.append(type).append(" ").append(part(row.form_utf8(FT::e26a_num)));
            } else {
                const std::string_view state = part(row.utf8(T::gundlnsta));
                if (!state.empty()) {
                    out.append(state).append(" ");
                }
                out.append(id_text(midpolc_vabch, idt))
                    .append(" ")
                    .append(part(row.utf8(T::gundln)));
            }
        }
    }

    // dispose_address's street line ("A").
    void dispose_street(const AdRow& row, std::string& out) {
        switch (disposition_case(row)) {
        case Disposition::stolen:
            out.append("ATF Incident # ").append(part(row.police_utf8(PT::complaint)));
            return;
        case Disposition::police_pickup:
            out.append("Officer: ").append(part(row.police_utf8(PT::pofficer)));
            return;
        case Disposition::in_house:
            out.append(in_house_street_);
            return;
        case Disposition::transferred:
            break;
        }
        if (id_type(row.n(N::gunidtype)) == id_type_ffl) {
            out.append("FFL ");
            ffl(row.utf8(T::gundln), out);
            return;
        }
        out.append(part(row.utf8(T::gunadd)));
    }

    // dispose_address's city line ("C"), before the city-line rule.
    void dispose_city(const AdRow& row, std::string& out) {
        switch (disposition_case(row)) {
        case Disposition::stolen:
            return;
        case Disposition::police_pickup:
            out.append("Ref# ").append(part(row.police_utf8(PT::complaint)));
            return;
        case Disposition::in_house:
            out.append(in_house_city_);
            return;
        case Disposition::transferred:
            break;
        }
        if (id_type(row.n(N::gunidtype)) != id_type_ffl) {
            out.append(part(row.utf8(T::guncsz)));
        }
    }

    void dispose_id(const AdRow& row, std::string& out) {
        if (disposition_case(row) != Disposition::transferred) {
            return;
        }
        const std::string_view num = part(row.form_utf8(FT::e26a_num));
        const std::string_view type = part(row.form_utf8(FT::e26a_type));
        if (row.n(N::tavix_num) == 0 || num.empty() || type.empty()) {
            out.append(part(row.utf8(T::gundlnsta)));
            if (const int idt = id_type(row.n(N::gunidtype)); idt > 0) {
                out.append(" ").append(id_text(midticket, idt));
            }
            if (const std::string_view dln = part(row.utf8(T::gundln)); !dln.empty()) {
                out.append(" ").append(dln);
            }
            trim_composed(out);
            return;
        }
        out.append(part(row.form_utf8(FT::e26a_ia)))
            .append(" ")
            .append(type)
            .append(" ")
            .append(num);
    }

    const AdSettings& s_;
    std::string in_house_name_, in_house_street_, in_house_city_;
    std::string cell_, scratch_;
    std::array<std::string, 16> spares_;
    size_t next_spare_ = 0;
};

// Writes the comma before each value except the first, so a line has no trailing comma. first is
// not reset, which means that each line needs a new LineSink.
struct LineSink {
    QByteArray& out;
    bool first = true;
    void separate() {
        if (!first) {
            out.append(',');
        }
        first = false;
    }
    void operator()(std::string_view utf8) {
        separate();
        append_quoted_utf8(out, utf8);
    }
    void operator()(const QString& text) {
        separate();
        append_csv_value(out, QStringView(text));
    }
};

QString safe_file_name_part(const QString& text) {
    QString out = text.trimmed();
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || u == u'/' || u == u'\\' || u == u':' || u == u'*' ||
            u == u'?' || u == u'"' || u == u'<' || u == u'>' || u == u'|') {
            c = u'_';
        }
    }
    return out;
}

} // namespace

QString output_scope_question() {
    return QStringLiteral("Output just the highlighted firearm?") + m_crlf + m_crlf +
           QStringLiteral("Answer \"No\" if the output should include all currently selected "
                          "firearm records.");
}
QString export_folder_title() {
    return QStringLiteral("Select ATF A & D Data Output Folder");
}
QString export_cancelled_text() {
    return QStringLiteral("Data file output cancelled.");
}
QString export_wait_text() {
    return QStringLiteral("Preparing Output File...");
}
QString export_error_text() {
    return QStringLiteral("Error writing ATF data file. You may not have permission for the folder "
                          "you selected, try choosing \"Desktop\".");
}
QString export_open_question() {
    return QStringLiteral("Would you like to open the data file now?");
}
QString export_not_opened_text(const QString& path) {
    return QStringLiteral("The data file was saved as %1, but no program on this computer "
                          "opened it. Open it from that folder with a spreadsheet program.")
        .arg(QDir::toNativeSeparators(path));
}

// Built on the first call and then shared by reference. The position of a name must match the
// position of its value in for_each_csv_value().
const std::array<QString, ad_csv_column_count>& ad_csv_header_names() {
    static const std::array<QString, ad_csv_column_count> names = {
        QStringLiteral("Gun Number"),
        QStringLiteral("Item"),
        QStringLiteral("Type"),
        QStringLiteral("Serial Number"),
        QStringLiteral("Manufacturer"),
        QStringLiteral("Model"),
        QStringLiteral("Caliber"),
        QStringLiteral("Importer"),
        QStringLiteral("Import Country"),
        QStringLiteral("New / Used"),
        QStringLiteral("Acquisition Date"),
        QStringLiteral("Acquisition Name"),
        QStringLiteral("Acquisition Address"),
        QStringLiteral("Acquisition City State Zip"),
        QStringLiteral("Acquisition ID"),
        QStringLiteral("Disposition Date"),
        QStringLiteral("Disposition Name"),
        QStringLiteral("Disposition Address"),
        QStringLiteral("Disposition City State Zip"),
        QStringLiteral("Disposition ID"),
    };
    return names;
}

std::array<QString, ad_csv_column_count> ad_csv_values(const AdRow& row, const AdSettings& s) {
    std::array<QString, ad_csv_column_count> out;
    size_t i = 0;
    struct Collect {
        std::array<QString, ad_csv_column_count>& out;
        size_t& i;
        void operator()(std::string_view utf8) {
            out[i++] = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        }
    };
    CsvComposer(s).values(row, Collect{out, i});
    return out;
}

QString csv_city_line(const QString& line) {
    const QByteArray trimmed = line.trimmed().toUtf8();
    std::string out;
    city_line_of(std::string_view(trimmed.constData(), static_cast<size_t>(trimmed.size())), out);
    return QString::fromStdString(out);
}

bool csv_needs_neutralising(std::string_view utf8) {
    if (utf8.empty()) {
        return false;
    }
    switch (utf8.front()) {
    case '=':
    case '+':
    case '@':
    case '\t':
    case '\r':
    case '\n':
        return true;
    case '-':
        break;
    default:
        return false;
    }
    // A spreadsheet runs "-2+3+cmd|..." as arithmetic: only a plain negative number (-5, -0.5)
    // is left as it is, so that it still reads as that number.
    size_t digits = 0, points = 0;
    for (const char c : utf8.substr(1)) {
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.') {
            ++points;
        } else {
            return true;
        }
    }
    return digits == 0 || points > 1;
}

void append_csv_value(QByteArray& out, QStringView value) {
    const QByteArray utf8 = value.toUtf8();
    append_quoted_utf8(out, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

void append_csv_value(QByteArray& out, std::string_view utf8) {
    append_quoted_utf8(out, utf8);
}

QByteArray ad_csv_header_line() {
    QByteArray out;
    LineSink sink{out};
    for (const QString& name : ad_csv_header_names()) {
        sink(name);
    }
    out.append("\r\n");
    return out;
}

void append_ad_csv_line(QByteArray& out, const AdRow& row, const AdSettings& s) {
    CsvComposer(s).values(row, LineSink{out});
    out.append("\r\n");
}

// Date and time come from the same now, so they cannot fall on two sides of midnight. The name is
// exact to the second: two outputs with the same setting and folder within one second share it.
QString ad_data_file_name(const QString& d_ffl, const QDateTime& now) {
    return QStringLiteral("ATF A & D Data File ") + safe_file_name_part(d_ffl) + u' ' +
           now.toString(QStringLiteral("yyyyMMdd")) + u' ' +
           now.toString(QStringLiteral("HHmmss")) + QStringLiteral(".csv");
}

std::vector<uint32_t> output_scope(bool just_highlighted, std::optional<uint32_t> highlighted,
                                   std::span<const uint32_t> selection) {
    if (just_highlighted && highlighted) {
        return {*highlighted};
    }
    // Also reached when the highlighted row was asked for but there is none. An empty selection
    // gives an empty scope, and the file then holds the header alone.
    return {selection.begin(), selection.end()};
}

std::optional<uint32_t> highlight_after_output(std::optional<uint32_t> highlighted,
                                               std::span<const uint32_t> selection) {
    if (highlighted) {
        return highlighted;
    }
    if (selection.empty()) {
        return std::nullopt;
    }
    return selection.front();
}

WriteResult write_ad_data_file(const QString& folder, const QString& file_name, const AdBook& book,
                               std::span<const uint32_t> rows, const AdSettings& s,
                               const OutputProgress& progress) {
    WriteResult result;
    const QFileInfo dir(folder);
    if (!dir.isDir()) {
        result.error = QStringLiteral("%1 is not a folder").arg(folder);
        return result;
    }
    const QString path = QDir(dir.absoluteFilePath()).filePath(file_name);
    store::SafeFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString();
        return result;
    }
    // The rows go in batches; each batch's lines are composed on several threads, a range of
    // them into a buffer per thread, and written in their order.
    constexpr size_t batch_rows = 1 << 16;
    const qint64 total = static_cast<qint64>(rows.size());
    bool ok = file.write(ad_csv_header_line()) >= 0;
    std::vector<QByteArray> buffers;
    for (size_t done = 0; done < rows.size() && ok;) {
        const size_t n = std::min(batch_rows, rows.size() - done);
        const unsigned parts = work_threads(n, 8192);
        buffers.resize(parts);
        for_ranges(n, parts, [&](size_t from, size_t to, unsigned part) {
            QByteArray& out = buffers[part];
            out.clear();
            out.reserve(static_cast<qsizetype>((to - from) * 160));
            CsvComposer composer(s);
            for (size_t i = done + from; i < done + to; ++i) {
                composer.values(book.row(rows[i]), LineSink{out});
                out.append("\r\n");
            }
        });
        for (unsigned part = 0; part < parts && ok; ++part) {
            ok = file.write(buffers[part]) == buffers[part].size();
        }
        done += n;
        if (progress) {
            progress(static_cast<qint64>(done), total);
        }
    }
    // commit() syncs the file to the disk and renames it over the target.
    if (!ok || !file.commit()) {
        result.error = file.errorString();
        file.cancelWriting();
        return result;
    }
    if (progress) {
        progress(total, total);
    }
    result.ok = true;
    result.path = path;
    return result;
}

ExportOutcome export_data(const AdOutputSource& source, AdOutputUser& user, const QDateTime& now,
                          const QString& start_folder, const UrlOpener& opener) {
    ExportOutcome outcome;
    outcome.highlight = source.highlighted;
    const bool just_highlighted = user.question(output_scope_question());
    const std::optional<QString> folder = user.pick_folder(export_folder_title(), start_folder);
    if (!folder || folder->isEmpty()) {
        user.message(export_cancelled_text());
        return outcome;
    }
    const std::vector<uint32_t> scope =
        output_scope(just_highlighted, source.highlighted, source.selection);
    user.wait_begin(export_wait_text(), static_cast<qint64>(scope.size()));
    const WriteResult written = write_ad_data_file(
        *folder, ad_data_file_name(source.settings.defaults.d_ffl, now), source.book, scope,
        source.settings, [&user](qint64 done, qint64 total) { user.wait_progress(done, total); });
    outcome.highlight = highlight_after_output(source.highlighted, source.selection);
    user.wait_end();
    if (!written.ok) {
        qWarning("A & D data file not written in %s: %s", qPrintable(*folder),
                 qPrintable(written.error));
        user.message(export_error_text());
        return outcome;
    }
    outcome.path = written.path;
    if (user.question(export_open_question())) {
        // The file's name is ours; it is opened only inside the folder the examiner chose. A
        // desktop without a program for it (no xdg-open, nothing for CSV) is said, not hidden.
        if (!open_with_default_app(written.path, *folder, opener)) {
            user.message(export_not_opened_text(written.path));
        }
    }
    return outcome;
}

AdOutputSource output_source(const AdBrowser& browser) {
    const std::optional<size_t> rec = browser.highlighted_record();
    return AdOutputSource{browser.book(), browser.selection(),
                          rec ? std::optional<uint32_t>(static_cast<uint32_t>(*rec)) : std::nullopt,
                          browser.settings()};
}

void restore_output_highlight(AdBrowser& browser, std::optional<uint32_t> record) {
    if (!record) {
        browser.set_highlighted(std::nullopt);
        return;
    }
    // The record is an index into the book, but the browser is given a position in the selection:
    // with rows 7, 3 and 9, record 3 becomes position 1. A record that is not in the selection
    // clears the highlight.
    const std::vector<uint32_t>& sel = browser.selection();
    const auto it = std::find(sel.begin(), sel.end(), *record);
    browser.set_highlighted(it == sel.end()
                                ? std::nullopt
                                : std::optional<size_t>(static_cast<size_t>(it - sel.begin())));
}

ExportOutcome export_data(AdBrowser& browser, AdOutputUser& user, const QDateTime& now,
                          const QString& start_folder, const UrlOpener& opener) {
    const ExportOutcome outcome =
        export_data(output_source(browser), user, now, start_folder, opener);
    // Runs after a cancelled or failed output too.
    restore_output_highlight(browser, outcome.highlight);
    return outcome;
}

} // namespace scrutor

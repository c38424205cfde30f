#include "scrutor/ad_export.h"

#include "scrutor/constants.h"
#include "scrutor/parallel.h"
#include "store/safe_file.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace scrutor {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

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

QString joined_trimmed(std::initializer_list<QString> parts) {
    QString out;
    for (const QString& p : parts) {
        const QString t = p.trimmed();
        if (t.isEmpty()) {
            continue;
        }
        if (!out.isEmpty()) {
            out += u' ';
        }
        out += t;
    }
    return out;
}

// The party's ID in one line: issuing state, the ID type's short text, the number.
QString id_line(const QString& state, int type, const QString& number) {
    return joined_trimmed({state, id_type_text(midticket, type), number});
}

QString acquisition_line_name(const AdRow& row) {
    return joined_trimmed({row.text(T::gunafirst), row.text(T::gunamid), row.text(T::gunalast)});
}

// The one list of the file's columns: each value goes to `sink` either as stored UTF-8 (a
// trimmed stored text) or as a composed text.
template <class Sink> void for_each_csv_value(const AdRow& row, const AdSettings& s, Sink&& sink) {
    auto stored = [&](T f) { sink(trimmed_utf8(row.utf8(f))); };
    sink(QString::number(row.n(N::gunnum)));
    sink(QString::number(row.n(N::item)));
    sink(atf_gun_type(row.text(T::guntype)));
    stored(T::serial);
    stored(T::gunman);
    stored(T::gunmod);
    stored(T::guncal);
    stored(T::gunimport);
    stored(T::gunimportc);
    sink(row.flag(L::gunnew) ? QStringLiteral("New") : QStringLiteral("Used"));
    sink(runtime::format_date(row.date(D::itemdate)));
    sink(acquisition_line_name(row));
    stored(T::gunaadd);
    sink(csv_city_line(row.text(T::gunacsz)));
    sink(id_line(row.text(T::gunadlnsta), row.n(N::gunaidtype), row.text(T::gunadln)));
    sink(dispose_date(row, s));
    sink(dispose_name(row, s));
    sink(dispose_address(row, s, QStringLiteral("A")));
    sink(csv_city_line(dispose_address(row, s, QStringLiteral("C"))));
    sink(dispose_id(row));
}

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
        void operator()(const QString& text) { out[i++] = text; }
    };
    for_each_csv_value(row, s, Collect{out, i});
    return out;
}

QString csv_city_line(const QString& line) {
    QString out = line.trimmed();
    out.remove(u',');
    out.replace(QStringLiteral("  "), QStringLiteral(" "));
    return out;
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
    for_each_csv_value(row, s, LineSink{out});
    out.append("\r\n");
}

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
            for (size_t i = done + from; i < done + to; ++i) {
                append_ad_csv_line(out, book.row(rows[i]), s);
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
    restore_output_highlight(browser, outcome.highlight);
    return outcome;
}

} // namespace scrutor

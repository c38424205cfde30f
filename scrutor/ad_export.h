#pragma once
// The A & D data file the examiner takes away: one CSV line per firearm of the output's scope in
// the A & D columns, and "Export Data", the browser's steps around it. No widgets: the browser
// answers the requests of AdOutputUser.

#include "runtime/dialogs.h"
#include "scrutor/ad_browser.h"
#include "scrutor/ad_format.h"
#include "scrutor/open_file.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace scrutor {

// The texts of the outputs, defined once.
QString output_scope_question();
QString export_folder_title();
QString export_cancelled_text();
QString export_wait_text();
QString export_error_text();
QString export_open_question();
// Said when the examiner asked to open the file and the desktop has no program that did.
QString export_not_opened_text(const QString& path);

inline constexpr size_t ad_csv_column_count = 20;

// The header names, in column order.
const std::array<QString, ad_csv_column_count>& ad_csv_header_names();

// The twenty values of one firearm, before quoting.
std::array<QString, ad_csv_column_count> ad_csv_values(const AdRow& row, const AdSettings& s);

// A city line for the file: trimmed, every comma removed, then every pair of blanks made one
// (one pass from the left, so three blanks become two).
QString csv_city_line(const QString& line);

// Whether a value goes out behind a leading "'" so that no spreadsheet takes it for a formula:
// one that starts with "=", "+", "-", "@", a tab, a carriage return or a line feed, unless it
// is a negative number and nothing else ("-5", "-0.5").
bool csv_needs_neutralising(std::string_view utf8);

// Appends one value to a line in UTF-8 between double quotes, every double quote inside
// doubled, neutralised as csv_needs_neutralising says.
void append_csv_value(QByteArray& out, QStringView value);
void append_csv_value(QByteArray& out, std::string_view utf8);

// The header line and one firearm's line, each ended by CR LF.
QByteArray ad_csv_header_line();
void append_ad_csv_line(QByteArray& out, const AdRow& row, const AdSettings& s);

// "ATF A & D Data File " + d_ffl trimmed + " yyyymmdd hhmmss.csv". Characters that cannot stand
// in a file name (path separators, control characters and the like) become "_", so the setting
// can never lead the file out of the chosen folder.
QString ad_data_file_name(const QString& d_ffl, const QDateTime& now);

// The rows of an output: the highlighted row alone when the examiner asked for it and a row is
// highlighted, otherwise the whole selection in its order. Rows are indices into the book.
std::vector<uint32_t> output_scope(bool just_highlighted, std::optional<uint32_t> highlighted,
                                   std::span<const uint32_t> selection);
// The row to highlight after an output: the remembered one, else the selection's first.
std::optional<uint32_t> highlight_after_output(std::optional<uint32_t> highlighted,
                                               std::span<const uint32_t> selection);

// Progress of a long output: rows done of the total.
using OutputProgress = std::function<void(qint64 done, qint64 total)>;

struct WriteResult {
    bool ok = false;
    QString path;  // the file written (on success)
    QString error; // the system's reason (on failure)
};

// Writes the data file: the header, then one line per row in order. The text goes to a
// temporary file in `folder`, is flushed to the disk and renamed over `file_name` at the end,
// so a file of that name is replaced whole or not at all, and a failure leaves nothing behind.
WriteResult write_ad_data_file(const QString& folder, const QString& file_name, const AdBook& book,
                               std::span<const uint32_t> rows, const AdSettings& s,
                               const OutputProgress& progress = {});

// What the outputs ask of the examiner, beyond the standard boxes.
class AdOutputUser : public runtime::Dialogs {
public:
    // The folder picker (a new folder may be made there); nullopt when none was chosen.
    virtual std::optional<QString> pick_folder(const QString& title, const QString& start) = 0;
    // The wait message with its progress.
    virtual void wait_begin(const QString& text, qint64 total) = 0;
    virtual void wait_progress(qint64 done, qint64 total) = 0;
    virtual void wait_end() = 0;
};

// What "Export Data" reads of the browser.
struct AdOutputSource {
    const AdBook& book;
    std::span<const uint32_t> selection; // the rows of the list, in its order
    std::optional<uint32_t> highlighted; // the current row, if any
    const AdSettings& settings;
};

struct ExportOutcome {
    std::optional<uint32_t> highlight; // where the browser puts its highlight afterwards
    QString path;                      // the file written; empty when none was
};

// "Export Data": the scope question, the folder picker, the wait message, the file, the error
// or the offer to open it.
ExportOutcome export_data(const AdOutputSource& source, AdOutputUser& user, const QDateTime& now,
                          const QString& start_folder, const UrlOpener& opener = desktop_opener());

// The browser as an output's source, and the highlight put back on its record afterwards.
AdOutputSource output_source(const AdBrowser& browser);
void restore_output_highlight(AdBrowser& browser, std::optional<uint32_t> record);

// "Export Data" on the browser.
ExportOutcome export_data(AdBrowser& browser, AdOutputUser& user, const QDateTime& now,
                          const QString& start_folder, const UrlOpener& opener = desktop_opener());

} // namespace scrutor

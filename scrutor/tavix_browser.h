#pragma once
// The form browser's logic (`atf_tavix_browser`): the search state, the event list, the details
// of the highlighted event (customer line, versions, firearms), which controls are enabled,
// and the buttons' work. No widgets: the screen forwards its events here and applies the
// results by control name.

#include "reports/report.h"
#include "runtime/settings.h"
#include "scrutor/form_events.h"
#include "scrutor/printers.h"
#include "store/database.h"

#include <QDate>
#include <QString>
#include <functional>
#include <map>
#include <vector>

namespace scrutor {

// One version of a form (`a_tavix_edits`).
struct FormVersion {
    int tavix_sub = 0;
    QDate date;
    QString time;
    QString user;
    int estatus = 0;
    QString edits;
};

// One firearm of a form (`a_nics_guns`).
struct FormFirearm {
    qint64 item = 0;
    QString guntype2;
    QString serial;
    QString description;
};

// What the browser asks of the user and the desktop.
class TavixBrowserRequests {
public:
    virtual ~TavixBrowserRequests() = default;
    virtual void message(const QString& text) = 0;
    // Hands a path relative to the data folder to the default application.
    virtual void open_file(const QString& path) = 0;
    // Shows the report in the preview and returns when the preview is closed.
    virtual void preview_report(reports::Report& report, const QString& caption,
                                const QString& printer) = 0;
};

// The texts of the screen, each defined once.
namespace browser_text {
inline const QString caption = QStringLiteral("ATF Tavix Browser");
inline const QString customer_placeholder = QStringLiteral("Customer Name");
inline const QString report_caption = QStringLiteral("Report");
inline const QString edit_history = QStringLiteral("NICS UPDATE / EDIT HISTORY");
} // namespace browser_text

class TavixBrowserLogic {
public:
    struct Services {
        store::Database& db;
        QString data_dir;
        runtime::DefaultSettings defaults;
        QString company; // c_company
        std::function<QDate()> today;
        const PrinterSystem* printers = nullptr;
        PrinterPicker* picker = nullptr;
        PrinterState* printer_state = nullptr;
    };

    explicit TavixBrowserLogic(Services services);

    // The search state (set to its start values on construction).
    SearchState& state() { return state_; }
    const SearchState& state() const { return state_; }

    // Fills the event list from the search state, highlights the first row and refreshes the
    // details. False when the database failed.
    bool fill();
    bool filled() const { return filled_; }
    const FormEventList& list() const { return list_; }
    BusinessAges& ages() { return ages_; }

    // The event list's columns.
    static const QStringList& list_headers();
    QString list_text(size_t row, int column);

    int current() const { return current_; } // -1 when the list is empty
    void set_current(int row);

    // Details of the highlighted event.
    const QString& customer() const { return customer_; }
    const std::vector<FormVersion>& versions() const { return versions_; }
    const std::vector<FormFirearm>& firearms() const { return firearms_; }
    int current_version() const { return current_version_; }
    void set_current_version(int row);
    const QString& medits() const { return medits_; }
    static const QStringList& version_headers();
    static const QStringList& firearm_headers();
    QString version_text(size_t row, int column) const;
    QString firearm_text(size_t row, int column) const;

    // Control name -> enabled.
    std::map<QString, bool> set_controls() const;
    // A ticked status check box is drawn opaque.
    bool status_opaque(int code) const { return state_.mestatus[static_cast<size_t>(code)]; }

    // Search controls; each fills the list again as the screen's events do.
    void choose_age(AgeOption age); // "Date" only enables the date fields
    void leave_date_fields(const QDate& from, const QDate& to);
    // The two date fields as typed, read by the one date rule. A text that is no date is
    // reported and its field keeps the date in force, so a typing slip never widens the search.
    struct TypedDates {
        QDate from, to;
        bool taken = true; // false: a text was refused
    };
    TypedDates typed_dates(const QString& from, const QString& to,
                           TavixBrowserRequests& requests) const;
    // typed_dates, then the list filled again with them.
    bool leave_date_fields(const QString& from, const QString& to, TavixBrowserRequests& requests);
    void leave_name(const QString& name);
    void leave_number(qint64 number);
    void set_status(int code, bool ticked);
    void set_saved(SavedOption saved);
    void select_all();
    void reset();
    void clear_name();
    void clear_number();

    // Buttons.
    void open_tavix(TavixBrowserRequests& requests);
    void open_highlighted_edit(TavixBrowserRequests& requests);
    void open_3310(TavixBrowserRequests& requests);
    void view_report(TavixBrowserRequests& requests);
    // Prints without a dialog to the selected printer; false when it was not printed.
    bool print_report();

private:
    void refresh_details();
    const FormEvent* row() const;
    bool select_report_printer();
    void open_version(TavixBrowserRequests& requests, int version);

    Services s_;
    SearchState state_ = SearchState::start();
    FormEventList list_;
    BusinessAges ages_;
    bool filled_ = false;
    int current_ = -1;
    QString customer_ = browser_text::customer_placeholder;
    std::vector<FormVersion> versions_;
    std::vector<FormFirearm> firearms_;
    int current_version_ = -1;
    QString medits_;
    bool has_3310_ = false;
};

} // namespace scrutor

#pragma once
// The customer station's spine: start-up, the poll tick, the derivation of the state, the
// transitions with what each loads, the cancel button and the shut-down. No widgets: the main
// screen applies what this decides through the hooks, and tests drive it without a window.

#include "coordination/registry.h"
#include "runtime/dialogs.h"
#include "store/database.h"
#include "tavix/station_state.h"

#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <vector>

namespace tavix {

// Screen texts of the spine.
inline const QString exit_caption_initial = QStringLiteral("Cancel 4473");
inline const QString exit_caption_recertify = QStringLiteral("Cancel Recertification");
inline const QString exit_caption_edit = QStringLiteral("Finished Editing");
inline const QString question_cancel_recertify =
    QStringLiteral("Are you sure you want to cancel recertification?");
inline const QString question_cancel_transaction =
    QStringLiteral("Are you sure you want to cancel this transaction?");

// The pages of `pageframe_tavix` in tab order, with their tab captions.
struct PageName {
    QString name;
    QString caption;
};
const std::vector<PageName>& station_pages();

// The cancel button's caption on entry to CUST for a transaction type; empty for a type outside
// D, S, L, P, M, T (the button keeps its caption).
QString exit_caption_for_type(const QString& type);

// The status line's time: hour without a leading zero, two-digit minutes, am or pm.
QString status_time(const QTime& time);

struct StateEntry {
    QString state; // full name
    QString abbr;
};

class StationLogic {
public:
    // What the screen does for the logic; every hook may be left empty.
    struct Hooks {
        std::function<void()> set_controls;                 // the enabling rules
        std::function<void(const QString& page)> show_page; // activate and focus a page
        std::function<void(const QStringList& pages)> refresh_pages;
        std::function<void()> refresh_firearms;                 // the firearms grids
        std::function<void(const QString& path)> focus_control; // "page.control"
        std::function<void(bool enabled)> timer;
        std::function<void()> release; // close the main screen
        std::function<void()> save_preferences;
        std::function<void()> init_memvars; // extra blanking of the form logic
        // Finishes a certification or recertification a crash cut short (true when it did).
        std::function<bool()> resume_certification;
        // Full state names of postal abbreviations; defaults to the abbreviation itself.
        std::function<QString(const QString& abbr)> state_name;
    };

    StationLogic(store::Database& db, runtime::Dialogs& dialogs, StationState& state,
                 QString data_dir, QString machine);

    Hooks& hooks() { return hooks_; }
    // The boxes of the main screen, once it exists (they hide it while open).
    void set_dialogs(runtime::Dialogs& dialogs) { dialogs_ = &dialogs; }
    void set_clock(std::function<QTime()> clock) { clock_ = std::move(clock); }

    // The station's own start-up steps: working lists, blank working copy, registration as READY.
    bool start();
    // One poll tick: re-read the row, the control and form records, the status line,
    // refresh_page and the pending focus request.
    void poll_tick();
    void refresh_page();
    // A page became the active page (tab, NEXT/BACK, transition).
    void page_activated(const QString& page);
    void cancel_clicked();
    void ctrl_s_pressed();
    // The release steps of the station (timer, preferences, working lists, row, witness images).
    void shutdown();
    // Blanks the working copy.
    void init_memvars();

    const QString& status_line() const { return status_line_; }
    const QString& exit_caption() const { return exit_caption_; }
    bool ctrl_s_bound() const { return ctrl_s_bound_; }
    bool released() const { return released_; }
    const std::vector<StateEntry>& states_usa() const { return a_states_usa_; }
    QStringList& cities() { return a_cities_; }
    StationState& state() { return state_; }
    // The form record of the current event as this tick finds it (by `tavix_num` for
    // recertification and edits, else by `event`); nullopt when there is none.
    const std::optional<store::Record>& current_form();

private:
    void read_records();
    void load_guns_by_event(qint64 event);
    void load_guns_by_tavix_num(qint64 tavix_num);
    void load_form();
    void run_transition();
    void show(const QString& page);
    void timer(bool on);
    bool in_data_entry() const;
    // Whether the derived state is `state` (the store's text equality).
    bool is(const QString& state) const;
    // Whether this tick's state comes from the control record rather than the station row.
    bool state_from_control() const;

    store::Database& db_;
    runtime::Dialogs* dialogs_;
    StationState& state_;
    QString data_dir_;
    coordination::Registry registry_;
    coordination::Control control_;
    Hooks hooks_;
    std::function<QTime()> clock_ = [] { return QTime::currentTime(); };

    bool row_found_ = false;
    bool row_ready_polled_ = false; // as the tick's read found it
    bool control_found_ = false;
    std::optional<store::Record> form_record_;
    bool form_read_ = false;
    QString status_line_ = QStringLiteral("Status:");
    QString exit_caption_ = exit_caption_initial;
    bool ctrl_s_bound_ = false;
    bool released_ = false;
    std::vector<StateEntry> a_states_usa_;
    QStringList a_cities_;
};

} // namespace tavix

#include "tavix/station_logic.h"

#include "tavix/file_names.h"

#include "tavix/postal_lookup.h"
#include "tavix/seals.h"

#include "runtime/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <utility>

namespace tavix {
namespace {

using namespace coordination;

// Left out of the regular redraw in refresh_page during data entry; run_transition draws them once
// itself on entry, after the form is loaded.
const QStringList section_b_pages = {
    QStringLiteral("page_b_1"), QStringLiteral("page_b_2"),  QStringLiteral("page_b_3"),
    QStringLiteral("page_b_4"), QStringLiteral("page_b_5"),  QStringLiteral("page_b_6"),
    QStringLiteral("page_b_7"), QStringLiteral("page_cert"), QStringLiteral("page_recertify")};

// Brings stored status text to one spelling before it becomes form_state: " ready " gives "READY".
QString norm(const QString& s) {
    return s.trimmed().toUpper();
}

} // namespace

const std::vector<PageName>& station_pages() {
    static const std::vector<PageName> pages = {
        {QStringLiteral("page_start"), QStringLiteral("Start")},
        {QStringLiteral("page_a"), QStringLiteral("1-8")},
        {QStringLiteral("page_b_1"), QStringLiteral("Warning")},
        {QStringLiteral("page_b_2"), QStringLiteral("9-10")},
        {QStringLiteral("page_b_3"), QStringLiteral("11-20")},
        {QStringLiteral("page_b_4"), QStringLiteral("21A")},
        {QStringLiteral("page_b_5"), QStringLiteral("21B-21E")},
        {QStringLiteral("page_b_6"), QStringLiteral("21F-21J")},
        {QStringLiteral("page_b_7"), QStringLiteral("21K-21N")},
        {QStringLiteral("page_cert"), QStringLiteral("Certify")},
        {QStringLiteral("page_recertify"), QStringLiteral("Recertify")}};
    return pages;
}

QString exit_caption_for_type(const QString& type) {
    static const std::vector<std::pair<QString, QString>> captions = {
        {QStringLiteral("D"), QStringLiteral("Cancel Firearm Redemption")},
        {QStringLiteral("S"), QStringLiteral("Cancel Firearm Sale")},
        {QStringLiteral("L"), QStringLiteral("Cancel Firearm Layaway Tavix")},
        {QStringLiteral("P"), QStringLiteral("Cancel Firearm Layaway Payoff")},
        {QStringLiteral("M"), QStringLiteral("Cancel Firearm Manual Entry")},
        {QStringLiteral("T"), QStringLiteral("Cancel Tavix Demo Mode")}};
    for (const auto& [code, caption] : captions) {
        if (runtime::text_equals(type, code)) {
            return caption;
        }
    }
    return {};
}

QString status_time(const QTime& time) {
    // Midnight and noon both leave remainder 0 and must show as 12: 0:05 gives "12:05 am", 12:30
    // gives "12:30 pm" and 15:07 gives "3:07 pm".
    const int h = time.hour();
    const int shown = h % 12 == 0 ? 12 : h % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(shown)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(h < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

// The database and the state are held by reference and must outlive this object. The dialogs are
// held by pointer because set_dialogs exchanges them later.
StationLogic::StationLogic(store::Database& db, runtime::Dialogs& dialogs, StationState& state,
                           QString data_dir, QString machine)
    : db_(db), dialogs_(&dialogs), state_(state), data_dir_(std::move(data_dir)), registry_(db),
      control_(db) {
    state_.machine = std::move(machine);
}

bool StationLogic::start() {
    state_.mdemo_pc.clear();
    state_.guns.clear();
    a_states_usa_.clear();
    for (const QString& abbr : tavix::states_usa(db_)) {
        const QString full = state_abbr_to_full(abbr);
        // An abbreviation without a full name is listed under itself, so the entry never has a
        // blank name.
        a_states_usa_.push_back({full.isEmpty() ? abbr : full, abbr});
    }
    // Sorted by the shown name, which is not the order of the abbreviations: Alabama (AL) comes
    // before Alaska (AK).
    std::stable_sort(a_states_usa_.begin(), a_states_usa_.end(),
                     [](const StateEntry& a, const StateEntry& b) { return a.state < b.state; });
    a_cities_.clear();
    init_memvars();
    // With both at READY, a station restarted in the middle of an event is seen as leaving READY
    // on its first tick, and run_transition then loads that event.
    state_.form_state = status_ready;
    state_.form_previous = status_ready;
    state_.move_focus.clear();
    state_.cert_error.clear();
    state_.cert_object.clear();
    return registry_.register_station(state_.machine, status_ready);
}

void StationLogic::init_memvars() {
    state_.form = store::Record(store::table(u"tavix_forms"));
    // The last buyer's birth cities are no concern of the next.
    a_cities_.clear();
    state_.mkeystroke_shutdown = false;
    if (hooks_.init_memvars) {
        hooks_.init_memvars();
    }
}

void StationLogic::read_records() {
    const StationRow row = registry_.poll(state_.machine);
    row_found_ = row.found;
    row_ready_polled_ = row.ready_polled;
    state_.event = row.event;
    state_.station_status = row.status;
    control_found_ = false;
    form_record_.reset();
    form_read_ = false;
    state_.form_number = 0;
    if (state_.event == 0) {
        return;
    }
    if (auto c = control_.read(state_.event)) {
        state_.control = *c;
        control_found_ = true;
    } else {
        state_.control = store::Record(store::table(u"tavix_control"));
    }
    const auto& form = current_form();
    state_.form_number = form ? form->integer(u"tavix_num") : 0;
}

const std::optional<store::Record>& StationLogic::current_form() {
    // Read once a tick (its number names the signature images); later looks in the same tick
    // use this copy.
    if (!form_read_ && state_.event != 0) {
        // form_read_ remembers a miss as well, so an absent form is looked up once per tick and
        // not again at each call. read_records resets it.
        form_record_ = read_form(db_, state_.control, state_.event);
        form_read_ = true;
    }
    return form_record_;
}

void StationLogic::poll_tick() {
    if (released_) {
        return;
    }
    read_records();
    state_.city_list_held = false;
    const QString time = status_time(clock_());
    status_line_ = row_found_ ? state_.machine + u' ' + time + QStringLiteral(" - ") +
                                    state_.station_status.trimmed()
                              : time;
    refresh_page();
    // This tick has seen the station READY without an event: the store need not wait a whole
    // poll to be sure of it before writing the next event.
    if (!released_ && row_found_ && !row_ready_polled_ && state_.event == 0 &&
        runtime::text_equals(norm(state_.station_status), status_ready)) {
        registry_.mark_ready_polled(state_.machine);
    }
    if (!released_ && !state_.move_focus.isEmpty()) {
        const QString target = state_.move_focus;
        state_.move_focus.clear();
        if (hooks_.focus_control) {
            hooks_.focus_control(target);
        }
    }
}

bool StationLogic::in_data_entry() const {
    return is(control_cust) || is(control_nicscust) || is(control_editcust);
}

bool StationLogic::is(const QString& state) const {
    return runtime::text_equals(state_.form_state, state);
}

// A cancelled control record no longer decides: the station row's own status is used instead. Any
// other control status outranks the row while there is an event.
bool StationLogic::state_from_control() const {
    return state_.event != 0 &&
           !runtime::text_equals(norm(state_.control.text(u"status")), control_cancel);
}

void StationLogic::timer(bool on) {
    if (hooks_.timer) {
        hooks_.timer(on);
    }
}

void StationLogic::show(const QString& page) {
    if (hooks_.show_page) {
        hooks_.show_page(page);
    } else {
        // Without a screen to report the page change, the activation steps are run directly.
        page_activated(page);
    }
}

void StationLogic::page_activated(const QString& page) {
    state_.active_page = page;
    if (page == u"page_b_3") {
        // The page of the birth-place lists runs a whole tick, so its lists are fresh at once.
        poll_tick();
        return;
    }
    refresh_page();
    // This only leaves a request, which poll_tick carries out at its end: the running tick if the
    // page was shown from within one, otherwise the next.
    if (page == u"page_b_2" && state_.form.text(u"e9_last").trimmed().isEmpty()) {
        state_.move_focus = QStringLiteral("page_b_2.txt_9_last");
    }
}

void StationLogic::refresh_page() {
    if (released_) {
        return;
    }
    // The timer is stopped for the pass and started again at its end. The shutdown path returns
    // without starting it.
    timer(false);
    if (state_.event != 0 && control_found_) {
        const QString page = state_.active_page.toUpper();
        // Written only when the page has changed, for example to "PAGE_B_2". The local copy is
        // updated too, so a nested refresh in the same tick does not write it again.
        if (!runtime::text_equals(state_.control.text(u"custpage"), page)) {
            control_.set_custpage(state_.event, page);
            state_.control.set(u"custpage", page);
        }
    }

    state_.form_state =
        state_from_control() ? norm(state_.control.text(u"status")) : norm(state_.station_status);

    if (is(status_shutdown) || state_.mkeystroke_shutdown) {
        // shutdown sets released_ before the release hook runs, so refreshes or ticks set off by
        // closing the screen return at once.
        shutdown();
        if (hooks_.release) {
            hooks_.release();
        }
        return;
    }

    if (is(status_ready)) {
        // Blanking happens once, on the way back to READY, and not on each idle tick.
        if (!runtime::text_equals(state_.form_previous, status_ready)) {
            init_memvars();
            state_.pcs_proof_warning = false;
            // The last buyer's missing answer is no concern of the next event.
            state_.cert_error.clear();
            state_.cert_object.clear();
        }
        state_.form_previous = status_ready;
        // The key is honoured only in READY, so it cannot start a shutdown in the middle of an
        // event.
        ctrl_s_bound_ = true;
    } else {
        ctrl_s_bound_ = false;
    }

    if (hooks_.set_controls) {
        hooks_.set_controls();
    }
    run_transition();
    // Showing a page can run a nested refresh that ends the station; going on would start the
    // timer of a released one.
    if (released_) {
        return;
    }

    QStringList pages = {QStringLiteral("page_start"), QStringLiteral("page_a")};
    if (!in_data_entry()) {
        pages << section_b_pages;
    }
    if (hooks_.refresh_pages) {
        hooks_.refresh_pages(pages);
    }
    timer(true);
}

void StationLogic::load_guns_by_event(qint64 event) {
    state_.guns = guns_by_event(db_, event);
    if (hooks_.refresh_firearms) {
        hooks_.refresh_firearms();
    }
}

void StationLogic::load_guns_by_tavix_num(qint64 tavix_num) {
    state_.guns = guns_by_tavix_num(db_, tavix_num);
    if (hooks_.refresh_firearms) {
        hooks_.refresh_firearms();
    }
}

void StationLogic::load_form() {
    const auto& record = current_form();
    state_.form = record ? *record : store::Record(store::table(u"tavix_forms"));
    // The city list goes with the state of birth the record holds (a station started again
    // inside an event shows the same list the buyer had).
    a_cities_.clear();
    const QString wanted = norm(state_.form.text(u"e11_stat"));
    for (const StateEntry& entry : a_states_usa_) {
        if (!wanted.isEmpty() && norm(entry.state) == wanted) {
            a_cities_ = cities_of_state(db_, entry.abbr);
            break;
        }
    }
}

void StationLogic::run_transition() {
    const QString& from = state_.form_previous;
    const QString& to = state_.form_state;
    const auto was = [&from](const QString& state) { return runtime::text_equals(from, state); };
    if (is(status_ready)) {
        if (state_.active_page != u"page_start") {
            show(QStringLiteral("page_start"));
        }
    } else if (was(status_ready) && is(control_ffl1)) {
        state_.form_previous = control_ffl1;
        load_guns_by_event(state_.event);
        load_form();
        show(QStringLiteral("page_a"));
    } else if ((was(status_ready) || was(control_ffl1)) && is(control_cust)) {
        const QString caption = exit_caption_for_type(state_.control.text(u"type"));
        if (!caption.isEmpty()) {
            exit_caption_ = caption;
        }
        state_.mdemo_pc = ffl_station_name(state_.control.text(u"fflmach"));
        if (was(status_ready)) {
            load_guns_by_event(state_.event);
        }
        state_.form_previous = control_cust;
        load_form();
        // The answer pages are not redrawn by the poll during data entry: draw the loaded
        // record now, before the buyer starts.
        if (hooks_.refresh_pages) {
            hooks_.refresh_pages(section_b_pages);
        }
        show(QStringLiteral("page_b_1"));
        // The buyer confirmed before the station stopped: the answers are the confirmed ones,
        // and the certification is finished now rather than opened to changes.
        if (hooks_.resume_certification && hooks_.resume_certification()) {
            show(QStringLiteral("page_cert"));
        }
    } else if (was(control_cust) && is(control_ffl2)) {
        state_.form_previous = control_ffl2;
    } else if (was(status_ready) && (is(control_nicscust) || is(control_editcust))) {
        const bool recertify = is(control_nicscust);
        state_.form_previous = to;
        exit_caption_ = recertify ? exit_caption_recertify : exit_caption_edit;
        load_guns_by_tavix_num(state_.control.integer(u"tavix_num"));
        load_form();
        if (hooks_.refresh_pages) {
            hooks_.refresh_pages(section_b_pages);
        }
        show(recertify ? QStringLiteral("page_recertify") : QStringLiteral("page_b_2"));
        if (recertify && hooks_.resume_certification) {
            hooks_.resume_certification();
        }
    } else if (was(status_ready) && control_found_ && state_from_control()) {
        // A station started again while its event is past data entry (FFL2, NICSFFL, ...):
        // show the form as the store holds it. Only loaded: nothing is editable here, so the
        // certified record is never written from this copy.
        state_.form_previous = to;
        if (found_by_tavix_num(state_.control.text(u"status"))) {
            load_guns_by_tavix_num(state_.control.integer(u"tavix_num"));
        } else {
            load_guns_by_event(state_.event);
        }
        load_form();
        // The enabling of this pass was decided on the blank copy: decide it on the answers.
        if (hooks_.set_controls) {
            hooks_.set_controls();
        }
    }
}

void StationLogic::cancel_clicked() {
    timer(false);
    if (!in_data_entry()) {
        // A certified or recertified form is the store's record: nothing on this station
        // cancels it, whatever the screen still shows.
        timer(true);
        return;
    }
    bool act = true;
    QString reply = control_cancel;
    if (is(control_nicscust)) {
        act = dialogs_->question(question_cancel_recertify);
    } else if (is(control_editcust)) {
        reply = control_editffl;
    } else if (is(control_cust)) {
        act = dialogs_->question(question_cancel_transaction);
    }
    if (act) {
        auto hand_over = [&] {
            return control_.set_status(state_.event, reply) && registry_.set_ready(state_.machine);
        };
        if (reply == control_editffl) {
            seal_form(db_, data_dir_, state_, coordination::seal_edit, hand_over);
        } else {
            hand_over();
        }
    }
    timer(true);
}

void StationLogic::ctrl_s_pressed() {
    if (ctrl_s_bound_) {
        // Only a flag: the next refresh_page carries out the shutdown.
        state_.mkeystroke_shutdown = true;
    }
}

void StationLogic::shutdown() {
    if (released_) {
        return;
    }
    // Set first, so a hook that calls back in finds the station released and a second call returns
    // above.
    released_ = true;
    timer(false);
    if (hooks_.save_preferences) {
        hooks_.save_preferences();
    }
    state_.guns.clear();
    a_states_usa_.clear();
    a_cities_.clear();
    registry_.unregister(state_.machine);

    // The temporary witness images of an unfinished form: only those this station took, by
    // the names their captures used (another station of the same FFL station shares the name).
    for (const auto& [name, kind] : std::exchange(state_.temp_images, {})) {
        delete_signature_image(data_dir_, name, kind);
    }
}

} // namespace tavix

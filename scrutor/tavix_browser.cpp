#include "scrutor/tavix_browser.h"

#include "reports/output.h"
#include "runtime/dates.h"
#include "runtime/text.h"
#include "scrutor/ad_record.h"
#include "scrutor/audit_report.h"
#include "scrutor/form_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace scrutor {

// ages_ is built from s_, so s_ has to stay declared before it in the class: members are
// initialised in declaration order. The day is asked for once, here, and the rest of the class
// takes it from ages_.today(). Without a today function the system date is used.
TavixBrowserLogic::TavixBrowserLogic(Services services)
    : s_(std::move(services)), ages_(s_.defaults, s_.today ? s_.today() : QDate::currentDate()) {}

// The position of a header is the column number that list_text() switches on, so both have to
// change together.
const QStringList& TavixBrowserLogic::list_headers() {
    static const QStringList h = {QStringLiteral("Tavix #"), QStringLiteral("Date"),
                                  QStringLiteral("Time"),    QStringLiteral("User"),
                                  QStringLiteral("Fee"),     QStringLiteral("Status")};
    return h;
}

// The order matches the cases of version_text().
const QStringList& TavixBrowserLogic::version_headers() {
    static const QStringList h = {QStringLiteral("Edit #"), QStringLiteral("Date"),
                                  QStringLiteral("Time"), QStringLiteral("User"),
                                  QStringLiteral("Status")};
    return h;
}

// The order matches the cases of firearm_text().
const QStringList& TavixBrowserLogic::firearm_headers() {
    static const QStringList h = {QStringLiteral("Item #"), QStringLiteral("Type"),
                                  QStringLiteral("Serial #"), QStringLiteral("Description")};
    return h;
}

// A failed read does not cut the work short: the highlight and the details are still brought in
// line with whatever list_ holds, and the failure is reported through the result. filled_
// therefore means that a fill was tried, not that it succeeded.
bool TavixBrowserLogic::fill() {
    const bool ok = fill_event_list(s_.db, state_, ages_.today(), list_);
    filled_ = true;
    // A new search drops the earlier highlight. With an empty list -1 makes row() return null,
    // which the details, the controls and the open buttons all test for.
    current_ = list_.size() > 0 ? 0 : -1;
    refresh_details();
    return ok;
}

// A row or column outside the list gives an empty text instead of an error.
QString TavixBrowserLogic::list_text(size_t r, int column) {
    if (r >= list_.size()) {
        return {};
    }
    const FormEvent& e = list_[r];
    switch (column) {
    case 0:
        return form_number_text(e.tavix_num, e.tavix_sub);
    case 1:
        return event_date_text(e);
    case 2:
        return event_time_text(e);
    case 3:
        return list_.user(e);
    case 4:
        return fee_text(e);
    case 5:
        return status_text(e, ages_);
    default:
        return {};
    }
}

// The sign is tested before the cast, because -1 as a size_t would be a huge index. The pointer
// leads into list_, so fetch it again after a fill() instead of keeping it.
const FormEvent* TavixBrowserLogic::row() const {
    return current_ >= 0 && static_cast<size_t>(current_) < list_.size()
               ? &list_[static_cast<size_t>(current_)]
               : nullptr;
}

// A row outside the list is ignored and the old highlight stays. Naming the row that is already
// current is not a shortcut: its details are read again, which the report methods use when they
// restore the highlight.
void TavixBrowserLogic::set_current(int r) {
    if (r < 0 || static_cast<size_t>(r) >= list_.size()) {
        return;
    }
    current_ = r;
    refresh_details();
}

// Everything that belongs to the previous row is cleared before the first early return, so an
// event without a form cannot show another form's versions, firearms or 3310 state.
void TavixBrowserLogic::refresh_details() {
    versions_.clear();
    firearms_.clear();
    current_version_ = -1;
    medits_.clear();
    has_3310_ = false;
    const FormEvent* e = row();
    if (e == nullptr) {
        customer_.clear();
        return;
    }
    // Number 0 means the event has no form. No query is made, and set_controls() keeps the open
    // buttons disabled for it.
    if (e->tavix_num == 0) {
        customer_.clear();
        return;
    }
    const QVariantList number = {e->tavix_num};
    const auto f = s_.db.select_first(store::table(u"tavix_forms"), QStringLiteral("tavix_num = ?"),
                                      number, QStringLiteral("event"));
    if (f) {
        // Only the highlighted form's seal is checked: it reads the seals and hashes images.
        customer_ = customer_line(e->tavix_num, true, f->text(u"e9_last"), f->text(u"e9_frst"),
                                  f->text(u"e9_mid"), f->text(u"type"), f->logical(u"epaperless")) +
                    seal_mark(s_.db, s_.data_dir, *f);
    } else {
        // With no form row for this number the customer line is still built, from the number and
        // empty name parts, and no seal is checked.
        customer_ = customer_line(e->tavix_num, false, {}, {}, {}, {}, false);
    }
    const store::Table& edits = store::table(u"tavix_edits");
    for (const store::Record& r : s_.db.select(edits, QStringLiteral("tavix_num = ?"), number,
                                               QStringLiteral("tavix_sub"))) {
        // The edit text is kept with each version, so set_current_version() can switch between
        // versions without another query.
        versions_.push_back({static_cast<int>(r.integer(u"tavix_sub")), r.date(u"date"),
                             r.text(u"time"), r.text(u"user"),
                             static_cast<int>(r.integer(u"estatus")), r.text(u"edits")});
    }
    const store::Table& guns = store::table(u"tavix_guns");
    for (const store::Record& r :
         s_.db.select(guns, QStringLiteral("tavix_num = ?"), number, QStringLiteral("item"))) {
        // The parts are joined by one space each, and an empty part keeps its place: calibre 9MM,
        // type PISTOL, no maker and model 17 give "9MM PISTOL  17" with two spaces before the 17.
        const QStringList parts = {r.text(u"guncal").trimmed(), r.text(u"guntype").trimmed(),
                                   r.text(u"gunman").trimmed(), r.text(u"gunmod").trimmed()};
        firearms_.push_back({r.integer(u"item"), r.text(u"guntype2"), r.text(u"serial").trimmed(),
                             parts.join(u' ')});
    }
    // Highlighting the first version also fills medits_; a form without versions leaves it empty
    // and current_version_ at -1.
    if (!versions_.empty()) {
        set_current_version(0);
    }
    // Looking for the 3310 already files a PDF that the store left in tavix/ into its year
    // folder.
    const QString path = tavix_form_filename(s_.data_dir, e->tavix_num, 0, day_date(e->date), true);
    // The path is relative to the data folder, hence the QDir. The answer is remembered, so
    // set_controls() and open_3310() do not look at the disk; a file that appears later is noticed
    // when the details are next refreshed.
    has_3310_ = QFileInfo(QDir(s_.data_dir).filePath(path)).isFile();
}

// An index outside versions_ changes nothing. Otherwise medits_ follows the highlighted version,
// so the two should be set nowhere else but here and in refresh_details().
void TavixBrowserLogic::set_current_version(int r) {
    if (r < 0 || static_cast<size_t>(r) >= versions_.size()) {
        return;
    }
    current_version_ = r;
    medits_ = versions_[static_cast<size_t>(r)].edits;
}

QString TavixBrowserLogic::version_text(size_t r, int column) const {
    if (r >= versions_.size()) {
        return {};
    }
    const FormVersion& v = versions_[r];
    switch (column) {
    case 0:
        return QString::number(v.tavix_sub);
    case 1:
        return runtime::format_date(v.date);
    case 2:
        return runtime::convert_time(v.time, false, false);
    case 3:
        return v.user;
    case 4:
        return status_name(v.estatus);
    default:
        return {};
    }
}

QString TavixBrowserLogic::firearm_text(size_t r, int column) const {
    if (r >= firearms_.size()) {
        return {};
    }
    const FormFirearm& g = firearms_[r];
    switch (column) {
    case 0:
        return QString::number(g.item);
    case 1:
        return g.guntype2;
    case 2:
        return g.serial;
    case 3:
        return g.description;
    default:
        return {};
    }
}

// Returns a value for each control it manages on each call, so the screen can apply the map
// without knowing the previous state. A form with estatus 0 has all three open buttons disabled;
// with estatus 2 and no 3310 file, the Tavix and edit buttons are enabled and the 3310 button is
// not.
std::map<QString, bool> TavixBrowserLogic::set_controls() const {
    const FormEvent* e = row();
    const bool numbered = e != nullptr && e->tavix_num != 0;
    const bool with_status = numbered && e->estatus > 0;
    const bool dates = state_.msearch_age == AgeOption::date;
    return {
        {QStringLiteral("txt_date_from"), dates},
        {QStringLiteral("txt_date_to"), dates},
        {QStringLiteral("cmd_pick_from"), dates},
        {QStringLiteral("cmd_pick_to"), dates},
        {QStringLiteral("cmd_open_tavix"), with_status},
        {QStringLiteral("cmd_open_edit"), with_status},
        {QStringLiteral("cmd_open_3310"), with_status && has_3310_},
        {QStringLiteral("cmd_view_report"), true},
        {QStringLiteral("cmd_print_report"), true},
    };
}

// Choosing the date option leaves the list as it is, because the dates still have to be entered;
// leave_date_fields() then does the fill. The other ages need no further input and search at once.
void TavixBrowserLogic::choose_age(AgeOption age) {
    state_.msearch_age = age;
    if (age != AgeOption::date) {
        fill();
    }
}

// Both ends are stored before the single fill, so no search runs with one new and one old date.
void TavixBrowserLogic::leave_date_fields(const QDate& from, const QDate& to) {
    state_.msearch_date = from;
    state_.msearch_date_range = to;
    fill();
}

TavixBrowserLogic::TypedDates TavixBrowserLogic::typed_dates(const QString& from, const QString& to,
                                                             TavixBrowserRequests& requests) const {
    TypedDates out{state_.msearch_date, state_.msearch_date_range};
    const std::pair<const QString*, QDate*> fields[] = {{&from, &out.from}, {&to, &out.to}};
    for (const auto& [text, date] : fields) {
        const runtime::TypedDate typed = runtime::parse_typed_date(*text, ages_.today());
        if (typed.ok()) {
            *date = typed.date;
        } else if (out.taken) {
            requests.message(runtime::invalid_date_message(*text));
            out.taken = false;
        }
    }
    return out;
}

bool TavixBrowserLogic::leave_date_fields(const QString& from, const QString& to,
                                          TavixBrowserRequests& requests) {
    const TypedDates dates = typed_dates(from, to, requests);
    leave_date_fields(dates.from, dates.to);
    return dates.taken;
}

void TavixBrowserLogic::leave_name(const QString& name) {
    state_.msearch_name = name;
    fill();
}

void TavixBrowserLogic::leave_number(qint64 number) {
    state_.msearch_number = number;
    fill();
}

// The code indexes mestatus directly, so the range test has to come first; an unknown code neither
// changes a tick nor starts a search.
void TavixBrowserLogic::set_status(int code, bool ticked) {
    if (code < 0 || code >= form_status_count) {
        return;
    }
    state_.mestatus[static_cast<size_t>(code)] = ticked;
    fill();
}

void TavixBrowserLogic::set_saved(SavedOption saved) {
    state_.msearch_saved = saved;
    fill();
}

void TavixBrowserLogic::select_all() {
    state_.tick_all();
    fill();
}

void TavixBrowserLogic::reset() {
    state_.tick_start_statuses();
    fill();
}

void TavixBrowserLogic::clear_name() {
    state_.msearch_name.clear();
    fill();
}

// 0 is the value for no number in the search.
void TavixBrowserLogic::clear_number() {
    state_.msearch_number = 0;
    fill();
}

// Shared by the two buttons that open a form; the caller chooses the version. The guard repeats
// the conditions of set_controls(), so a call made while the button should be disabled does
// nothing. The callbacks hold requests by reference, so it has to live as long as they may be
// called.
void TavixBrowserLogic::open_version(TavixBrowserRequests& requests, int version) {
    const FormEvent* e = row();
    if (e == nullptr || e->tavix_num == 0 || e->estatus <= 0) {
        return;
    }
    const QString path =
        tavix_form_filename(s_.data_dir, e->tavix_num, version, day_date(e->date), false);
    open_form_file(
        s_.data_dir, path, e->flag(FormEvent::printed), false,
        [&requests](const QString& text) { requests.message(text); },
        [&requests](const QString& p) {
            // open_file() gives no result, so true is returned whatever became of the file.
            requests.open_file(p);
            return true;
        });
}

// Opens the version named by the highlighted event itself, whichever line of the version list is
// highlighted.
void TavixBrowserLogic::open_tavix(TavixBrowserRequests& requests) {
    const FormEvent* e = row();
    if (e != nullptr) {
        open_version(requests, e->tavix_sub);
    }
}

// Opens the version highlighted in the version list, or version 0 when the form has none.
void TavixBrowserLogic::open_highlighted_edit(TavixBrowserRequests& requests) {
    const int version =
        current_version_ >= 0 ? versions_[static_cast<size_t>(current_version_)].tavix_sub : 0;
    open_version(requests, version);
}

// Relies on has_3310_ from the last refresh. The file name is built with the same arguments as
// there, so the two calls have to be changed together.
void TavixBrowserLogic::open_3310(TavixBrowserRequests& requests) {
    const FormEvent* e = row();
    if (e == nullptr || e->tavix_num == 0 || e->estatus <= 0 || !has_3310_) {
        return;
    }
    requests.open_file(tavix_form_filename(s_.data_dir, e->tavix_num, 0, day_date(e->date), true));
}

// All three printer services are needed. The report methods go on without them and pass an empty
// printer name.
bool TavixBrowserLogic::select_report_printer() {
    if (s_.printers == nullptr || s_.picker == nullptr || s_.printer_state == nullptr) {
        return false;
    }
    printer_selector(s_.defaults.d_reports, s_.defaults, *s_.printers, *s_.picker,
                     *s_.printer_state);
    return true;
}

// The printer is selected before the preview reads preview_printer, since the selection works on
// that same printer state. source and report live on this stack frame, which is enough because
// preview_report() returns after the preview is closed.
void TavixBrowserLogic::view_report(TavixBrowserRequests& requests) {
    const int remembered = current_;
    select_report_printer();
    AuditReportSource source(s_.db, list_, ages_);
    reports::Report report(audit_report_layout(s_.company, ages_.today(), state_), source);
    requests.preview_report(report, browser_text::report_caption,
                            s_.printer_state ? s_.printer_state->preview_printer : QString());
    // Reloads the details of the remembered row. On an empty list remembered is -1, and the
    // resulting set_current(0) is ignored as out of range.
    set_current(remembered >= 0 ? remembered : 0);
}

// Follows the same steps as view_report() but reads output_printer. The result is held in ok so
// that the highlight is restored after a failed print too.
bool TavixBrowserLogic::print_report() {
    const int remembered = current_;
    select_report_printer();
    AuditReportSource source(s_.db, list_, ages_);
    reports::Report report(audit_report_layout(s_.company, ages_.today(), state_), source);
    const bool ok = reports::print_report(
        report, s_.printer_state ? s_.printer_state->output_printer : QString());
    set_current(remembered >= 0 ? remembered : 0);
    return ok;
}

} // namespace scrutor

#include "tavix/form_logic.h"

#include "coordination/registry.h"
#include "runtime/smart_proper.h"
#include "runtime/text.h"
#include "tavix/completeness.h"
#include "tavix/control_names.h"
#include "tavix/file_names.h"
#include "tavix/numbering.h"
#include "tavix/postal_lookup.h"
#include "tavix/seals.h"

#include <QVariantMap>
#include <algorithm>
#include <map>
#include <utility>

namespace tavix {

// These constants have external linkage only because the header, included above, declares them
// extern; a namespace-level const without such a declaration would be private to this source file.
const QString message_pcs_proof = QStringLiteral(
    "By filling in a second address you are stating that you are currently in the armed forces "
    "on active duty with a PCS order. You will be required to provide proof of that order "
    "showing the base, city and state, effective date and if availabe the order number.");
const QString message_dob_invalid =
    QStringLiteral("The date of birth is invalid, please check the date entered.");
const QString message_recert_date_invalid =
    QStringLiteral("The recertification date is invalid, please check the date entered.");
const QString question_witness_warning =
    QStringLiteral("Someone has helped fill out this form which requires two witness signatures. "
                   "Without those signatures the firearm(s) cannot be disposed to you.") +
    runtime::m_crlf + runtime::m_crlf +
    QStringLiteral("Would you like to return to the form to get those signatures now?");
const QString question_certify =
    QStringLiteral("If you continue, the answers you have provided will be permanently available "
                   "to the ATF even if you do not receive a firearm.") +
    runtime::m_crlf + runtime::m_crlf +
    QStringLiteral("Any false answers can lead to criminal charges, fines and jail time.") +
    runtime::m_crlf + runtime::m_crlf +
    QStringLiteral("Are you sure you want to certify this 4473 as true and accurate?");
const QString question_uncertify =
    QStringLiteral("Are you sure you want to remove your certification of this 4473?");
const QString question_recertify =
    QStringLiteral("Are you sure you want to recertify this 4473 as true and accurate?");
const QString question_unrecertify =
    QStringLiteral("Are you sure you want to remove your recertification of this 4473?");

namespace {

const store::Table& forms() {
    return store::table(u"tavix_forms");
}

QStringList fields(std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* n : names) {
        out << QString::fromLatin1(n);
    }
    return out;
}

// Boxes of which at most one may be checked, by name without the leading "e".
const std::vector<QStringList>& exclusive_groups() {
    static const std::vector<QStringList> groups = [] {
        std::vector<QStringList> g = {fields({"10_resy", "10_resn", "10_resu"}),
                                      fields({"14_male", "14_fema", "14_nonb"}),
                                      fields({"18a_hl", "18a_nhl"}),
                                      fields({"20_ar", "20_usc", "20_i94"}),
                                      fields({"21a_y", "21a_n", "21a_nrr"}),
                                      fields({"b_rw_y", "b_rw_n"})};
        for (const char* q : {"21b", "21c", "21d", "21e", "21f", "21g", "21h", "21i", "21j", "21k",
                              "21l", "21n", "21m2"}) {
            const QString base = QString::fromLatin1(q);
            g.push_back({base + QStringLiteral("_y"), base + QStringLiteral("_n")});
        }
        return g;
    }();
    return groups;
}

const QStringList& single_names() {
    static const QStringList names = fields({"9_last", "9_frst", "9_mid"});
    return names;
}

} // namespace

QString field_of_control(const QString& control_name) {
    for (const ControlKind& kind : control_kinds) {
        if (kind.answer && control_name.size() > kind.prefix.size() &&
            control_name.startsWith(kind.prefix)) {
            return QStringLiteral("e") + control_name.mid(kind.prefix.size());
        }
    }
    return {};
}

bool discards_keys_on_entry(const QString& control_name) {
    return control_name == u"txt_15_dob" || control_name == u"txt_d_date";
}

// Digits are gathered first because an untouched mask still holds its separators: "  /  /    " has
// no digit and returns the default, a valid result with a null date. "02/30/1990" fails the
// calendar test, while "02031990" has eight digits and nothing else and is read as 3 February
// 1990.
TypedDate typed_date(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit()) {
            digits += c;
        }
    }
    if (digits.isEmpty()) {
        return {};
    }
    const QStringList parts = text.split(u'/');
    if (parts.size() == 3) {
        // Every position filled: a box's mask leaves out what was not typed, so "02/3/1990"
        // is a day typed only in part.
        bool ok_m = false, ok_d = false, ok_y = false;
        const int m = parts[0].toInt(&ok_m);
        const int d = parts[1].toInt(&ok_d);
        const int y = parts[2].toInt(&ok_y);
        if (ok_m && ok_d && ok_y && parts[0].size() == 2 && parts[1].size() == 2 &&
            parts[2].size() == 4 && QDate::isValid(y, m, d)) {
            return {true, QDate(y, m, d)};
        }
        return {false, {}};
    }
    // Typed without separators: MMDDYYYY.
    if (digits.size() == 8 && digits == text.trimmed()) {
        // Checking the length and comparing with the trimmed text keep out shorter runs of digits
        // and texts with other characters between them, such as "02-03-1990".
        const QDate d = QDate::fromString(digits, QStringLiteral("MMddyyyy"));
        if (d.isValid()) {
            return {true, d};
        }
    }
    return {false, {}};
}

FormLogic::FormLogic(store::Database& db, FormRequests& requests, StationState& state,
                     QString data_dir)
    : db_(db), requests_(requests), state_(state), data_dir_(std::move(data_dir)) {}

// The timer is switched, not counted: after nested calls the last one decides. A caller that turns
// it off must therefore reach a path that turns it on again.
void FormLogic::timer(bool on) {
    if (hooks_.timer) {
        hooks_.timer(on);
    }
}

QString FormLogic::image_name(bool force_temp) const {
    return tavix_filename(state_, force_temp);
}

void FormLogic::init_memvars() {
    // Witness images taken before a number existed are kept under a name of the FFL station,
    // which the next event of that station would find. When an event ends without a number
    // (cancelled), the ones it took belong to nobody any more.
    const auto taken = std::exchange(state_.temp_images, {});
    for (const auto& [name, kind] : taken) {
        delete_image(name, kind);
    }
    state_.form = store::Record(forms());
    state_.mcity_search.clear();
    state_.mkeystroke_shutdown = false;
}

void FormLogic::load(const store::Record& form) {
    state_.form = form;
}

bool FormLogic::write(const QStringList& names) {
    for (const QString& f : names) {
        if (guard_ && f != saving_ && !side_rule_may_change(state_, f)) {
            // An edit opens some answers only: what the store did not open stays as certified,
            // whatever the side rule of an opened answer would make of it.
            state_.form.set(f, guard_->value(f));
            continue;
        }
        if (!pending_.contains(f)) {
            pending_ << f;
        }
    }
    return batching_ || flush();
}

bool FormLogic::flush() {
    if (pending_.isEmpty()) {
        return true;
    }
    QVariantMap changes;
    for (const QString& f : std::exchange(pending_, {})) {
        changes.insert(f, state_.form.value(f));
    }
    if (coordination::found_by_tavix_num(state_.control.text(u"status"))) {
        const qint64 number = state_.control.integer(u"tavix_num");
        if (number != 0) {
            return db_.update(forms(), changes, QStringLiteral("tavix_num = ?"), {number});
        }
    } else if (state_.event != 0) {
        return db_.update(forms(), changes, QStringLiteral("event = ?"), {state_.event});
    }
    return true;
}

void FormLogic::message(const QString& text) {
    // What the buyer typed is in the record before any box opens: a crash or a power cut while
    // it is open keeps the answer.
    flush();
    requests_.message(text);
}

// Sets the flag in the database and in the local control record, so that both agree before the
// next poll. Without an event there is no row to address and only the local record is changed.
void FormLogic::set_control_flag(const QString& flag) {
    const qint64 event = state_.control.integer(u"event");
    if (event != 0) {
        coordination::Control(db_).set_flag(event, flag);
    }
    state_.control.set(flag, true);
}

// The store is told, by a flag such as "ec_del", only when a file was really removed; calling this
// for an image that was never taken changes nothing.
void FormLogic::delete_image(const QString& name, const QString& kind) {
    if (delete_signature_image(data_dir_, name, kind)) {
        set_control_flag(kind + QStringLiteral("_del"));
    }
}

void FormLogic::save_field(const QString& control_name) {
    timer(false);
    const QString field = field_of_control(control_name);
    const store::Field* f = forms().field(field);
    if (f == nullptr) {
        timer(true);
        return;
    }
    // The certify box shuts once ticked: the rules are asked about the box before the click.
    const bool own_lock = field == u"eb_cert";
    if (own_lock) {
        state_.form.set(field, !state_.form.logical(field));
    }
    const bool open = allowed(control_name);
    if (own_lock) {
        state_.form.set(field, !state_.form.logical(field));
    }
    if (!open) {
        // A control the rules keep shut never changes the form (a certified answer above all).
        restore_field(field);
        refresh();
        timer(true);
        return;
    }
    save_allowed(control_name);
}

void FormLogic::save_allowed(const QString& control_name) {
    const QString field = field_of_control(control_name);
    const store::Field* f = forms().field(field);
    const QString name = field.mid(1);
    if (f->type == store::FieldType::text) {
        // Pasted text can carry what a terminal or printer would act on; none of it is stored.
        const QString value = runtime::without_control_characters(state_.form.text(field));
        state_.form.set(field, name.contains(u"zip") ? value.trimmed().toUpper()
                                                     : runtime::smart_proper(value));
    }
    own_rule(name);
    // The answer and the fields its rule changes go to the record in one statement; a box the
    // rule opens finds the answer written already.
    batching_ = true;
    saving_ = field;
    if (runtime::text_equals(state_.form_state, u"EDITCUST") ||
        runtime::text_equals(state_.form_state, u"NICSCUST")) {
        guard_ = state_.form;
    }
    write({field});
    apply_side_rule(name);
    batching_ = false;
    guard_.reset();
    saving_.clear();
    if (name == u"b_cert" && state_.form.logical(u"eb_cert") &&
        runtime::text_equals(state_.form_state, u"EDITCUST")) {
        // A renewed certification is stored with its seal or not at all.
        seal_form(db_, data_dir_, state_, coordination::seal_renew, [&] {
            return write(fields({"eb_cert", "eb_date"}));
        });
    } else {
        flush();
    }
    // Only the buyer's confirmed box certifies: any other answer saved while the record says
    // certified (a certification cut short) must not finish it under answers never confirmed.
    if (name == u"b_cert" && state_.form.logical(u"eb_cert") &&
        runtime::text_equals(state_.form_state, u"CUST")) {
        certify(false);
    }
    if (name == u"d_cert" && state_.form.logical(u"ed_cert") &&
        runtime::text_equals(state_.form_state, u"NICSCUST")) {
        recertify(false);
    }
    refresh();
    timer(true);
}

// A recertification the store has had is sealed at its hand-over; a form that says recertified
// without such a seal was cut short before the hand-over (training forms have no seals: theirs
// always count as cut short).
bool FormLogic::recertification_handed_over() {
    const qint64 number = state_.form.integer(u"tavix_num");
    return number > 0 &&
           db_.count(store::table(u"tavix_seals"), QStringLiteral("tavix_num = ? AND kind = ?"),
                     {number, coordination::seal_recertify}) > 0;
}

bool FormLogic::resume_cut_short() {
    timer(false);
    bool resumed = false;
    if (runtime::text_equals(state_.form_state, u"CUST") && state_.form.logical(u"eb_cert")) {
        certify(true);
        resumed = runtime::text_equals(state_.form_state, u"FFL2");
    } else if (runtime::text_equals(state_.form_state, u"NICSCUST") &&
               state_.form.logical(u"ed_cert") && !recertification_handed_over()) {
        recertify(true);
        resumed = true;
    }
    if (resumed) {
        refresh();
    }
    timer(true);
    return resumed;
}

// The refused text never reached the working copy, so nothing is written or restored here; the
// refresh alone brings back the earlier date.
void FormLogic::date_refused(const QString& control_name) {
    timer(false);
    requests_.message(control_name == u"txt_d_date" ? message_recert_date_invalid
                                                    : message_dob_invalid);
    refresh();
    timer(true);
}

// Acts only when the box is checked, so a group may end up with no answer at all. Checking
// e10_resn clears and writes e10_resy and e10_resu; e10_resn itself is left to save_field.
void FormLogic::exclusive(const QString& field, const QStringList& group) {
    if (!state_.form.logical(field)) {
        return;
    }
    QStringList cleared;
    for (const QString& other : group) {
        const QString f = QStringLiteral("e") + other;
        if (f != field) {
            state_.form.set(f, false);
            cleared << f;
        }
    }
    write(cleared);
}

const QStringList& side_rule_answers() {
    static const QStringList names = [] {
        QStringList out;
        for (const QStringList& group : exclusive_groups()) {
            out << group;
        }
        out << single_names();
        out << fields({"8_4biz",  "8_zip",   "10_zip1", "10_zip2", "10_add2", "8_stat",
                       "10_sta1", "10_sta2", "11_usa",  "11_fore", "11_stat", "15_dob",
                       "16_ssn",  "19_usa",  "19_othr", "20_ar",   "20_usc",  "20_i94",
                       "21m1_y",  "21m1_n",  "b_rw_y",  "b_rw_n",  "b_cert",  "d_cert"});
        out.removeDuplicates();
        return out;
    }();
    return names;
}

void FormLogic::apply_side_rule(const QString& name) {
    const QString field = QStringLiteral("e") + name;
    const bool checked =
        forms().field(field)->type == store::FieldType::logical && state_.form.logical(field);
    store::Record& w = state_.form;

    for (const QStringList& group : exclusive_groups()) {
        if (group.contains(name)) {
            exclusive(field, group);
        }
    }

    if (name == u"8_4biz" && !checked) {
        const QStringList entity = fields({"e8_name", "e8_add", "e8_zip", "e8_city", "e8_stat"});
        for (const QString& f : entity) {
            w.set(f, QString());
        }
        write(entity);
    } else if (name == u"8_zip") {
        postal_lookup(field, QStringLiteral("e8_city"), QStringLiteral("e8_stat"), {});
    } else if (name == u"10_zip1") {
        postal_lookup(field, QStringLiteral("e10_cit1"), QStringLiteral("e10_sta1"),
                      QStringLiteral("e10_cou1"));
    } else if (name == u"10_zip2") {
        postal_lookup(field, QStringLiteral("e10_cit2"), QStringLiteral("e10_sta2"),
                      QStringLiteral("e10_cou2"));
    } else if (name == u"10_add2") {
        if (!w.text(field).isEmpty() && !state_.pcs_proof_warning) {
            message(message_pcs_proof);
            state_.pcs_proof_warning = true;
        }
    } else if (name == u"11_usa" && checked) {
        w.set(u"e11_fore", false);
        w.set(u"e11_ctry", QString());
        write(fields({"e11_fore", "e11_ctry"}));
    } else if (name == u"11_fore" && checked) {
        w.set(u"e11_usa", false);
        w.set(u"e11_stat", QString());
        w.set(u"e11_city", QString());
        write(fields({"e11_usa", "e11_stat", "e11_city"}));
    } else if (name == u"11_stat") {
        rebuild_city_list();
    } else if (name == u"15_dob") {
        const QDate dob = w.date(field);
        if (dob.isValid() && runtime::age_in_years(dob, today()) <= 0) {
            message(message_dob_invalid);
        }
    } else if (name == u"19_usa") {
        if (checked) {
            w.set(u"e21m1_y", false);
            w.set(u"e21m1_n", true);
            w.set(u"e21m2_y", false);
            w.set(u"e21m2_n", false);
            write(fields({"e21m1_y", "e21m1_n", "e21m2_y", "e21m2_n"}));
        } else {
            w.set(u"e21m1_n", false);
            write(fields({"e21m1_n"}));
        }
        if (hooks_.refresh_page) {
            hooks_.refresh_page(QStringLiteral("page_b_7"));
        }
    } else if (name == u"19_othr" && !checked) {
        w.set(u"e19_ocl", QString());
        write(fields({"e19_ocl"}));
    } else if (name == u"20_ar" || name == u"20_usc" || name == u"20_i94") {
        if (!w.logical(u"e20_ar") && !w.logical(u"e20_usc") && !w.logical(u"e20_i94")) {
            w.set(u"e20_num", QString());
            write(fields({"e20_num"}));
        }
    } else if (name == u"21m1_y" && checked) {
        w.set(u"e21m1_n", false);
        write(fields({"e21m1_n"}));
    } else if (name == u"21m1_n" && checked) {
        w.set(u"e21m1_y", false);
        w.set(u"e21m2_y", false);
        w.set(u"e21m2_n", false);
        write(fields({"e21m1_y", "e21m2_y", "e21m2_n"}));
    } else if (name == u"b_rw_y" || name == u"b_rw_n") {
        if (!w.logical(u"eb_rw_y")) {
            witness_answer_left_yes();
        }
    } else if (name == u"b_cert") {
        if (checked) {
            w.set(u"eb_date", today());
        } else {
            w.set(u"eb_date", QDate());
            delete_image(image_name(), kind_ec);
        }
        write(fields({"eb_cert", "eb_date"}));
    } else if (name == u"d_cert") {
        if (checked) {
            if (!w.date(u"ed_date").isValid()) {
                w.set(u"ed_date", today());
            }
        } else {
            w.set(u"ed_date", QDate());
            delete_image(image_name(), kind_er);
        }
        write(fields({"ed_cert", "ed_date"}));
    }
}

void FormLogic::own_rule(const QString& name) {
    const QString field = QStringLiteral("e") + name;
    store::Record& w = state_.form;
    if (single_names().contains(name)) {
        const QString value = w.text(field);
        if (value.size() == 1) {
            w.set(field, value + QStringLiteral(" \"IO\""));
        } else if (name == u"9_mid" && value.isEmpty()) {
            w.set(field, QStringLiteral("NMN"));
        }
    } else if (name == u"8_stat" || name == u"10_sta1" || name == u"10_sta2") {
        if (w.text(field).size() == 2) {
            w.set(field, w.text(field).toUpper());
        }
    } else if (name == u"16_ssn") {
        QString digits = w.text(field).trimmed();
        digits.remove(u'-');
        w.set(field, digits.size() == 9
                         ? digits.left(3) + u'-' + digits.mid(3, 2) + u'-' + digits.mid(5)
                         : digits);
    }
}

// Witness images belong to a Yes to the helped question: once the answer is No or none, the
// images taken for it are removed and the store is told which.
void FormLogic::witness_answer_left_yes() {
    const QString name = image_name();
    for (const QString& kind : {kind_e1, kind_e2}) {
        delete_image(name, kind);
    }
    // The entries go along with the files, so init_memvars does not later delete an image of the
    // same name on behalf of this event.
    std::erase_if(state_.temp_images, [&name](const auto& image) { return image.first == name; });
}

void FormLogic::postal_lookup(const QString& code_field, const QString& city, const QString& state,
                              const QString& county) {
    const QString code = state_.form.text(code_field);
    if (code.isEmpty()) {
        return;
    }
    store::Record& w = state_.form;
    QStringList derived = {city, state};
    if (!county.isEmpty()) {
        derived << county;
    }
    const bool nothing_filled = std::all_of(derived.begin(), derived.end(), [&w](const QString& f) {
        return w.text(f).trimmed().isEmpty();
    });
    // The record still holds the code saved before: this answer's own write is pending until
    // the first box or the end of the save.
    const auto saved = state_.event != 0
                           ? coordination::read_form(db_, state_.control, state_.event)
                           : std::nullopt;
    if (!nothing_filled && saved && saved->text(code_field).trimmed().toUpper() == code) {
        // The same code as saved: what the buyer corrected by hand stays.
        return;
    }
    // The old code's place goes with it, in the same write as the new code: a crash while the
    // picker is open leaves the new code beside blanks, never beside another code's city.
    for (const QString& f : derived) {
        w.set(f, QString());
    }
    write(derived);
    flush();
    const PostalPlace place = place_of(select_zipcode(db_, code, requests_, requests_));
    w.set(city, place.city);
    w.set(state, place.state);
    if (!county.isEmpty()) {
        w.set(county, place.county);
    }
    write(derived);
}

// e11_stat holds the state's full name, while cities are looked up by abbreviation, so each
// abbreviation is expanded and compared without regard to case. A blank or unknown state leaves
// the list empty, not filled with the previous state's cities.
void FormLogic::rebuild_city_list() {
    cities_->clear();
    const QString wanted = state_.form.text(u"e11_stat").trimmed().toUpper();
    if (wanted.isEmpty()) {
        return;
    }
    for (const QString& abbr : states_usa(db_)) {
        if (state_abbr_to_full(abbr).trimmed().toUpper() == wanted) {
            *cities_ = cities_of_state(db_, abbr);
            return;
        }
    }
}

void FormLogic::take_signature(const QString& kind) {
    const QString name = image_name();
    requests_.capture_signature(signature_request(kind, name), data_dir_);
    // The file on disk, not an answer from the request, decides whether there is an image to
    // report to the store, with a flag such as "e1_add".
    if (signature_image_exists(data_dir_, name, kind)) {
        set_control_flag(kind + QStringLiteral("_add"));
        const std::pair<QString, QString> image{name, kind};
        // Only images under the temporary name, or a training form's name, are remembered, and
        // each pair once; they are the ones init_memvars must remove if the event ends without a
        // number.
        if (name == image_name(true) &&
            std::find(state_.temp_images.begin(), state_.temp_images.end(), image) ==
                state_.temp_images.end()) {
            state_.temp_images.push_back(image);
        }
    }
}

void FormLogic::take_or_keep_signature(const QString& kind, bool resumed) {
    // Resumed after a crash: a signature taken before it is the buyer's, not asked again.
    if (resumed && signature_image_exists(data_dir_, image_name(), kind)) {
        set_control_flag(kind + QStringLiteral("_add"));
        return;
    }
    take_signature(kind);
}

void FormLogic::certify(bool resumed) {
    // A certification cut short after its number was drawn keeps that number: one form, one
    // number.
    qint64 number = state_.form.integer(u"tavix_num");
    if (number == 0) {
        number = next4473(db_, state_.control);
        if (number == 0) {
            // No number could be drawn (already reported): the buyer may certify again.
            state_.form.set(u"eb_cert", false);
            state_.form.set(u"eb_date", QDate());
            write(fields({"eb_cert", "eb_date"}));
            return;
        }
        state_.form.set(u"tavix_num", number);
        write(fields({"tavix_num"}));
    }
    state_.form_number = number;

    if (requests_.topaz_installed()) {
        take_or_keep_signature(kind_ec, resumed);
        if (state_.form.logical(u"eb_rw_y")) {
            const QString temp = image_name(true);
            const QString numbered = image_name();
            if (temp != numbered) {
                for (const QString& kind : {kind_e1, kind_e2}) {
                    move_signature_image(data_dir_, temp, numbered, kind);
                }
            }
        }
    }

    // The witness images are the numbered form's now (or the training form's, by its name).
    state_.temp_images.clear();
    const qint64 event = state_.control.integer(u"event");
    // The hand-over and its seal are one transaction: a station stopped before it commits
    // leaves the form with the buyer, unsealed and not handed over, and finishes it when it
    // starts again, under the number already drawn; never a handed-over form without its seal.
    const bool handed_over = seal_form(db_, data_dir_, state_, coordination::seal_certify, [&] {
        coordination::Control control(db_);
        return db_.update(store::table(u"tavix_guns"), {{QStringLiteral("tavix_num"), number}},
                          QStringLiteral("event = ?"), {event}) &&
               coordination::Registry(db_).set_status(state_.machine,
                                                      coordination::status_ffl_review) &&
               control.set_tavix_num(event, number) &&
               control.set_status(event, coordination::control_ffl2);
    });
    if (!handed_over) {
        return;
    }
    for (store::Record& line : state_.guns) {
        if (line.integer(u"event") == event) {
            line.set(u"tavix_num", number);
        }
    }
    state_.control.set(u"tavix_num", number);
    state_.control.set(u"status", coordination::control_ffl2);
    state_.form_previous = coordination::control_cust;
    state_.form_state = coordination::control_ffl2;
}

void FormLogic::recertify(bool resumed) {
    if (requests_.topaz_installed()) {
        take_or_keep_signature(kind_er, resumed);
    }
    const qint64 event = state_.control.integer(u"event");
    const bool handed_over = seal_form(db_, data_dir_, state_, coordination::seal_recertify, [&] {
        return coordination::Registry(db_).set_status(state_.machine,
                                                      coordination::status_ffl_review) &&
               coordination::Control(db_).set_status(event, coordination::control_nicsffl);
    });
    if (!handed_over) {
        return;
    }
    state_.control.set(u"status", coordination::control_nicsffl);
    state_.form_previous = coordination::control_nicscust;
    state_.form_state = coordination::control_nicsffl;
}

bool FormLogic::allowed(const QString& control) {
    // The flags are copied because the Enabling returned by decide_controls is a temporary that is
    // gone after this statement. A control must be both enabled and visible to count as usable.
    const ControlFlags flags = decide_controls().at(control);
    return flags.enabled && flags.visible;
}

// Without an event, or when no record is found, the field goes back to the value of a blank
// record.
void FormLogic::restore_field(const QString& field) {
    const auto record = state_.event != 0
                            ? coordination::read_form(db_, state_.control, state_.event)
                            : std::optional<store::Record>();
    state_.form.set(field, record ? record->value(field) : store::Record(forms()).value(field));
}

Enabling FormLogic::set_controls() {
    Enabling result = decide_controls();
    if (hooks_.apply) {
        hooks_.apply(result);
    }
    return result;
}

Enabling FormLogic::decide_controls() {
    EnablingInputs inputs;
    inputs.pad_installed = requests_.topaz_installed();
    inputs.today = today();
    const QString name = image_name();
    // The name is captured by value and settled once, so all kinds are looked up under the same
    // image name during one decision.
    inputs.existing_image = [this, name](const QString& kind) -> std::optional<QString> {
        if (!signature_image_exists(data_dir_, name, kind)) {
            return std::nullopt;
        }
        return signature_image_path(data_dir_, name, kind);
    };
    // The qualifier is needed: inside the class, the unqualified name finds the member
    // set_controls, which takes no arguments and would hide the free function.
    return tavix::set_controls(state_, inputs);
}

bool FormLogic::ok_to_certify() {
    return tavix::ok_to_certify(state_, today());
}

// The enabling is applied before the redraw, so the screen is drawn with the rules that match the
// new answers.
void FormLogic::refresh() {
    set_controls();
    if (hooks_.refresh_screen) {
        hooks_.refresh_screen();
    }
}

bool FormLogic::change_cert_box(bool checked) {
    timer(false);
    // The rules are asked about the box as it was before the click.
    state_.form.set(u"eb_cert", !checked);
    if (!allowed(QStringLiteral("chk_b_cert"))) {
        return settle_box(QStringLiteral("chk_b_cert"), checked, false);
    }
    bool go_on = true;
    if (checked && state_.form.logical(u"eb_rw_y") && requests_.topaz_installed()) {
        const QString name = image_name();
        const bool both = signature_image_exists(data_dir_, name, kind_e1) &&
                          signature_image_exists(data_dir_, name, kind_e2);
        if (!both) {
            requests_.discard_keystrokes();
            go_on = !requests_.question(question_witness_warning);
        }
    }
    if (go_on) {
        requests_.discard_keystrokes();
        go_on = requests_.question(checked ? question_certify : question_uncertify);
    }
    return settle_box(QStringLiteral("chk_b_cert"), checked, go_on);
}

bool FormLogic::change_recert_box(bool checked) {
    timer(false);
    if (!allowed(QStringLiteral("chk_d_cert"))) {
        return settle_box(QStringLiteral("chk_d_cert"), checked, false);
    }
    requests_.discard_keystrokes();
    const bool go_on = requests_.question(checked ? question_recertify : question_unrecertify);
    return settle_box(QStringLiteral("chk_d_cert"), checked, go_on);
}

bool FormLogic::settle_box(const QString& control, bool checked, bool go_on) {
    state_.form.set(field_of_control(control), go_on ? checked : !checked);
    if (!go_on) {
        refresh();
        timer(true);
        return false;
    }
    save_allowed(control);
    return true;
}

// The date is written directly, without save_field, so it cannot set off a recertification. The
// button's own flags decide whether it may be used.
void FormLogic::fill_in_today() {
    if (!allowed(QStringLiteral("cmd_d_today"))) {
        refresh();
        return;
    }
    state_.form.set(u"ed_date", today());
    write(fields({"ed_date"}));
    refresh();
}

void FormLogic::clear_recert_date() {
    if (!allowed(QStringLiteral("cmd_d_clear"))) {
        refresh();
        return;
    }
    state_.form.set(u"ed_date", QDate());
    write(fields({"ed_date"}));
    refresh();
}

void FormLogic::signature_button(const QString& kind) {
    timer(false);
    static const std::map<QString, QString> buttons = {
        {kind_ec, QStringLiteral("cmd_cust_signature")},
        {kind_er, QStringLiteral("cmd_recertify_signature")},
        {kind_e1, QStringLiteral("cmd_witness1_signature")},
        {kind_e2, QStringLiteral("cmd_witness2_signature")}};
    const auto button = buttons.find(kind);
    // A kind without a button takes no signature but still reaches the refresh and the timer
    // below.
    if (button != buttons.end() && allowed(button->second)) {
        take_signature(kind);
        // In these states the form has already been handed over, so a signature added now is
        // followed by a seal of its own kind. In the other states no seal is made here.
        if (runtime::text_equals(state_.form_state, u"FFL2") ||
            runtime::text_equals(state_.form_state, u"NICSFFL")) {
            seal_form(db_, data_dir_, state_, coordination::seal_signature);
        }
    }
    refresh();
    timer(true);
}

} // namespace tavix

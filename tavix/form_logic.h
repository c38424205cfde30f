#pragma once
// The buyer's answers: the working copy, saving each committed answer with its side rules,
// the certification and recertification sequences and the signature buttons. No widgets: the
// main screen forwards its controls' commits here and applies the enabling this returns.

#include "store/database.h"
#include "tavix/enabling.h"
#include "tavix/form_logic_requests.h"
#include "tavix/station_state.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tavix {

// Texts shown by the saving of answers and the certification page.
extern const QString message_pcs_proof;
extern const QString message_dob_invalid;
extern const QString question_witness_warning;
extern const QString question_certify;
extern const QString question_uncertify;
extern const QString question_recertify;
extern const QString question_unrecertify;

extern const QString message_recert_date_invalid;

// The working-copy field a data-entry control edits: "txt_9_last" -> "e9_last".
QString field_of_control(const QString& control_name);

// The answers the side rules of a saved answer act on, by field name without the leading "e"
// ("8_4biz" for e8_4biz): every one must be an answer of the screens. Kept beside the rules.
const QStringList& side_rule_answers();

// A date as typed in a date box (month/day/year, with blanks or the mask's place holders where
// nothing was typed). No digit at all is an empty date; anything else that is not a date of the
// calendar (02/30/1990, or only part of a date) is not valid and is never saved.
// The boxes that drop the keys pressed before they are entered (the dates: a key pressed on
// the way must not become a digit of a date).
bool discards_keys_on_entry(const QString& control_name);

struct TypedDate {
    bool valid = true;
    QDate date; // null for an empty date
};
TypedDate typed_date(const QString& text);

class FormLogic {
public:
    struct Hooks {
        std::function<void(bool enabled)> timer; // the poll timer
        std::function<void()> refresh_screen;    // redraw after an answer
        std::function<void(const QString& page)> refresh_page;
        std::function<void(const Enabling&)> apply; // the enabling just decided
    };

    FormLogic(store::Database& db, FormRequests& requests, StationState& state, QString data_dir);

    Hooks& hooks() { return hooks_; }
    void set_clock(std::function<QDate()> today) { today_ = std::move(today); }
    // The station's list of birth cities (a_cities); the logic keeps its own when none is given.
    void set_city_list(QStringList* cities) { cities_ = cities ? cities : &own_cities_; }
    const QStringList& cities() const { return *cities_; }

    // Blanks the working copy and the globals it goes with. An event that ended without a form
    // number leaves no temporary witness images behind (see form_logic.cpp).
    void init_memvars();
    // Loads the working copy from the form record positioned by the poll.
    void load(const store::Record& form);

    // Saves the answer a control has just stored in the working copy.
    void save_field(const QString& control_name);
    // A certification (or recertification) the buyer confirmed that a crash cut short, found
    // on entering CUST (NICSCUST) with the record saying certified: finished now under the
    // number already drawn, the signature taken if none was, and handed over. True when one
    // was finished.
    bool resume_cut_short();
    // A date box was left with a text that is no date: the buyer is told, the box shows the
    // date saved before.
    void date_refused(const QString& control_name);

    // The enabling rules for the current state; also handed to hooks().apply.
    Enabling set_controls();
    // The same rules, decided without applying them.
    Enabling decide_controls();
    bool ok_to_certify();
    bool pad_installed() { return requests_.topaz_installed(); }

    // The certification box changed to `checked` (the buyer's click): warnings, confirmation,
    // then the save. False when the box returns to its former value.
    bool change_cert_box(bool checked);
    // The recertification box likewise.
    bool change_recert_box(bool checked);
    // "Fill In Today's Date" and "Clear" of the recertification page.
    void fill_in_today();
    void clear_recert_date();
    // The signature buttons: "Customer Signature" of the certification page (ec) and of the
    // recertification page (er), "Witness 1 Signature" (e1) and "Witness 2 Signature" (e2).
    void signature_button(const QString& kind);

    QString image_name(bool force_temp = false) const;

private:
    QDate today() const { return today_(); }
    void timer(bool on);
    // Writes fields of the working copy to the record; while an answer is saved, collected and
    // written together by flush().
    // False when the store refused the write.
    bool write(const QStringList& fields);
    bool flush();
    // A message box, after what is pending is written.
    void message(const QString& text);
    void save_allowed(const QString& control_name);
    // The rule that shapes the saved answer itself (initials, state codes, social security).
    void own_rule(const QString& name);
    void take_or_keep_signature(const QString& kind, bool resumed);
    bool recertification_handed_over();
    void apply_side_rule(const QString& name);
    void exclusive(const QString& field, const QStringList& group);
    void rebuild_city_list();
    void postal_lookup(const QString& code_field, const QString& city, const QString& state,
                       const QString& county);
    void witness_answer_left_yes();
    void delete_image(const QString& name, const QString& kind);
    void take_signature(const QString& kind);
    void set_control_flag(const QString& flag);
    // The box's value after its questions: saved when the buyer went on, else put back.
    bool settle_box(const QString& control, bool checked, bool go_on);
    void certify(bool resumed);
    void recertify(bool resumed);
    void refresh();
    // Whether the rules let the buyer use the control now; nothing else opens an answer.
    bool allowed(const QString& control);
    // Puts the working copy's field back to what the form record holds.
    void restore_field(const QString& field);

    store::Database& db_;
    FormRequests& requests_;
    StationState& state_;
    QString data_dir_;
    Hooks hooks_;
    std::function<QDate()> today_ = [] { return QDate::currentDate(); };
    QStringList own_cities_;
    bool batching_ = false;
    QStringList pending_;
    QString saving_; // the field being saved
    // In an edit or a recertification: the working copy before the side rule of the answer.
    std::optional<store::Record> guard_;
    QStringList* cities_ = &own_cities_;
};

} // namespace tavix

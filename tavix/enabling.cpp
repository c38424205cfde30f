#include "tavix/enabling.h"

#include "tavix/completeness.h"

#include "runtime/text.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace tavix {
namespace {

class Decider {
public:
    Decider(StationState& state, const EnablingInputs& inputs)
        : s_(state), in_(inputs), st_(state.form_state.trimmed().toUpper()) {}

    // Good for one run per object, since the result is moved out at the end.
    Enabling run() {
        pages();
        navigation();
        page_a();
        page_9_10();
        page_11_20();
        pages_21();
        page_cert();
        page_recertify();
        return std::move(out_);
    }

private:
    bool is(std::initializer_list<const char*> states) const {
        for (const char* name : states) {
            if (state_is(QString::fromLatin1(name))) {
                return true;
            }
        }
        return false;
    }
    bool state_is(QStringView name) const { return runtime::text_equals(st_, name); }
    // The three states in which the buyer's pages are open, the same three that ok_to_certify
    // accepts. An open page is not yet an editable one: in NICSCUST the buyer can page through,
    // but under() gives false for every item.
    bool data_entry() const { return is({"CUST", "NICSCUST", "EDITCUST"}); }
    bool flag(const char* name) const {
        return s_.control.logical(QStringLiteral("edit_") + QLatin1String(name));
    }
    bool under(const char* edit) const { return editable_under(s_, QString::fromLatin1(edit)); }
    bool answer(const char* field) const { return s_.form.logical(QString::fromLatin1(field)); }

    // A name first mentioned here gets the default visible = true, so enabling or disabling a
    // control also makes it shown unless show() says otherwise. A control never mentioned reads as
    // hidden through at().
    void enable(const QString& name, bool enabled) { out_.controls[name].enabled = enabled; }
    void enable(std::initializer_list<const char*> names, bool enabled) {
        for (const char* n : names) {
            enable(QString::fromLatin1(n), enabled);
        }
    }
    // Changes the visible flag alone, as enable() changes the enabled flag alone, so the two may
    // be called in either order for one control.
    void show(const QString& name, bool visible) { out_.controls[name].visible = visible; }
    void show(std::initializer_list<const char*> names, bool visible) {
        for (const char* n : names) {
            show(QString::fromLatin1(n), visible);
        }
    }
    // A navigation button is a shape with a label: both follow one entry.
    void nav(const char* page, const char* button, bool visible) {
        const QString name = QLatin1String(page) + u'.' + QLatin1String(button);
        out_.controls[name] = {visible, visible};
    }
    // A picture shows the file of its kind whenever it exists, whatever its button does.
    void picture(const char* img, const QString& kind) {
        const std::optional<QString> path =
            in_.existing_image ? in_.existing_image(kind) : std::nullopt;
        const QString name = QString::fromLatin1(img);
        out_.controls[name] = {path.has_value(), path.has_value()};
        if (path) {
            out_.pictures[name] = *path;
        }
    }

    // Each state opens its own set of pages: FFL1 opens page_a alone and FFL2 page_cert alone,
    // while CUST opens page_a, the page_b pages and page_cert.
    void pages() {
        enable("page_start", state_is(u"READY"));
        enable("page_a", is({"FFL1", "CUST", "NICSCUST", "EDITCUST"}));
        enable({"page_b_1", "page_b_2", "page_b_3", "page_b_4", "page_b_5", "page_b_6", "page_b_7"},
               data_entry());
        enable("page_cert", is({"CUST", "FFL2", "NICSCUST", "EDITCUST"}));
        enable("page_recertify", is({"NICSCUST", "NICSFFL", "EDITCUST"}));
    }

    void navigation() {
        // Cancelling (or finishing the edits) belongs to the buyer's own states only: the button
        // goes in the same step that leaves them, certification included.
        out_.controls[QStringLiteral("cmd_exit")] = {data_entry(), data_entry()};
        // The start page has no NEXT and page A no BACK: they have no rule either.
        nav("page_a", "cmd_next", data_entry());
        for (const char* page :
             {"page_b_1", "page_b_2", "page_b_3", "page_b_4", "page_b_5", "page_b_6", "page_b_7"}) {
            nav(page, "cmd_back", data_entry());
            nav(page, "cmd_next", data_entry());
        }
        nav("page_cert", "cmd_back", data_entry());
    }

    // These items stay visible but are closed to the buyer in every state.
    void page_a() { enable({"txt_6_qty", "chk_7_redm", "txt_7_list", "chk_8_ppt"}, false); }

    void page_9_10() {
        enable("chk_8_4biz", under("10b"));
        // Follows the business rules of the completeness check: the fields open on the same answer
        // that makes them required.
        enable({"txt_8_name", "txt_8_add", "txt_8_zip", "txt_8_city", "txt_8_stat"},
               under("10b") && answer("e8_4biz"));
        enable({"txt_9_last", "txt_9_frst", "txt_9_mid"}, under("9"));
        enable({"chk_10_resy", "chk_10_resn", "chk_10_resu", "txt_10_add1", "txt_10_zip1",
                "txt_10_cit1", "txt_10_sta1", "txt_10_cou1"},
               under("10"));
        // The second address has its own edit flag, so in EDITCUST it can be opened while the
        // first address stays locked, or the other way round.
        enable({"txt_10_add2", "txt_10_zip2", "txt_10_cit2", "txt_10_sta2", "txt_10_cou2"},
               under("10a"));
    }

    void page_11_20() {
        const bool usa = answer("e11_usa");
        const bool fore = answer("e11_fore");
        // Visibility follows the answer alone, while the enabling below also needs the edit right.
        // A locked form thus still shows the birthplace that was entered.
        show({"lbl_11_stat", "lbl_11_city", "cmb_11_stat", "txt_11_city", "grd_11_lcity"}, usa);
        show({"lbl_11_ctry", "cmb_11_ctry"}, fore);
        show("txt_19_ocl", answer("e19_othr"));

        enable({"chk_11_usa", "chk_11_fore"}, under("11"));
        enable({"lbl_11_ctry", "cmb_11_ctry"}, under("11") && fore);
        enable({"lbl_11_stat", "lbl_11_city", "cmb_11_stat", "txt_11_city"}, under("11") && usa);
        // The city list has one more lock than the fields around it: it stays closed while
        // city_list_held is set.
        enable("grd_11_lcity", under("11") && usa && !s_.city_list_held);
        enable({"txt_12_feet", "txt_12_inch"}, under("12"));
        enable("txt_13_wght", under("13"));
        enable({"chk_14_male", "chk_14_fema", "chk_14_nonb"}, under("14"));
        enable("txt_15_dob", under("15"));
        enable("txt_16_ssn", under("16"));
        enable("txt_17_upin", under("17"));
        enable({"chk_18a_hl", "chk_18a_nhl"}, under("18a"));
        enable({"chk_18b_aian", "chk_18b_asia", "chk_18b_boaa", "chk_18b_nhpi", "chk_18b_whit"},
               under("18b"));
        enable({"chk_19_usa", "chk_19_othr"}, under("19"));
        enable("txt_19_ocl", under("19") && answer("e19_othr"));
        enable({"chk_20_ar", "chk_20_usc", "chk_20_i94"}, under("20"));
        // The same three boxes that make the number required in the completeness check open it
        // here; keep the two conditions in step, or the buyer could be asked for a number in a
        // closed box.
        enable("txt_20_num",
               under("20") && (answer("e20_ar") || answer("e20_usc") || answer("e20_i94")));
    }

    void pages_21() {
        enable({"chk_21a_y", "chk_21a_n", "chk_21a_nrr"}, under("21a"));
        // A single flag, edit_21b, governs all these questions during edits; 21a has its own. Each
        // id yields two names, such as chk_21b_y and chk_21b_n.
        for (const char* q :
             {"21b", "21c", "21d", "21e", "21f", "21g", "21h", "21i", "21j", "21k", "21l", "21n"}) {
            const QString base = QStringLiteral("chk_") + QLatin1String(q);
            enable(base + QStringLiteral("_y"), under("21b"));
            enable(base + QStringLiteral("_n"), under("21b"));
        }
        // 21m1 closes once e19_usa is checked. 21m2 needs 21m1 open and stays open until 21m1 is
        // answered no: with no answer or a yes it is offered, though the completeness check
        // demands it after a yes.
        const bool m1 = under("21b") && !answer("e19_usa");
        enable({"lbl_21m1a", "chk_21m1_y", "chk_21m1_n"}, m1);
        const bool m2 = m1 && !answer("e21m1_n");
        enable("lbl_21m2a", m2);
        for (const char* box : {"chk_21m2_y", "chk_21m2_n"}) {
            // These boxes are hidden instead of greyed out, so the enabled flag can stay true.
            out_.controls[QString::fromLatin1(box)] = {true, m2};
        }
    }

    void page_cert() {
        const bool pad = in_.pad_installed;
        enable({"chk_b_rw_y", "chk_b_rw_n"}, under("brw"));

        bool cert = false;
        bool helped_first = false;
        if (state_is(u"CUST")) {
            const bool complete = ok_to_certify(s_, in_.today);
            const bool helped = answer("eb_rw_y") || answer("eb_rw_n");
            // Confirmed once: the box is not taken back in CUST (a certification cut short is
            // finished, not undone).
            cert = complete && helped && !answer("eb_cert");
            helped_first = complete && !helped;
        } else if (state_is(u"EDITCUST")) {
            cert = ok_to_certify(s_, in_.today) && flag("bct");
        }
        enable("chk_b_cert", cert);
        // Beside the certify box: why it cannot be checked yet, and once certified, that the
        // buyer is done.
        out_.controls[QStringLiteral("lbl_cert_note")] = {true, helped_first};
        out_.controls[QStringLiteral("lbl_cert_complete")] = {true, state_is(u"FFL2")};
        // The error line shows what the latest validation left, renewed just above where the
        // state validates: one pass decides line and box alike, and a second pass agrees.
        out_.controls[QStringLiteral("lbl_cert_error")] = {true, !s_.cert_error.isEmpty()};
        out_.cert_error_text = s_.cert_error;
        const bool go_to = !s_.cert_object.isEmpty();
        out_.controls[QStringLiteral("cmd_goto_error")] = {go_to, go_to};

        const bool customer = (state_is(u"FFL2") || (state_is(u"EDITCUST") && flag("bsg"))) && pad;
        out_.controls[QStringLiteral("cmd_cust_signature")] = {customer, customer};
        picture("img_cust_signature", QStringLiteral("ec"));

        const bool witness = answer("eb_rw_y") && under("brw") && pad;
        out_.controls[QStringLiteral("cmd_witness1_signature")] = {witness, witness};
        picture("img_witness1_signature", QStringLiteral("e1"));
        out_.controls[QStringLiteral("cmd_witness2_signature")] = {witness, witness};
        picture("img_witness2_signature", QStringLiteral("e2"));
    }

    void page_recertify() {
        const bool allowed = state_is(u"NICSCUST") || (state_is(u"EDITCUST") && flag("dct"));
        // Checking ed_cert locks the date it certifies, while the box itself stays open as long as
        // the date is valid. Unchecking it lets the next pass open the date again.
        enable({"txt_d_date", "cmd_d_clear", "cmd_d_today"}, allowed && !answer("ed_cert"));
        enable("chk_d_cert", allowed && s_.form.date(u"ed_date").isValid());
        const bool sign =
            (state_is(u"NICSFFL") || (state_is(u"EDITCUST") && flag("dsg"))) && in_.pad_installed;
        out_.controls[QStringLiteral("cmd_recertify_signature")] = {sign, sign};
        picture("img_recertify_signature", QStringLiteral("er"));
    }

    // Not const because ok_to_certify writes the error fields through it.
    StationState& s_;
    const EnablingInputs& in_;
    const QString st_;
    Enabling out_;
};

} // namespace

ControlFlags Enabling::at(const QString& name) const {
    const auto it = controls.find(name);
    // ControlFlags is visible by default, so the hidden result has to be spelled out. Looking up
    // with find also keeps the map unchanged.
    return it == controls.end() ? ControlFlags{false, false} : it->second;
}

bool editable_under(const StationState& state, const QString& flag) {
    const QString s = state.form_state.trimmed().toUpper();
    // Once the buyer confirmed the certification nothing in CUST changes an answer: the
    // certification is finished (after a crash too) under the answers confirmed.
    return (runtime::text_equals(s, u"CUST") && !state.form.logical(u"eb_cert")) ||
           (runtime::text_equals(s, u"EDITCUST") &&
            state.control.logical(QStringLiteral("edit_") + flag));
}

QString edit_flag_of_field(const QString& field) {
    static const std::vector<std::pair<QString, QString>> prefixes = {
        {QStringLiteral("e8_"), QStringLiteral("10b")},
        {QStringLiteral("e9_"), QStringLiteral("9")},
        {QStringLiteral("e10_add2"), QStringLiteral("10a")},
        {QStringLiteral("e10_zip2"), QStringLiteral("10a")},
        {QStringLiteral("e10_cit2"), QStringLiteral("10a")},
        {QStringLiteral("e10_sta2"), QStringLiteral("10a")},
        {QStringLiteral("e10_cou2"), QStringLiteral("10a")},
        {QStringLiteral("e10_"), QStringLiteral("10")},
        {QStringLiteral("e11_"), QStringLiteral("11")},
        {QStringLiteral("e12_"), QStringLiteral("12")},
        {QStringLiteral("e13_"), QStringLiteral("13")},
        {QStringLiteral("e14_"), QStringLiteral("14")},
        {QStringLiteral("e15_"), QStringLiteral("15")},
        {QStringLiteral("e16_"), QStringLiteral("16")},
        {QStringLiteral("e17_"), QStringLiteral("17")},
        {QStringLiteral("e18a_"), QStringLiteral("18a")},
        {QStringLiteral("e18b_"), QStringLiteral("18b")},
        {QStringLiteral("e19_"), QStringLiteral("19")},
        {QStringLiteral("e20_"), QStringLiteral("20")},
        {QStringLiteral("e21a_"), QStringLiteral("21a")},
        {QStringLiteral("e21"), QStringLiteral("21b")},
        {QStringLiteral("eb_rw_"), QStringLiteral("brw")},
        {QStringLiteral("eb_cert"), QStringLiteral("bct")},
        {QStringLiteral("eb_date"), QStringLiteral("bct")},
        {QStringLiteral("ed_"), QStringLiteral("dct")}};
    for (const auto& [prefix, flag] : prefixes) {
        if (field.startsWith(prefix)) {
            return flag;
        }
    }
    return {};
}

bool side_rule_may_change(const StationState& state, const QString& field) {
    const QString s = state.form_state.trimmed().toUpper();
    if (runtime::text_equals(s, u"NICSCUST")) {
        return field.startsWith(u"ed_");
    }
    const QString flag = edit_flag_of_field(field);
    return !flag.isEmpty() && editable_under(state, flag);
}

Enabling set_controls(StationState& state, const EnablingInputs& inputs) {
    return Decider(state, inputs).run();
}

} // namespace tavix

#include "scrutor/ad_format.h"

#include "runtime/text.h"
#include "scrutor/constants.h"

#include <array>
#include <string>
#include <vector>

namespace scrutor {
namespace {

// The one-letter item status without building a text ('\0' when blank, '?' when not one
// letter): the book asks for it several times per firearm while it loads.
char status_of(const AdRow& row) {
    QUtf8StringView v = row.utf8(T::status);
    while (!v.isEmpty() && v.front() == ' ') {
        v = v.sliced(1);
    }
    while (!v.isEmpty() && v.back() == ' ') {
        v.chop(1);
    }
    if (v.isEmpty()) {
        return '\0';
    }
    // Length is counted in bytes, so two letters or one non-ASCII letter both give '?'. No status
    // test matches '?', and status_to_text() then falls through to the open flag or "Unknown".
    return v.size() == 1 ? v.front() : '?';
}
bool police(const AdRow& row) {
    return status_of(row) == '1';
}

int form_status(const AdRow& row) {
    const int code = row.form_n(FN::estatus);
    return code >= 1 && code <= static_cast<int>(mnics_status_code.size()) ? code : 0;
}

// id_type_ffl is the highest code accepted. Callers therefore test 1 up to below it for a person's
// ID and equality for an FFL; other values become 0.
int id_type(int code) {
    return code >= 1 && code <= id_type_ffl ? code : 0;
}

// Between a first and a last name: the middle name in full or as an initial, or one blank.
QString middle_part(const QString& middle_in, const AdSettings& s) {
    // The result brings its own blanks, so callers join first and last name to it directly. "Lee"
    // gives " Lee " with g_ad_middle set and " L. " without it.
    const QString middle = middle_in.trimmed();
    if (middle.isEmpty()) {
        return QStringLiteral(" ");
    }
    if (s.gun.g_ad_middle) {
        return u' ' + middle + u' ';
    }
    return u' ' + middle.left(1) + QStringLiteral(". ");
}

// The outer trim drops the blank left by a missing middle name: "Smith", "John" and "" give
// "Smith, John".
QString last_first_middle(const QString& last, const QString& first, const QString& middle) {
    return (last.trimmed() + QStringLiteral(", ") + first.trimmed() + u' ' + middle.trimmed())
        .trimmed();
}

QString first_middle_last(const QString& first, const QString& middle, const QString& last) {
    QString out = first.trimmed() + u' ';
    if (!middle.trimmed().isEmpty()) {
        out += middle.trimmed() + u' ';
    }
    return out + last.trimmed();
}

bool transferred_via_form(const AdRow& row) {
    return row.n(N::tavix_num) != 0 && row.has_form();
}

// A linked form names the buyer only when one of its names is filled in; a form without them
// gives no name, and the firearm's own record names the buyer instead.
bool form_names_the_buyer(const AdRow& row) {
    return transferred_via_form(row) && !(row.form_text(FT::e9_last).trimmed().isEmpty() &&
                                          row.form_text(FT::e9_frst).trimmed().isEmpty() &&
                                          row.form_text(FT::e9_mid).trimmed().isEmpty());
}

// The business the linked form says the firearm was bought for; empty when none. It stands
// whoever names the buyer: a form without the buyer's names still tells for whom he bought.
QString form_business(const AdRow& row) {
    return transferred_via_form(row) && row.form_flag(FL::e8_4biz)
               ? row.form_text(FT::e8_name).trimmed()
               : QString();
}

// `name` and the business joined by `joint`; the business alone when there is no name.
QString with_business(const QString& name, const QString& business, const QString& joint) {
    if (business.isEmpty()) {
        return name;
    }
    return name.trimmed().isEmpty() ? business : name + joint + business;
}

} // namespace

bool in_house(const AdRow& row) {
    const char st = status_of(row);
    const int sub = row.n(N::substat);
    if (st == 'I' || st == 'L' || st == '3') {
        return true;
    }
    // Sub-status 2 is a police hold, which counts as in house whether or not the open flag is set.
    if (st == '1' && sub == 2) {
        return true;
    }
    // Sub-status 0 is a stolen report like 1: a stolen pawn is not in the store's hands.
    const bool stolen_or_picked_up = st == '1' && (sub < 2 || sub == 3);
    // Otherwise the open flag decides, except that '2' and a stolen or picked up firearm stay out:
    // status '1' with sub-status 3 is false even when open is set.
    return row.flag(L::open) && st != '2' && !stolen_or_picked_up;
}

bool in_house_firearm(const AdRow& row) {
    // Wider than in_house(): status '2' and form status 8 count here whatever the open flag says.
    return in_house(row) || status_of(row) == '2' || form_status(row) == 8;
}

Disposition disposition_case(const AdRow& row) {
    // The two police cases come before the in-house test, because a form status of 8 would
    // otherwise put a stolen or picked up firearm in house.
    if (police(row) && row.n(N::substat) < 2) {
        return Disposition::stolen;
    }
    if (police(row) && row.n(N::substat) == 3) {
        return Disposition::police_pickup;
    }
    if (in_house_firearm(row)) {
        return Disposition::in_house;
    }
    return Disposition::transferred;
}

QString say_log_4473_number(const AdRow& row) {
    // Zero stands for no number in both fields. With tavix_num 512 and gun4473 88 the result is
    // "E512"; with both zero it is empty.
    if (row.n(N::tavix_num) != 0) {
        return u'E' + QString::number(row.n(N::tavix_num));
    }
    if (row.n(N::gun4473) != 0) {
        return QString::number(row.n(N::gun4473));
    }
    return {};
}

QString say_log_ticket(const AdRow& row) {
    // This fixed ss value marks a manual entry, and the ticket number is then not shown. Otherwise
    // type "P" and pawn 1234 give "P1234".
    if (row.text(T::ss).trimmed() == u"GUN-MA-NUAL") {
        return QStringLiteral("Manual Entry");
    }
    return row.text(T::origtype).trimmed() + QString::number(row.n(N::pawn));
}

QString say_log_acquisition_from(const AdRow& row) {
    if (row.flag(L::vendoritem)) {
        return first_middle_last(row.text(T::gunafirst), row.text(T::gunamid),
                                 row.text(T::gunalast));
    }
    return last_first_middle(row.text(T::gunalast), row.text(T::gunafirst), row.text(T::gunamid));
}

QString say_log_disposed_to(const AdRow& row, const AdSettings& s) {
    switch (disposition_case(row)) {
    case Disposition::stolen: {
        const QString complaint = row.police_text(PT::complaint).trimmed();
        return QStringLiteral("ATF Incident # ") +
               (complaint.isEmpty() ? QStringLiteral("Missing") : complaint);
    }
    case Disposition::police_pickup: {
        const QString dept = row.police_text(PT::department).trimmed();
        if (dept.isEmpty()) {
            return QStringLiteral("Police Department Missing");
        }
        return dept + u' ' + row.police_text(PT::pofficer).trimmed();
    }
    case Disposition::in_house:
        return (s.gun.g_first.trimmed() + u' ' + s.gun.g_last.trimmed()).trimmed();
    case Disposition::transferred:
        break;
    }
    const QString business = form_business(row);
    const QString joint = QStringLiteral(" / ");
    if (form_names_the_buyer(row)) {
        return with_business(last_first_middle(row.form_text(FT::e9_last),
                                               row.form_text(FT::e9_frst),
                                               row.form_text(FT::e9_mid)),
                             business, joint);
    }
    if (!row.text(T::gunlast).trimmed().isEmpty()) {
        if (id_type(row.n(N::gunidtype)) == id_type_ffl) {
            return with_business(
                first_middle_last(row.text(T::gunfirst), row.text(T::gunmid), row.text(T::gunlast))
                    .trimmed(),
                business, joint);
        }
        return with_business(
            last_first_middle(row.text(T::gunlast), row.text(T::gunfirst), row.text(T::gunmid)),
            business, joint);
    }
    return business.isEmpty() ? QStringLiteral("Missing Disposition") : business;
}

namespace {

bool utf8_blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The trimmed texts of one composition, each with a spare of its own.
class Trimmed8 {
public:
    std::string_view operator()(QUtf8StringView v) {
        return trimmed_text_utf8(std::string_view(v.data(), static_cast<size_t>(v.size())),
                                 spares_[next_++ % 4]);
    }

private:
    std::string spares_[4];
    size_t next_ = 0;
};

void last_first_middle8(std::string_view last, std::string_view first, std::string_view middle,
                        std::string& out) {
    out.append(last).append(", ").append(first).append(" ").append(middle);
}

void first_middle_last8(std::string_view first, std::string_view middle, std::string_view last,
                        std::string& out) {
    out.append(first).append(" ");
    if (!middle.empty()) {
        out.append(middle).append(" ");
    }
    out.append(last);
}

} // namespace

// QString::trimmed() of a composed text whose parts were trimmed: only the blanks this code
// put between them can be at its ends.
void trim_composed(std::string& out) {
    size_t from = 0;
    while (from < out.size() && utf8_blank(out[from])) {
        ++from;
    }
    size_t to = out.size();
    while (to > from && utf8_blank(out[to - 1])) {
        --to;
    }
    out.assign(out, from, to - from);
}

std::string in_house_name_utf8(const AdSettings& s) {
    return (s.gun.g_first.trimmed() + u' ' + s.gun.g_last.trimmed()).trimmed().toStdString();
}

void say_log_disposed_to_utf8(const AdRow& row, std::string_view in_house_name, std::string& out) {
    out.clear();
    Trimmed8 t;
    switch (disposition_case(row)) {
    case Disposition::stolen: {
        const std::string_view complaint = t(row.police_utf8(PT::complaint));
        out.append("ATF Incident # ").append(complaint.empty() ? "Missing" : complaint);
        return;
    }
    case Disposition::police_pickup: {
        const std::string_view dept = t(row.police_utf8(PT::department));
        if (dept.empty()) {
            out.append("Police Department Missing");
        } else {
            out.append(dept).append(" ").append(t(row.police_utf8(PT::pofficer)));
        }
        return;
    }
    case Disposition::in_house:
        out.append(in_house_name);
        return;
    case Disposition::transferred:
        break;
    }
    // The business the form names, kept whoever names the buyer (as say_log_disposed_to does).
    const std::string business(transferred_via_form(row) && row.form_flag(FL::e8_4biz)
                                   ? t(row.form_utf8(FT::e8_name))
                                   : std::string_view());
    auto with_business = [&out, &business] {
        if (!business.empty()) {
            (out.empty() ? out : out.append(" / ")).append(business);
        }
    };
    if (transferred_via_form(row)) {
        const std::string_view last = t(row.form_utf8(FT::e9_last));
        const std::string_view first = t(row.form_utf8(FT::e9_frst));
        const std::string_view middle = t(row.form_utf8(FT::e9_mid));
        if (!last.empty() || !first.empty() || !middle.empty()) {
            last_first_middle8(last, first, middle, out);
            trim_composed(out);
            with_business();
            return;
        }
    }
    const std::string_view last = t(row.utf8(T::gunlast));
    if (!last.empty()) {
        const std::string_view first = t(row.utf8(T::gunfirst));
        const std::string_view middle = t(row.utf8(T::gunmid));
        if (id_type(row.n(N::gunidtype)) == id_type_ffl) {
            first_middle_last8(first, middle, last, out);
        } else {
            last_first_middle8(last, first, middle, out);
        }
        trim_composed(out);
        with_business();
        return;
    }
    out.append(business.empty() ? std::string_view("Missing Disposition") : business);
}

void say_log_acquisition_from_utf8(const AdRow& row, std::string& out) {
    out.clear();
    Trimmed8 t;
    const std::string_view first = t(row.utf8(T::gunafirst));
    const std::string_view middle = t(row.utf8(T::gunamid));
    const std::string_view last = t(row.utf8(T::gunalast));
    if (row.flag(L::vendoritem)) {
        first_middle_last8(first, middle, last, out); // kept untrimmed, as the text is
        return;
    }
    last_first_middle8(last, first, middle, out);
    trim_composed(out);
}

void say_log_status_utf8(const AdRow& row, std::string& out) {
    out.clear();
    const char st = status_of(row);
    const int sub = row.n(N::substat);
    auto with_number = [&out](const char* text, int n) {
        out.append(text).append(std::to_string(n));
    };
    if (st == 'I' && row.flag(L::consign)) {
        out.append("Consigned");
    } else if (st == 'I') {
        out.append("Inventory");
    } else if (st == 'G') {
        out.append("Manual Entry");
    } else if (st == 'S') {
        with_number("Sale ", row.n(N::sellpawn));
    } else if (st == 'L') {
        with_number("Layaway ", row.n(N::lay));
    } else if (st == '1' && sub < 2) {
        out.append("Stolen");
    } else if (st == '1' && sub == 2) {
        out.append("Police Hold");
    } else if (st == '1' && sub == 3) {
        out.append("Police Pickup");
    } else if (st == '2') {
        out.append("Damaged");
    } else if (row.flag(L::open)) {
        out.append("In Pawn");
    } else if (st == '\0') {
        out.append("Redeem");
    }
    if (const int code = form_status(row); code > 0) {
        // The status texts as UTF-8, made once.
        static const std::vector<std::string> texts = [] {
            std::vector<std::string> all;
            for (int c = 1; c <= static_cast<int>(mnics_status_code.size()); ++c) {
                all.push_back(nics_status_text(c).toStdString());
            }
            return all;
        }();
        out.append(" ").append(texts[static_cast<size_t>(code - 1)]);
    }
}

QString say_log_status(const AdRow& row) {
    const char st = status_of(row);
    const int sub = row.n(N::substat);
    QString text;
    if (st == 'I' && row.flag(L::consign)) {
        text = QStringLiteral("Consigned");
    } else if (st == 'I') {
        text = QStringLiteral("Inventory");
    } else if (st == 'G') {
        text = QStringLiteral("Manual Entry");
    } else if (st == 'S') {
        text = QStringLiteral("Sale ") + QString::number(row.n(N::sellpawn));
    } else if (st == 'L') {
        text = QStringLiteral("Layaway ") + QString::number(row.n(N::lay));
    } else if (st == '1' && sub < 2) {
        text = QStringLiteral("Stolen");
    } else if (st == '1' && sub == 2) {
        text = QStringLiteral("Police Hold");
    } else if (st == '1' && sub == 3) {
        text = QStringLiteral("Police Pickup");
    } else if (st == '2') {
        text = QStringLiteral("Damaged");
    } else if (row.flag(L::open)) {
        // Reached only when no status above matched, so the flag decides a blank status: open
        // gives "In Pawn", not open gives "Redeem".
        text = QStringLiteral("In Pawn");
    } else if (st == '\0') {
        text = QStringLiteral("Redeem");
    }
    if (const int code = form_status(row); code > 0) {
        text += u' ' + nics_status_text(code);
    }
    return text;
}

QString status_to_text(const AdRow& row) {
    if (!row.exists()) {
        return QStringLiteral("No Item Selected");
    }
    const char st = status_of(row);
    const int sub = row.n(N::substat);
    const bool manual = row.flag(L::noninvt);
    const bool consign = row.flag(L::consign);
    if (st == 'I') {
        // Both flags together must be tested before each alone, or the combined text could not be
        // reached. A bundle shows only when neither flag is set.
        if (manual && consign) {
            return QStringLiteral("Consigned (manual entry)");
        }
        if (consign) {
            return QStringLiteral("Consigned");
        }
        if (manual) {
            return QStringLiteral("Inventory (manual entry)");
        }
        if (row.n(N::bundle) != 0) {
            return QStringLiteral("Inventory (bundle)");
        }
        return QStringLiteral("Inventory");
    }
    if (st == 'G') {
        return QStringLiteral("Manual A & D Gun Entry");
    }
    if (st == 'S') {
        return manual ? QStringLiteral("Sold (manual entry)") : QStringLiteral("Sold");
    }
    if (st == 'L') {
        return manual ? QStringLiteral("Layaway (manual entry)") : QStringLiteral("Layaway");
    }
    // The same condition as "Stolen" in say_log_status(), with another word here; a change to the
    // sub-status ranges belongs in both, and in disposition_case().
    if (st == '1' && sub < 2) {
        return QStringLiteral("Shoplifted");
    }
    if (st == '1' && sub == 2) {
        return QStringLiteral("Police Hold");
    }
    if (st == '1' && sub == 3) {
        return QStringLiteral("Police Pickup");
    }
    if (st == '2') {
        return QStringLiteral("Damaged");
    }
    if (st == '3') {
        return QStringLiteral("In Collection");
    }
    if (row.flag(L::open)) {
        return QStringLiteral("In Pawn");
    }
    if (st == '\0') {
        return QStringLiteral("Redeemed");
    }
    return QStringLiteral("Unknown");
}

std::string_view atf_gun_type_text(std::string_view code) {
    struct Type {
        std::string_view code, text;
    };
    static constexpr std::array<Type, 14> types = {{
        {"PIST", "Pistol"},
        {"REVL", "Revolver"},
        {"DERR", "Derringer"},
        {"RIFL", "Rifle"},
        {"SHOT", "Shotgun"},
        {"SBR", "Short Barrel Rifle"},
        {"SBS", "Short Barrel Shotgun"},
        {"PGF", "Pistol Grip Firearm"},
        {"FRAM", "Frame"},
        {"RCVR", "Receiver"},
        {"SUPR", "Suppressor"},
        {"MGUN", "Machine Gun"},
        {"CMBO", "Combo Firearm"},
        {"OTHR", "Other / Variant"},
    }};
    for (const Type& t : types) {
        if (code.starts_with(t.code)) { // the store's text equality: "PISTOL" is "PIST"
            return t.text;
        }
    }
    return {};
}

QString atf_gun_type(const QString& code_in) {
    const QString code = code_in.trimmed().toUpper();
    const QByteArray utf8 = code.toUtf8();
    const std::string_view text =
        atf_gun_type_text(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    return text.empty() ? code
                        : QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString formatted_ffl(const QString& ffl, const AdSettings& s) {
    QString digits;
    for (const QChar c : ffl) {
        if (c != u'-' && c != u'#' && c != u' ') {
            digits += c;
        }
    }
    // Skips leading characters that are not digits, such as a prefix typed before the number. The
    // size test comes first and keeps at() within range; a text without digits ends up empty.
    qsizetype first = 0;
    while (first < digits.size() && !digits.at(first).isDigit()) {
        ++first;
    }
    digits = digits.mid(first);
    if (s.gun.g_ad_ffl) {
        return digits;
    }
    // The short form keeps the first three and last five characters: "5-74-123-01-5A-12345" is
    // reduced to "574123015A12345", joined to "57412345" and returned as "5-74-12345".
    const QString joined = (digits.left(3) + digits.right(5)).trimmed();
    if (joined.size() < 8) {
        return joined;
    }
    return joined.left(1) + u'-' + joined.mid(1, 2) + u'-' + joined.right(5);
}

QDate dispose_day(const AdRow& row, const AdSettings& s) {
    switch (disposition_case(row)) {
    case Disposition::stolen:
        // The police report's date counts only when its own status agrees with the case, 1 here
        // and 3 for a pickup; otherwise the firearm's disposed date is used.
        return row.police_n(PN::status) == 1 ? row.police_date(PD::shoplift)
                                             : row.date(D::disposed);
    case Disposition::police_pickup:
        return row.police_n(PN::status) == 3 ? row.police_date(PD::pickup) : row.date(D::disposed);
    case Disposition::in_house:
        return s.gun.g_date;
    case Disposition::transferred:
        break;
    }
    const QDate dot = row.form_date(FD::e36_dot);
    return dot.isValid() ? dot : row.date(D::gundate);
}

QString dispose_date(const AdRow& row, const AdSettings& s) {
    return runtime::format_date(dispose_day(row, s));
}

QString dispose_name(const AdRow& row, const AdSettings& s) {
    switch (disposition_case(row)) {
    case Disposition::stolen:
        return QStringLiteral("Reported Stolen");
    case Disposition::police_pickup:
        if (row.police_n(PN::status) == 3) {
            return QStringLiteral("Police Pickup by ") + row.police_text(PT::department).trimmed();
        }
        return QStringLiteral("Police Pickup");
    case Disposition::in_house:
        return say_log_disposed_to(row, s);
    case Disposition::transferred:
        break;
    }
    QString name;
    if (form_names_the_buyer(row)) {
        name = row.form_text(FT::e9_frst).trimmed() + middle_part(row.form_text(FT::e9_mid), s) +
               row.form_text(FT::e9_last).trimmed();
    }
    if (name.trimmed().isEmpty()) {
        name = row.text(T::gunfirst).trimmed() + middle_part(row.text(T::gunmid), s) +
               row.text(T::gunlast).trimmed();
    }
    name = with_business(name, form_business(row), QStringLiteral(" on behalf of "));
    const int idt = id_type(row.n(N::gunidtype));
    if (s.gun.g_ad_id && idt >= 1 && idt < id_type_ffl) {
        name += m_crlf;
        if (row.has_form() && !row.form_text(FT::e26a_type).trimmed().isEmpty()) {
            const QString ia = row.form_text(FT::e26a_ia).trimmed();
            if (!ia.isEmpty()) {
                name += ia + u' ';
            }
            name += row.form_text(FT::e26a_type).trimmed() + u' ' +
                    row.form_text(FT::e26a_num).trimmed();
        } else {
            const QString state = row.text(T::gundlnsta).trimmed();
            if (!state.isEmpty()) {
                name += state + u' ';
            }
            name += id_type_text(midpolc_vabch, idt) + u' ' + row.text(T::gundln).trimmed();
        }
    }
    return name;
}

QString dispose_address(const AdRow& row, const AdSettings& s, const QString& line_in) {
    const QString l = line_in.trimmed().toUpper();
    // Any value other than A or C counts as B, the combined line. A and C are the street and city
    // halves that the data file uses.
    const QChar line = l == u"A" || l == u"C" ? l.at(0) : QChar(u'B');
    auto pick = [line](const QString& a, const QString& b, const QString& c) {
        return line == u'A' ? a : line == u'C' ? c : b;
    };
    switch (disposition_case(row)) {
    case Disposition::stolen: {
        const QString a =
            QStringLiteral("ATF Incident # ") + row.police_text(PT::complaint).trimmed();
        return pick(a, a, {});
    }
    case Disposition::police_pickup: {
        const QString a = QStringLiteral("Officer: ") + row.police_text(PT::pofficer).trimmed();
        const QString c = QStringLiteral("Ref# ") + row.police_text(PT::complaint).trimmed();
        return pick(a, a + m_crlf + c, c);
    }
    case Disposition::in_house: {
        // A consignment FFL in the settings takes the place of the store's address; the city line
        // is then empty.
        if (s.defaults.d_consign_ffl.trimmed().isEmpty()) {
            const QString a = s.gun.g_add.trimmed();
            const QString c = s.gun.g_csz.trimmed();
            return pick(a, a + m_crlf + c, c);
        }
        const QString a = QStringLiteral("FFL ") + formatted_ffl(s.defaults.d_consign_ffl, s);
        return pick(a, a, {});
    }
    case Disposition::transferred:
        break;
    }
    const QString street = row.text(T::gunadd).trimmed();
    const QString city = row.text(T::guncsz).trimmed();
    // The FFL test comes before the form numbers, so the number of a form is not shown for an FFL
    // buyer.
    if (id_type(row.n(N::gunidtype)) == id_type_ffl) {
        const QString a = QStringLiteral("FFL ") + formatted_ffl(row.text(T::gundln), s);
        return pick(a, a, {});
    }
    // Only line B changes: it shows the form's number instead of the address, while A and C still
    // give street and city.
    if (row.n(N::tavix_num) != 0) {
        return pick(street, QStringLiteral("Tavix# ") + QString::number(row.n(N::tavix_num)), city);
    }
    if (row.n(N::gun4473) != 0) {
        return pick(street, QStringLiteral("4473# ") + QString::number(row.n(N::gun4473)), city);
    }
    return pick(street, street + m_crlf + city, city);
}

QString dispose_id(const AdRow& row) {
    if (disposition_case(row) != Disposition::transferred) {
        return {};
    }
    const QString num = row.form_text(FT::e26a_num).trimmed();
    const QString type = row.form_text(FT::e26a_type).trimmed();
    // The form's ID is used only with a form number, an ID number and an ID type; if one is
    // missing the whole ID comes from the firearm's record.
    if (row.n(N::tavix_num) == 0 || num.isEmpty() || type.isEmpty()) {
        QString out = row.text(T::gundlnsta).trimmed();
        if (const int idt = id_type(row.n(N::gunidtype)); idt > 0) {
            out += u' ' + id_type_text(midticket, idt);
        }
        if (const QString dln = row.text(T::gundln).trimmed(); !dln.isEmpty()) {
            out += u' ' + dln;
        }
        return out.trimmed();
    }
    return row.form_text(FT::e26a_ia).trimmed() + u' ' + type + u' ' + num;
}

QString acquisition_name(const AdRow& row, const AdSettings& s) {
    const QString first = row.text(T::gunafirst).trimmed();
    const QString last = row.text(T::gunalast).trimmed();
    const int idt = id_type(row.n(N::gunaidtype));
    // A dealer gets two lines, name and FFL number, without middle name or address.
    if (idt == id_type_ffl) {
        return first + u' ' + last + m_crlf + QStringLiteral("FFL ") +
               formatted_ffl(row.text(T::gunadln), s);
    }
    QString out = first + middle_part(row.text(T::gunamid), s) + last + m_crlf +
                  row.text(T::gunaadd).trimmed() + m_crlf + row.text(T::gunacsz).trimmed();
    // As in dispose_name(), only a person's ID is added, and only with g_ad_id set.
    if (s.gun.g_ad_id && idt >= 1 && idt < id_type_ffl) {
        out += m_crlf;
        const QString state = row.text(T::gunadlnsta).trimmed();
        if (!state.isEmpty()) {
            out += state + u' ';
        }
        out += id_type_text(midpolc_vabch, idt) + u' ' + row.text(T::gunadln).trimmed();
    }
    return out;
}

} // namespace scrutor

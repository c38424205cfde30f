#include "runtime/settings.h"

#include "runtime/dates.h"
#include "store/safe_file.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <sstream>
#include <string>
#include <toml++/toml.h>
#include <vector>

namespace runtime {

QString MemError::text() const {
    if (line > 0) {
        return QStringLiteral("%1 line %2: %3").arg(file).arg(line).arg(reason);
    }
    return QStringLiteral("%1: %2").arg(file, reason);
}

namespace {

const QString theme_file = QStringLiteral("theme.mem");
const QString default_theme = QStringLiteral("Office Aqua");

// One entry as found in a file, with the line it stands on for error reports.
struct MemEntry {
    MemValue value;
    int line = 0;
};
using MemEntries = std::map<QString, MemEntry>;

// Maps a TOML value to one of the four kinds a setting can have: text, logical, number or date.
std::optional<MemValue> from_node(const toml::node& node) {
    if (const auto* s = node.as_string()) {
        return QString::fromStdString(s->get());
    }
    if (const auto* b = node.as_boolean()) {
        return b->get();
    }
    // Integers and floating-point values both become double, so `5` and `5.0` are the same number
    // to the settings.
    if (const auto* i = node.as_integer()) {
        return static_cast<double>(i->get());
    }
    if (const auto* f = node.as_floating_point()) {
        return f->get();
    }
    if (const auto* d = node.as_date()) {
        const toml::date v = d->get();
        return QDate(v.year, v.month, v.day);
    }
    // Arrays, tables and times name no global of ours; they are dropped like undeclared entries.
    return std::nullopt;
}

std::optional<MemEntries> read_entries(const QString& path, MemError* error) {
    auto fail = [&](int line, const QString& reason) {
        if (error != nullptr) {
            *error = {path, line, reason};
        }
        return std::nullopt;
    };
    if (!QFile::exists(path)) {
        return fail(0, QStringLiteral("the file is missing"));
    }
    QString why;
    const auto bytes = store::read_regular_file(path, store::settings_file_limit, &why);
    if (!bytes) {
        return fail(0, QStringLiteral("the file cannot be read: ") + why);
    }
    const std::string content = bytes->toStdString();
    toml::table doc;
#if TOML_EXCEPTIONS
    try {
        doc = toml::parse(content, path.toStdString());
    } catch (const toml::parse_error& e) {
        return fail(static_cast<int>(e.source().begin.line),
                    QString::fromUtf8(e.description().data(),
                                      static_cast<qsizetype>(e.description().size())));
    }
#else
    toml::parse_result parsed = toml::parse(content, path.toStdString());
    if (!parsed) {
        const toml::parse_error& e = parsed.error();
        return fail(static_cast<int>(e.source().begin.line),
                    QString::fromUtf8(e.description().data(),
                                      static_cast<qsizetype>(e.description().size())));
    }
    doc = std::move(parsed).table();
#endif
    MemEntries entries;
    for (const auto& [key, node] : doc) {
        if (auto v = from_node(node)) {
            const QString name =
                QString::fromUtf8(key.str().data(), static_cast<qsizetype>(key.str().size()));
            entries[name] = {*v, static_cast<int>(node.source().begin.line)};
        }
    }
    return entries;
}

// How one declared global is bound to its member.
template <class S> struct Binding {
    // The name is the key in the file. The member pointer's type also fixes which kind of value is
    // accepted, so changing a member's type in the structure changes what its file entry may hold.
    const char* name;
    std::variant<QString S::*, bool S::*, double S::*, QDate S::*> member;
};

const char* type_name(const MemValue& v) {
    // The case numbers follow the order of the alternatives in MemValue; reordering them there
    // would make these words wrong.
    switch (v.index()) {
    case 0:
        return "text";
    case 1:
        return "a logical value";
    case 2:
        return "a number";
    default:
        return "a date";
    }
}

// The value as its global's type; nullopt for a value of another type. Nothing is converted:
// `d_statelaw = 5` is a number, not the text "5", and `g_date = ""` is text, not an empty date.
template <class T> std::optional<T> as_type(const MemValue& v) {
    if (const auto* same = std::get_if<T>(&v)) {
        return *same;
    }
    return std::nullopt;
}

template <class S>
void assign(S& target, const std::vector<Binding<S>>& bindings, const MemEntries& entries,
            const QString& path, std::vector<MemError>* errors) {
    // The loop runs over the bindings, not the entries, so a name in the file that no binding
    // declares is ignored without an error, and a declared name missing from the file keeps its
    // default.
    for (const Binding<S>& b : bindings) {
        const auto found = entries.find(QString::fromLatin1(b.name));
        if (found == entries.end()) {
            continue;
        }
        const MemValue& v = found->second.value;
        // Names the expected kind while a mismatch stands and returns to null once the value is
        // stored. For `d_statelaw = 5` the entry is a number and the member a text, so as_type
        // gives nothing, `wanted` stays "text", and the error says that a number stands where text
        // belongs.
        const char* wanted = nullptr;
        // The visit turns the stored member pointer back into its real type, so one body serves
        // all four kinds of member.
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(target.*member)>;
                const std::optional<T> converted = as_type<T>(v);
                if constexpr (std::is_same_v<T, QString>) {
                    wanted = "text";
                } else if constexpr (std::is_same_v<T, bool>) {
                    wanted = "a logical value";
                } else if constexpr (std::is_same_v<T, double>) {
                    wanted = "a number";
                } else {
                    wanted = "a date";
                }
                if (converted) {
                    target.*member = *converted;
                    wanted = nullptr;
                }
            },
            b.member);
        if (wanted != nullptr && errors != nullptr) {
            errors->push_back(
                {path, found->second.line,
                 QStringLiteral("%1 holds %2 where %3 belongs; its default is kept")
                     .arg(QString::fromLatin1(b.name), QString::fromLatin1(type_name(v)),
                          QString::fromLatin1(wanted)),
                 true});
        }
    }
}

using D = DefaultSettings;
// The table is built on the first call and shared afterwards. Its first two rows must stay in
// place, because tavix_default_bindings selects them by position.
const std::vector<Binding<D>>& default_bindings() {
    static const std::vector<Binding<D>> b{
        {"d_statelaw", &D::d_statelaw},
        {"d_tavix_maximized", &D::d_tavix_maximized},
        {"d_reports", &D::d_reports},
        {"d_ignore_fax", &D::d_ignore_fax},
        {"d_strict_printer_naming", &D::d_strict_printer_naming},
        {"d_ffl", &D::d_ffl},
        {"d_consign_ffl", &D::d_consign_ffl},
        {"d_closed_dow_1", &D::d_closed_dow_1},
        {"d_closed_dow_2", &D::d_closed_dow_2},
        {"d_closed_dow_3", &D::d_closed_dow_3},
        {"d_closed_dow_4", &D::d_closed_dow_4},
        {"d_closed_dow_5", &D::d_closed_dow_5},
        {"d_closed_dow_6", &D::d_closed_dow_6},
        {"d_closed_dow_7", &D::d_closed_dow_7},
        {"d_closed_nyd", &D::d_closed_nyd},
        {"d_closed_mlk", &D::d_closed_mlk},
        {"d_closed_pre", &D::d_closed_pre},
        {"d_closed_mem", &D::d_closed_mem},
        {"d_closed_ind", &D::d_closed_ind},
        {"d_closed_lab", &D::d_closed_lab},
        {"d_closed_col", &D::d_closed_col},
        {"d_closed_vet", &D::d_closed_vet},
        {"d_closed_tha", &D::d_closed_tha},
        {"d_closed_chr", &D::d_closed_chr},
        {"d_closed_nhb", &D::d_closed_nhb},
        {"d_closed_gfr", &D::d_closed_gfr},
        {"d_closed_hsa", &D::d_closed_hsa},
        {"d_closed_eas", &D::d_closed_eas},
        {"d_closed_sov", &D::d_closed_sov},
        {"d_closed_stg", &D::d_closed_stg},
        {"d_closed_pan", &D::d_closed_pan},
        {"d_closed_gar", &D::d_closed_gar},
        {"d_closed_box", &D::d_closed_box},
    };
    return b;
}

// Tavix declares only the first two globals of default.mem.
std::vector<Binding<D>> tavix_default_bindings() {
    // Copies the first two rows; a row inserted above them would change what Tavix reads.
    return {default_bindings().begin(), default_bindings().begin() + 2};
}

using C = CompanySettings;
const std::vector<Binding<C>>& company_bindings() {
    static const std::vector<Binding<C>> b{
        {"c_company", &C::c_company},     {"c_rtcompany", &C::c_rtcompany},
        {"c_ckcompany", &C::c_ckcompany}, {"c_tlcompany", &C::c_tlcompany},
        {"c_lcompany", &C::c_lcompany},   {"c_rname", &C::c_rname},
        {"c_radd", &C::c_radd},           {"c_rcity", &C::c_rcity},
        {"c_rstate", &C::c_rstate},       {"c_rzip", &C::c_rzip},
        {"c_rphone", &C::c_rphone},       {"c_rcounty", &C::c_rcounty},
        {"c_rfax", &C::c_rfax},           {"c_rcountry", &C::c_rcountry},
        {"c_stateid", &C::c_stateid},     {"c_stateid_retail", &C::c_stateid_retail},
        {"c_website", &C::c_website},     {"c_email", &C::c_email},
    };
    return b;
}

using G = GunSettings;
const std::vector<Binding<G>>& gun_bindings() {
    static const std::vector<Binding<G>> b{
        {"g_first", &G::g_first},
        {"g_last", &G::g_last},
        {"g_add", &G::g_add},
        {"g_csz", &G::g_csz},
        {"g_gunnum", &G::g_gunnum},
        {"g_date", &G::g_date},
        {"g_email_atf", &G::g_email_atf},
        {"g_email_cleo", &G::g_email_cleo},
        {"g_fax_atf", &G::g_fax_atf},
        {"g_fax_cleo", &G::g_fax_cleo},
        {"g_address_atf_1", &G::g_address_atf_1},
        {"g_address_atf_2", &G::g_address_atf_2},
        {"g_address_atf_3", &G::g_address_atf_3},
        {"g_address_atf_4", &G::g_address_atf_4},
        {"g_address_cleo_1", &G::g_address_cleo_1},
        {"g_address_cleo_2", &G::g_address_cleo_2},
        {"g_address_cleo_3", &G::g_address_cleo_3},
        {"g_address_cleo_4", &G::g_address_cleo_4},
        {"g_3310_copies", &G::g_3310_copies},
        {"g_email_5300", &G::g_email_5300},
        {"g_ad_item", &G::g_ad_item},
        {"g_ad_ticket", &G::g_ad_ticket},
        {"g_ad_middle", &G::g_ad_middle},
        {"g_ad_id", &G::g_ad_id},
        {"g_ad_ffl", &G::g_ad_ffl},
        {"g_ad_type", &G::g_ad_type},
        {"g_ad_warn_mode", &G::g_ad_warn_mode},
    };
    return b;
}

template <class S> QStringList names_of(const std::vector<Binding<S>>& bindings) {
    QStringList names;
    for (const Binding<S>& b : bindings) {
        names << QString::fromLatin1(b.name);
    }
    return names;
}

// Reads one settings file into `target`, which already holds the defaults.
template <class S>
void read_into(S& target, const std::vector<Binding<S>>& bindings, const QString& path,
               std::vector<MemError>* errors) {
    // A local error is used because read_entries fills a single one, while the caller collects a
    // list that may be null.
    MemError error;
    const std::optional<MemEntries> entries = read_entries(path, &error);
    if (!entries) {
        if (errors != nullptr) {
            errors->push_back(error);
        }
        // The target has not been touched at this point, so all of its defaults remain.
        return;
    }
    assign(target, bindings, *entries, path, errors);
}

// Looks up a logical default by its name in the file. An unknown name, or one bound to a member
// that is not logical, gives false, so the closing-day questions built on it answer "open" for
// anything undeclared.
bool flag(const DefaultSettings& s, const QString& name) {
    for (const Binding<D>& b : default_bindings()) {
        if (name == QLatin1String(b.name)) {
            if (const auto* m = std::get_if<bool D::*>(&b.member)) {
                // `m` points to the member pointer inside the variant, so one star reaches the
                // member pointer and `.*` applies it to the structure.
                return s.**m;
            }
        }
    }
    return false;
}

QString in_folder(const QString& data_dir, const QString& file) {
    return QDir(data_dir).filePath(file);
}

} // namespace

// Gives the whole content of a file without checking names against the bindings, so undeclared
// entries are included. The line numbers are dropped.
std::optional<MemValues> read_mem_file(const QString& path, MemError* error) {
    std::optional<MemEntries> entries = read_entries(path, error);
    if (!entries) {
        return std::nullopt;
    }
    MemValues values;
    for (auto& [name, entry] : *entries) {
        // The entries are a local copy about to be discarded, so their values can be moved out.
        values.emplace(name, std::move(entry.value));
    }
    return values;
}

// Writes exactly the given values: entries and comments that exist only in the old file are lost.
// To change one setting, a caller must pass the others as well. The result and `error` come from
// the file writer.
bool write_mem_file(const QString& path, const MemValues& values, QString* error) {
    toml::table doc;
    for (const auto& [name, value] : values) {
        const std::string key = name.toStdString();
        if (const auto* s = std::get_if<QString>(&value)) {
            doc.insert_or_assign(key, s->toStdString());
        } else if (const auto* b = std::get_if<bool>(&value)) {
            doc.insert_or_assign(key, *b);
        } else if (const auto* d = std::get_if<double>(&value)) {
            // Whole numbers are written as integers so that the file reads as the store wrote it.
            if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9e15) {
                // The checks before this make the cast exact: the value is finite, has no fraction
                // and lies well inside the 64-bit range. So 5.0 is written as 5, while 2.5 keeps
                // its decimals; from_node turns both back into double.
                doc.insert_or_assign(key, static_cast<int64_t>(*d));
            } else {
                doc.insert_or_assign(key, *d);
            }
        } else {
            const QDate date = std::get<QDate>(value);
            if (!date.isValid()) {
                // TOML has no empty date; an empty date is simply not saved.
                continue;
            }
            doc.insert_or_assign(key, toml::date{date.year(), date.month(), date.day()});
        }
    }
    // The document is turned into text in memory first, so the file writer receives the complete
    // content in one piece.
    std::ostringstream out;
    out << doc << '\n';
    return store::write_file_safely(path, QByteArray::fromStdString(out.str()), error);
}

bool DefaultSettings::closed_on_weekday(int dow) const {
    // The day number becomes part of the looked-up name, 3 giving "d_closed_dow_3", so only the
    // seven declared days are let through.
    if (dow < 1 || dow > 7) {
        return false;
    }
    return flag(*this, QStringLiteral("d_closed_dow_") + QString::number(dow));
}

bool DefaultSettings::closed_on_holiday(QStringView code) const {
    // The code is the end of a declared name, "mlk" giving "d_closed_mlk", and must match in case.
    // The length test also keeps a text such as "dow_1" from reaching a weekday flag through this
    // method.
    if (code.size() != 3) {
        return false;
    }
    return flag(*this, QStringLiteral("d_closed_") + code.toString());
}

QStringList declared_default_names(Program program) {
    return program == Program::tavix ? names_of(tavix_default_bindings())
                                     : names_of(default_bindings());
}

// `file` is the name without its ending, as settings_file_names lists it; an unknown name gives an
// empty list. The theme has no binding table, so its single name is spelled out here and must
// match the one load_theme_choice uses.
QStringList declared_names(QStringView file) {
    if (file == u"default") {
        return names_of(default_bindings());
    }
    if (file == u"company") {
        return names_of(company_bindings());
    }
    if (file == u"gun") {
        return names_of(gun_bindings());
    }
    if (file == u"theme") {
        return {QStringLiteral("mtheme_choice")};
    }
    return {};
}

// Always returns usable settings; problems only show in `errors`, which may be null. Tavix reads
// two entries of default.mem and the theme, so its company and gun settings keep their defaults
// and no errors about those files are raised for it.
Settings read_settings(const QString& data_dir, Program program, std::vector<MemError>* errors) {
    Settings s;
    const QString default_path = in_folder(data_dir, QStringLiteral("default.mem"));
    if (program == Program::tavix) {
        read_into(s.defaults, tavix_default_bindings(), default_path, errors);
    } else {
        read_into(s.defaults, default_bindings(), default_path, errors);
        read_into(s.company, company_bindings(), in_folder(data_dir, QStringLiteral("company.mem")),
                  errors);
        read_into(s.gun, gun_bindings(), in_folder(data_dir, QStringLiteral("gun.mem")), errors);
    }
    // A separate error object starts with an empty reason, so a filled reason afterwards shows
    // that loading the theme met a problem, even though a theme name is returned in any case.
    MemError theme_error;
    s.mtheme_choice = load_theme_choice(data_dir, &theme_error);
    if (!theme_error.reason.isEmpty() && errors != nullptr) {
        errors->push_back(theme_error);
    }
    return s;
}

// Returns the theme in use and falls back to the default on every failure. Unlike the other
// settings, reading this one can write to the data folder.
QString load_theme_choice(const QString& data_dir, MemError* error) {
    const QString path = in_folder(data_dir, theme_file);
    if (!QFile::exists(path)) {
        QString reason;
        // A failed write is reported but does not stop the program: the default theme applies
        // either way, and the next start tries again because the file is still missing.
        if (!write_mem_file(path, {{QStringLiteral("mtheme_choice"), default_theme}}, &reason) &&
            error != nullptr) {
            *error = {path, 0, QStringLiteral("the file cannot be written: ") + reason};
        }
        return default_theme;
    }
    // A damaged theme.mem is reported and left as it is: it is written only when missing.
    const std::optional<MemEntries> entries = read_entries(path, error);
    if (!entries) {
        return default_theme;
    }
    const auto found = entries->find(QStringLiteral("mtheme_choice"));
    if (found == entries->end()) {
        // A readable file without the entry is not treated as an error; the default is used
        // without a message.
        return default_theme;
    }
    // Text is taken as it stands, without checking that a theme of that name exists.
    if (const auto* s = std::get_if<QString>(&found->second.value)) {
        return *s;
    }
    if (error != nullptr) {
        *error = {path, found->second.line,
                  QStringLiteral("mtheme_choice holds %1 where text belongs; \"%2\" is used")
                      .arg(QString::fromLatin1(type_name(found->second.value)), default_theme),
                  true};
    }
    return default_theme;
}

// These are the names declared_names accepts; a new settings file has to be added in both places.
QStringList settings_file_names() {
    return {QStringLiteral("default"), QStringLiteral("company"), QStringLiteral("gun"),
            QStringLiteral("theme")};
}

// Tries the narrowest reading first: logical, number, date, then text. "true" becomes a logical
// value, "12.50" the number 12.5 and "2024-02-29" a date, while "2023-02-29" is no real day and
// stays text. "True" with a capital is also text, since the comparison is exact.
MemValue parse_mem_value(const QString& text) {
    const QString t = text.trimmed();
    if (t == u"true") {
        return true;
    }
    if (t == u"false") {
        return false;
    }
    bool ok = false;
    const double d = t.toDouble(&ok);
    // Qt also converts "inf" and "nan" to numbers; the finite test leaves such words as text.
    if (ok && std::isfinite(d)) {
        return d;
    }
    // An ISO date as yyyy-MM-dd has exactly ten characters, so shorter or longer text is not tried
    // as a date.
    if (t.size() == 10) {
        const QDate date = QDate::fromString(t, Qt::ISODate);
        if (date.isValid()) {
            return date;
        }
    }
    // Text is returned with its outer blanks; the trimmed copy serves only to recognise the other
    // kinds.
    return text;
}

QString mem_value_text(const MemValue& value) {
    if (const auto* s = std::get_if<QString>(&value)) {
        return *s;
    }
    if (const auto* b = std::get_if<bool>(&value)) {
        return *b ? QStringLiteral("true") : QStringLiteral("false");
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return QString::number(*d, 'g', 15);
    }
    // ISO so that the console's output can be typed back in.
    return iso_date(std::get<QDate>(value));
}

} // namespace runtime

#include "ffl/settings_files.h"

#include "ffl/options.h"
#include "ffl/suggest.h"
#include "ffl/validation.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ffl {
namespace {

MemSetting text(const char* name, const QString& value = QString()) {
    return {QString::fromLatin1(name), MemType::text, runtime::MemValue(value)};
}
MemSetting logical(const QString& name, bool value = false) {
    return {name, MemType::logical, runtime::MemValue(value)};
}
MemSetting logical(const char* name, bool value = false) {
    return logical(QString::fromLatin1(name), value);
}
// The range starts at 0 and includes `high`. The default is written as 0.0 because whole numbers
// are also held as double in a MemValue.
MemSetting number(const char* name, qint64 high) {
    return {QString::fromLatin1(name), MemType::number, runtime::MemValue(0.0), 0, high};
}

std::vector<MemSetting> default_mem() {
    std::vector<MemSetting> s{text("d_statelaw"),
                              logical("d_tavix_maximized"),
                              text("d_reports"),
                              logical("d_ignore_fax", true),
                              logical("d_strict_printer_naming"),
                              text("d_ffl"),
                              text("d_consign_ffl")};
    // Produces d_closed_dow_1 to d_closed_dow_7, each false by default.
    for (int dow = 1; dow <= 7; ++dow) {
        s.push_back(logical(QStringLiteral("d_closed_dow_%1").arg(dow)));
    }
    for (const char* code : {"nyd", "mlk", "pre", "mem", "ind", "lab", "col", "vet", "tha", "chr",
                             "nhb", "gfr", "hsa", "eas", "sov", "stg", "pan", "gar", "box"}) {
        s.push_back(logical(QStringLiteral("d_closed_") + QString::fromLatin1(code)));
    }
    return s;
}

std::vector<MemSetting> company_mem() {
    std::vector<MemSetting> s;
    for (const char* name :
         {"c_company", "c_rtcompany", "c_ckcompany", "c_tlcompany", "c_lcompany", "c_rname",
          "c_radd", "c_rcity", "c_rstate", "c_rzip", "c_rphone", "c_rcounty", "c_rfax",
          "c_rcountry", "c_stateid", "c_stateid_retail", "c_website", "c_email"}) {
        s.push_back(text(name));
    }
    return s;
}

std::vector<MemSetting> gun_mem() {
    std::vector<MemSetting> s;
    for (const char* name : {"g_first", "g_last", "g_add", "g_csz", "g_gunnum"}) {
        s.push_back(text(name));
    }
    // No default exists here, so defaults_of leaves the name out of a new file, and a get before
    // any set shows an empty line, or null with --json.
    s.push_back({QStringLiteral("g_date"), MemType::date, std::nullopt});
    for (const char* name :
         {"g_email_atf", "g_email_cleo", "g_fax_atf", "g_fax_cleo", "g_address_atf_1",
          "g_address_atf_2", "g_address_atf_3", "g_address_atf_4", "g_address_cleo_1",
          "g_address_cleo_2", "g_address_cleo_3", "g_address_cleo_4"}) {
        s.push_back(text(name));
    }
    // Copies of a Form 3310 printed at once.
    s.push_back(number("g_3310_copies", 99));
    s.push_back(text("g_email_5300"));
    for (const char* name : {"g_ad_item", "g_ad_ticket", "g_ad_middle", "g_ad_id", "g_ad_ffl"}) {
        s.push_back(logical(name));
    }
    // Layout and warning choices: small codes (2 selects the other A & D report layout).
    s.push_back(number("g_ad_type", 9));
    s.push_back(number("g_ad_warn_mode", 9));
    return s;
}

// Settings without a default are skipped rather than written as an empty value, so a file made
// from this can lack declared names; settings_get copes with that.
runtime::MemValues defaults_of(const std::vector<MemSetting>& settings) {
    runtime::MemValues values;
    for (const MemSetting& s : settings) {
        if (s.default_value) {
            values.emplace(s.name, *s.default_value);
        }
    }
    return values;
}

// Booleans and numbers keep their JSON type; whatever else the value holds, a date included,
// becomes a JSON string.
QJsonValue json_value(const runtime::MemValue& v) {
    if (const auto* b = std::get_if<bool>(&v)) {
        return *b;
    }
    if (const auto* d = std::get_if<double>(&v)) {
        return *d;
    }
    return runtime::mem_value_text(v);
}

constexpr const char* command = "settings";

// Either file is enough: the SQLite database itself or the connection file. Only their presence is
// tested, and nothing is opened.
bool is_data_folder(const QString& dir) {
    const QDir d(dir);
    return d.exists(QString::fromLatin1(store::sqlite_file_name)) ||
           d.exists(QString::fromLatin1(store::connection_file_name));
}

// Relies on cmd_settings for four positional words and a declared setting. It changes one entry
// and writes the whole file again, so the other entries have to be loaded first.
int settings_set(const Options& o, const MemSetting& setting, QTextStream& out, QTextStream& err) {
    const QString file = o.positional.at(1);
    const QString path = settings_path(o.data_folder(), file);
    QString error;
    // Checked before the file is read or written, so a refused value leaves the disk as it was.
    auto value = typed_value(setting, o.positional.at(3), &error);
    if (!value) {
        return fail(err, command, error);
    }
    runtime::MemValues values;
    if (QFileInfo::exists(path)) {
        runtime::MemError read_error;
        auto existing = runtime::read_mem_file(path, &read_error);
        if (!existing) {
            // Rewriting a damaged file would drop whatever the store still has in it.
            return fail(err, command,
                        read_error.text() + QStringLiteral("; repair or remove it first"));
        }
        values = std::move(*existing);
    } else {
        // The first set on a missing file starts from the defaults, so the new file also holds the
        // other settings of that group that have one, not just the one being changed.
        values = defaults_of(declared_settings(file));
    }
    // Replaces an entry that was read or defaulted, and adds one that was missing, such as g_date.
    values.insert_or_assign(setting.name, *value);
    if (!runtime::write_mem_file(path, values, &error)) {
        return fail(err, command, QStringLiteral("cannot write %1: %2").arg(path, error));
    }
    out << file << ".mem: " << setting.name << " = " << runtime::mem_value_text(*value) << "\n";
    return 0;
}

int settings_get(const Options& o, const MemSetting& setting, QTextStream& out, QTextStream& err) {
    const QString file = o.positional.at(1);
    runtime::MemError read_error;
    auto values = runtime::read_mem_file(settings_path(o.data_folder(), file), &read_error);
    if (!values) {
        return fail(err, command, read_error.text());
    }
    const auto found = values->find(setting.name);
    const bool in_file = found != values->end();
    std::optional<runtime::MemValue> value = in_file ? found->second : setting.default_value;
    if (o.has(QStringLiteral("--json"))) {
        QJsonObject j{{QStringLiteral("file"), file},
                      {QStringLiteral("name"), setting.name},
                      {QStringLiteral("type"), QString::fromLatin1(type_name(setting.type))},
                      {QStringLiteral("in_file"), in_file},
                      {QStringLiteral("value"), value ? json_value(*value) : QJsonValue()}};
        write_json(out, j);
    } else {
        out << (value ? runtime::mem_value_text(*value) : QString()) << "\n";
    }
    return 0;
}

// Every declared setting of the file with its type and value (the file's, else the default),
// and whether the file holds it; values the file holds that no program reads are left out.
int settings_list(const Options& o, const QString& file, QTextStream& out, QTextStream& err) {
    runtime::MemError read_error;
    const QString path = settings_path(o.data_folder(), file);
    std::optional<runtime::MemValues> values = runtime::MemValues{};
    if (QFileInfo::exists(path)) {
        values = runtime::read_mem_file(path, &read_error);
        if (!values) {
            return fail(err, command, read_error.text());
        }
    }
    const bool json = o.has(QStringLiteral("--json"));
    QJsonArray rows;
    if (!json) {
        out << QStringLiteral("%1 %2 %3 %4\n")
                   .arg(QStringLiteral("name"), -24)
                   .arg(QStringLiteral("type"), -8)
                   .arg(QStringLiteral("from"), -8)
                   .arg(QStringLiteral("value"));
    }
    for (const MemSetting& setting : declared_settings(file)) {
        const auto found = values->find(setting.name);
        const bool in_file = found != values->end();
        const std::optional<runtime::MemValue> value =
            in_file ? std::optional(found->second) : setting.default_value;
        const QString type = QString::fromLatin1(type_name(setting.type));
        if (json) {
            rows.append(
                QJsonObject{{QStringLiteral("name"), setting.name},
                            {QStringLiteral("type"), type},
                            {QStringLiteral("in_file"), in_file},
                            {QStringLiteral("value"), value ? json_value(*value) : QJsonValue()}});
        } else {
            out << QStringLiteral("%1 %2 %3 %4\n")
                       .arg(setting.name, -24)
                       .arg(type, -8)
                       .arg(in_file ? QStringLiteral("file") : QStringLiteral("default"), -8)
                       .arg(value ? runtime::mem_value_text(*value) : QString());
        }
    }
    if (json) {
        write_json(out,
                   QJsonObject{{QStringLiteral("file"), file}, {QStringLiteral("settings"), rows}});
    }
    return 0;
}

} // namespace

const std::vector<MemSetting>& declared_settings(const QString& file) {
    // Built on the first call and kept until the program ends. That is what lets find_setting
    // return a pointer into these vectors, so they must not become locals or be changed later.
    static const std::vector<MemSetting> d = default_mem(), c = company_mem(), g = gun_mem(),
                                         t{text("mtheme_choice", QStringLiteral("Office Aqua"))},
                                         none;
    if (file == u"default") {
        return d;
    }
    if (file == u"company") {
        return c;
    }
    if (file == u"gun") {
        return g;
    }
    if (file == u"theme") {
        return t;
    }
    // An empty list is the sign for an unknown file; cmd_settings tests for exactly that, so every
    // known file needs at least one setting.
    return none;
}

const MemSetting* find_setting(const QString& file, const QString& name) {
    for (const MemSetting& s : declared_settings(file)) {
        if (s.name == name) {
            return &s;
        }
    }
    // Null when the file is unknown or does not declare the name; names are compared exactly, case
    // included.
    return nullptr;
}

const char* type_name(MemType type) {
    switch (type) {
    case MemType::text:
        return "text";
    case MemType::logical:
        return "logical";
    case MemType::number:
        return "number";
    case MemType::date:
        return "date";
    }
    return "text";
}

// Goes by the position of the alternative inside MemValue: 1 is a boolean, 2 a number, 3 a date,
// anything else text. Reordering the variant means changing these cases with it.
MemType type_of(const runtime::MemValue& value) {
    switch (value.index()) {
    case 1:
        return MemType::logical;
    case 2:
        return MemType::number;
    case 3:
        return MemType::date;
    default:
        return MemType::text;
    }
}

QString settings_path(const QString& data_dir, const QString& file) {
    return QDir(data_dir).filePath(file + QStringLiteral(".mem"));
}

bool write_default_settings(const QString& data_dir, QString* error) {
    // Stops at the first file that cannot be written; those written before it stay. The theme is
    // handled separately below.
    for (const char* file : {"default", "company", "gun"}) {
        const QString name = QString::fromLatin1(file);
        if (!runtime::write_mem_file(settings_path(data_dir, name),
                                     defaults_of(declared_settings(name)), error)) {
            return false;
        }
    }
    runtime::MemError theme_error;
    // The returned choice is not needed here. The reason in theme_error is the only thing examined
    // to tell whether the step failed.
    runtime::load_theme_choice(data_dir, &theme_error);
    if (!theme_error.reason.isEmpty()) {
        *error = theme_error.text();
        return false;
    }
    return true;
}

std::optional<runtime::MemValue> typed_value(const MemSetting& setting, const QString& text,
                                             QString* error) {
    // Returns before any parsing. An empty reason from the control character test means the text
    // is accepted, so *error is empty on success.
    if (setting.type == MemType::text) {
        *error = control_character_problem(setting.name, text);
        return error->isEmpty() ? std::optional(runtime::MemValue(text)) : std::nullopt;
    }
    if (setting.type == MemType::number) {
        // The bounds come from the setting: g_3310_copies accepts 0 to 99, so 100 is refused with
        // the reason from whole_number.
        const auto n = whole_number(setting.name, text, setting.low, setting.high, error);
        return n ? std::optional(runtime::MemValue(static_cast<double>(*n))) : std::nullopt;
    }
    // Logical and date settings get this far. The text is parsed without regard to the setting,
    // and the kind it turned out to be is compared with the declared one.
    const runtime::MemValue v = runtime::parse_mem_value(text);
    if (type_of(v) != setting.type) {
        // Indexed by the numeric value of MemType, so the phrases must stay in the enum's order:
        // text, logical, number, date.
        static const char* const wanted[] = {"text", "true or false", "a number",
                                             "a date as YYYY-MM-DD"};
        *error = QStringLiteral("%1 is a %2 setting: give %3, not \"%4\"")
                     .arg(setting.name, QString::fromLatin1(type_name(setting.type)),
                          QString::fromLatin1(wanted[static_cast<int>(setting.type)]), text);
        return std::nullopt;
    }
    return v;
}

int cmd_settings(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString error;
    auto o = parse_options(args, {QStringLiteral("--data")}, {QStringLiteral("--json")}, &error);
    if (!o) {
        return fail(err, command, error);
    }
    const QStringList& p = o->positional;
    const bool set = !p.isEmpty() && p.first() == u"set";
    const bool get = !p.isEmpty() && p.first() == u"get";
    const bool list = !p.isEmpty() && p.first() == u"list";
    if (!(set && p.size() == 4) && !(get && p.size() == 3) && !(list && p.size() == 2)) {
        return fail(err, command,
                    QStringLiteral("expected \"set FILE NAME VALUE\", \"get FILE NAME\" or \"list "
                                   "FILE\" (see ffl settings --help)"));
    }
    if (set && o->has(QStringLiteral("--json"))) {
        return fail(err, command, QStringLiteral("--json goes with get"));
    }
    const QString file = p.at(1);
    if (declared_settings(file).empty()) {
        return fail(err, command,
                    QStringLiteral("unknown settings file %1%2 (one of %3)")
                        .arg(file, did_you_mean(file, runtime::settings_file_names()),
                             runtime::settings_file_names().join(QStringLiteral(", "))));
    }
    if (list) {
        if (!is_data_folder(o->data_folder())) {
            return fail(err, command,
                        QStringLiteral("%1 is not a data folder").arg(o->data_folder()));
        }
        return settings_list(*o, file, out, err);
    }
    const MemSetting* setting = find_setting(file, p.at(2));
    if (setting == nullptr) {
        QStringList names;
        for (const MemSetting& s : declared_settings(file)) {
            names << s.name;
        }
        return fail(err, command,
                    QStringLiteral("%1 is not a setting of %2.mem%3")
                        .arg(p.at(2), file, did_you_mean(p.at(2), names)));
    }
    if (!is_data_folder(o->data_folder())) {
        return fail(err, command, QStringLiteral("%1 is not a data folder").arg(o->data_folder()));
    }
    return set ? settings_set(*o, *setting, out, err) : settings_get(*o, *setting, out, err);
}

} // namespace ffl

#pragma once
// The store's settings files (default.mem, company.mem, gun.mem, theme.mem): TOML documents of
// named, typed values (text, logical, number, date), read into typed structures. Each declared
// global starts at its default; a value in the file replaces it; undeclared entries are dropped.

#include <QDate>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace runtime {

// One saved value as the settings files hold it.
using MemValue = std::variant<QString, bool, double, QDate>;
using MemValues = std::map<QString, MemValue>;

// What reading a settings file found wrong (empty when it was read cleanly).
struct MemError {
    QString file; // the file's path
    int line = 0; // 0 when the whole file is missing or unreadable
    QString reason;
    // One value of another type than its global's: the file itself was read, the global keeps
    // its default.
    bool wrong_type = false;
    QString text() const; // "FILE line N: reason"
};

// Reads every entry of a settings file. nullopt and `error` filled when missing or damaged.
std::optional<MemValues> read_mem_file(const QString& path, MemError* error);
// Writes the values atomically (a reader never sees half a file).
bool write_mem_file(const QString& path, const MemValues& values, QString* error);

// `default.mem`: the store's defaults. Tavix declares only d_statelaw and d_tavix_maximized.
struct DefaultSettings {
    QString d_statelaw;
    bool d_tavix_maximized = false;
    QString d_reports;
    bool d_ignore_fax = true;
    bool d_strict_printer_naming = false;
    QString d_ffl;
    QString d_consign_ffl;
    bool d_closed_dow_1 = false, d_closed_dow_2 = false, d_closed_dow_3 = false,
         d_closed_dow_4 = false, d_closed_dow_5 = false, d_closed_dow_6 = false,
         d_closed_dow_7 = false;
    bool d_closed_nyd = false, d_closed_mlk = false, d_closed_pre = false, d_closed_mem = false,
         d_closed_ind = false, d_closed_lab = false, d_closed_col = false, d_closed_vet = false,
         d_closed_tha = false, d_closed_chr = false, d_closed_nhb = false, d_closed_gfr = false,
         d_closed_hsa = false, d_closed_eas = false, d_closed_sov = false, d_closed_stg = false,
         d_closed_pan = false, d_closed_gar = false, d_closed_box = false;

    // d_closed_dow_N for a day 1 (Sunday) to 7 (Saturday); false outside that range.
    bool closed_on_weekday(int dow) const;
    // d_closed_ + code ("nyd", "mlk", ...); false for an unknown code.
    bool closed_on_holiday(QStringView code) const;
};

// `company.mem` (Scrutor only).
struct CompanySettings {
    QString c_company, c_rtcompany, c_ckcompany, c_tlcompany, c_lcompany, c_rname, c_radd, c_rcity,
        c_rstate, c_rzip, c_rphone, c_rcounty, c_rfax, c_rcountry, c_stateid, c_stateid_retail,
        c_website, c_email;
};

// `gun.mem` (Scrutor only).
struct GunSettings {
    QString g_first, g_last, g_add, g_csz, g_gunnum;
    QDate g_date;
    QString g_email_atf, g_email_cleo, g_fax_atf, g_fax_cleo;
    QString g_address_atf_1, g_address_atf_2, g_address_atf_3, g_address_atf_4;
    QString g_address_cleo_1, g_address_cleo_2, g_address_cleo_3, g_address_cleo_4;
    double g_3310_copies = 0;
    QString g_email_5300;
    bool g_ad_item = false, g_ad_ticket = false, g_ad_middle = false, g_ad_id = false,
         g_ad_ffl = false;
    double g_ad_type = 0;
    double g_ad_warn_mode = 0;
};

enum class Program { tavix, scrutor };

// Everything start-up reads. Failures are collected, not thrown: the program goes on with the
// defaults of a file it could not read, and reports each failure.
struct Settings {
    DefaultSettings defaults;
    CompanySettings company;
    GunSettings gun;
    QString mtheme_choice;
};

// Reads default.mem (the globals `program` declares), and for Scrutor company.mem and gun.mem.
// Each file that is missing or damaged leaves its defaults and adds an entry to `errors`; so does
// each value of another type than its global (text where a date belongs), which keeps the
// global's default. A value is never converted to another type.
// mtheme_choice comes from load_theme_choice (so theme.mem is written when missing).
Settings read_settings(const QString& data_dir, Program program, std::vector<MemError>* errors);

// The names each program declares from default.mem, in declaration order.
QStringList declared_default_names(Program program);

// theme.mem: reads the theme choice; when the file is missing writes "Office Aqua" and returns it.
QString load_theme_choice(const QString& data_dir, MemError* error);

// For `ffl settings`: the settings file names and their declared names (all of default.mem).
QStringList settings_file_names(); // "default", "company", "gun", "theme"
// The globals a settings file declares (by the names above); empty for an unknown file.
QStringList declared_names(QStringView file);
// Parses a value typed on the command line: true/false, a number, YYYY-MM-DD, else text.
MemValue parse_mem_value(const QString& text);
QString mem_value_text(const MemValue& value);

} // namespace runtime

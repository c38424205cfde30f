#pragma once
// The settings files of a data folder as the store writes them: every declared global with its
// type and default, the files a new data folder gets, and `ffl settings set/get`.

#include "runtime/settings.h"

#include <QString>
#include <QTextStream>
#include <optional>
#include <vector>

namespace ffl {

enum class MemType { text, logical, number, date };

struct MemSetting {
    QString name;
    MemType type = MemType::text;
    // Empty for a global without a default value in the file (a date: TOML has no empty date).
    std::optional<runtime::MemValue> default_value;
    // A number setting holds a whole number in this range.
    qint64 low = 0;
    qint64 high = 0;
};

// The globals of "default", "company", "gun" or "theme" in declaration order; empty otherwise.
const std::vector<MemSetting>& declared_settings(const QString& file);
const MemSetting* find_setting(const QString& file, const QString& name);
const char* type_name(MemType type);
MemType type_of(const runtime::MemValue& value);

// The file's path in a data folder: DIR/FILE.mem.
QString settings_path(const QString& data_dir, const QString& file);

// Writes default.mem, company.mem and gun.mem with every default, and theme.mem with the
// default theme.
bool write_default_settings(const QString& data_dir, QString* error);

// A value typed for a setting: true/false, a whole number in the setting's range, YYYY-MM-DD or
// text, as the setting's type asks. A text setting takes what was typed as it is ("12345" stays
// text) unless it holds a control character.
std::optional<runtime::MemValue> typed_value(const MemSetting& setting, const QString& text,
                                             QString* error);

int cmd_settings(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace ffl

#pragma once
// The A & D book's columns and texts of one record. Pure: each reads the record with its linked
// form and police record, the settings and the constant tables, and changes nothing.

#include "runtime/dates.h"
#include "runtime/settings.h"
#include "scrutor/ad_record.h"

#include <QDate>
#include <QString>
#include <string>
#include <string_view>

namespace scrutor {

// The line break of every multi-line text.
inline const QString m_crlf = QStringLiteral("\r\n");

// What the A & D texts read of the settings files.
struct AdSettings {
    runtime::DefaultSettings defaults;
    runtime::GunSettings gun;
};

// The place of a record among the disposition texts, the first that applies.
enum class Disposition { stolen, police_pickup, in_house, transferred };
Disposition disposition_case(const AdRow& row);

bool in_house(const AdRow& row);
bool in_house_firearm(const AdRow& row);

QString say_log_4473_number(const AdRow& row);
QString say_log_ticket(const AdRow& row);
QString say_log_acquisition_from(const AdRow& row);
QString say_log_disposed_to(const AdRow& row, const AdSettings& s);
QString say_log_status(const AdRow& row);
// The same three texts composed as UTF-8 into `out` (replacing what it held), for the keys of a
// whole book: `in_house_name` is in_house_name_utf8() of the settings, taken once.
std::string in_house_name_utf8(const AdSettings& s);
void say_log_disposed_to_utf8(const AdRow& row, std::string_view in_house_name, std::string& out);
void say_log_acquisition_from_utf8(const AdRow& row, std::string& out);
void say_log_status_utf8(const AdRow& row, std::string& out);
// QString::trimmed() of a text composed of trimmed parts: only the ASCII blanks put between them
// can stand at its ends.
void trim_composed(std::string& out);
QString status_to_text(const AdRow& row);
QString atf_gun_type(const QString& code);
// The ATF type of a trimmed, upper-case type code (one that begins with a type's code is that
// type); empty when the code is none of them.
std::string_view atf_gun_type_text(std::string_view code);
QString formatted_ffl(const QString& ffl, const AdSettings& s);

QDate dispose_day(const AdRow& row, const AdSettings& s);
QString dispose_date(const AdRow& row, const AdSettings& s);
QString dispose_name(const AdRow& row, const AdSettings& s);
// line: "A" the street line, "B" both lines (also for no text), "C" the city line.
QString dispose_address(const AdRow& row, const AdSettings& s, const QString& line = {});
QString dispose_id(const AdRow& row);
QString acquisition_name(const AdRow& row, const AdSettings& s);

} // namespace scrutor

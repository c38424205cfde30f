#pragma once
// The examiner station's constant tables, indexed from 1 as the store's records code them: form
// status texts, identification types (three spellings each) and firearm finishes.

#include <QString>
#include <array>

namespace scrutor {

extern const std::array<QString, 15> mnics_status_code; // estatus 1..15
extern const std::array<QString, 8> midpolc_vabch;      // ID type 1..8, short code
extern const std::array<QString, 8> midticket;          // ID type 1..8, short text
extern const std::array<QString, 8> midtype;            // ID type 1..8, full text
extern const std::array<QString, 16> mgun_finishes;

// The ID type that marks a party which is itself a licensee.
inline constexpr int id_type_ffl = 8;

// The text of a form status code; empty for 0 and for any code the table does not hold.
QString nics_status_text(int code);
// One of the ID type tables by code; empty for 0 and for any code above 8.
QString id_type_text(const std::array<QString, 8>& table, int code);

} // namespace scrutor

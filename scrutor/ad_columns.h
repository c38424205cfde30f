#pragma once
// Where each store field lands in the packed A & D records: its kind and slot, and whether its
// values repeat enough to be kept once (makers, calibres, city lines, states).

#include <QStringView>
#include <cstdint>
#include <span>

namespace scrutor {

enum class Kind : uint8_t { text, number, date, logical };

struct Column {
    QStringView name;
    Kind kind;
    uint8_t slot;
    bool shared;
};

std::span<const Column> item_columns();   // from `invt` / `invt_history`
std::span<const Column> gun_columns();    // from `invt_guns` (without `item`)
std::span<const Column> work_columns();   // the browser's working fields
std::span<const Column> form_columns();   // from `tavix_forms`
std::span<const Column> police_columns(); // from `polcinvt` (without `item`)

} // namespace scrutor

#pragma once
// Where each store field lands in the packed A & D records: its kind and slot, and whether its
// values repeat enough to be kept once (makers, calibres, city lines, states), and whether the
// list needs it.

#include "scrutor/ad_record.h"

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
    bool list = true; // read for a book of the list alone (AdColumns::list)
};

std::span<const Column> item_columns();   // from `invt` / `invt_history`
std::span<const Column> gun_columns();    // from `invt_guns` (without `item`)
std::span<const Column> work_columns();   // the browser's working fields
std::span<const Column> form_columns();   // from `tavix_forms`
std::span<const Column> police_columns(); // from `polcinvt` (without `item`)

// A field's place in a packed record; the A & D record's own keep the list's fields only.
template <class P> inline uint32_t& text_slot(AdBook&, P& p, uint8_t slot) {
    return p.t[slot];
}
template <class P> inline int32_t& number_slot(AdBook&, P& p, uint8_t slot) {
    return p.n[slot];
}
template <class P> inline int32_t& day_slot(AdBook&, P& p, uint8_t slot) {
    return p.d[slot];
}
inline uint32_t& text_slot(AdBook& book, AdRecord& r, uint8_t slot) {
    return book.text_of(r, static_cast<T>(slot));
}
inline int32_t& number_slot(AdBook& book, AdRecord& r, uint8_t slot) {
    return book.number_of(r, static_cast<N>(slot));
}
inline int32_t& day_slot(AdBook& book, AdRecord& r, uint8_t slot) {
    return book.day_of(r, static_cast<D>(slot));
}

} // namespace scrutor

#pragma once
// The ten orders of the A & D book, each a permutation of the book's records built once.
//
// The sort rule, the same for every order, as the store's indexes order their keys:
//   - text in byte order of the stored (UTF-8) text, blank-padded, so a shorter text sorts as
//     if filled with blanks and a key cut to a width compares only that many characters;
//   - numbers numerically;
//   - dates chronologically, an empty date before every other;
//   - equal keys keep the order in which the book was loaded.

#include "scrutor/ad_format.h"
#include "scrutor/ad_record.h"

#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace scrutor {

enum class AdOrder : uint8_t { gun, item, desc, serial, acq, acq_from, dis, dis_to, tavix, status };
inline constexpr size_t ad_order_count = 10;

// One column of the list, in display order: the order a click on its header selects.
struct AdColumn {
    AdOrder order;
    const char* name;   // the order's name: "gun", "item", ... (also `ffl ad search --order`)
    const char* header; // "Gun #", "Item #", ...
};
std::span<const AdColumn> ad_columns();
std::optional<AdOrder> ad_order_named(QStringView name);
const AdColumn& ad_column_of(AdOrder order);

// The compare of two texts under the rule above, limited to `width` characters (0: no limit).
int compare_padded(std::string_view a, std::string_view b, size_t width = 0);

// The number the `tavix` order sorts by: the digits of `say_log_4473_number`, 0 without one.
int64_t tavix_order_key(const AdRow& row);
int64_t tavix_order_key(int tavix_num, int gun4473);

// Sorts record indices 0..keys.size()-1 by text keys (views into the book's strings).
std::vector<uint32_t> order_by_text(std::span<const std::string_view> keys, size_t width = 0);
// Sorts record indices by whole-number keys (dates as day numbers, 0 for an empty date).
std::vector<uint32_t> order_by_number(std::span<const int64_t> keys);

// Texts of the two formatted orders other than the records' own working fields (an empty span:
// the records' `acq_from` and `status_key`).
struct AdOrderTexts {
    std::span<const uint32_t> acq_from; // arena references of `say_log_acquisition_from`
    std::span<const uint32_t> status;   // arena references of `say_log_status`
};

// Builds one order.
std::vector<uint32_t> build_ad_order(const AdBook& book, const AdOrderTexts& texts, AdOrder order);
// Builds all ten orders, several at a time.
std::array<std::vector<uint32_t>, ad_order_count> build_ad_orders(const AdBook& book,
                                                                  const AdOrderTexts& texts);

} // namespace scrutor

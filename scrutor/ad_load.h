#pragma once
// Loading the whole A & D book: every category-2 item of `invt_history`, then of `invt`, merged
// with its `invt_guns` details and linked to its form and police record, read by one joined
// query whose rows are streamed straight into the packed records.

#include "scrutor/ad_format.h"
#include "scrutor/ad_record.h"
#include "store/database.h"

#include <QString>
#include <QVariantList>

namespace scrutor {

// The joined query and its values (the benchmark reads the same rows bare).
QString ad_book_query();
QVariantList ad_book_binds();

// Fills the browser's working fields of one record: `dis`, `dis_to`, `in_house`, `tagmove`.
void compute_working_fields(AdBook& book, size_t index, const AdSettings& settings);

AdBook load_ad_book(store::Database& db, const AdSettings& settings);

// A book of the one firearm `item` as it stands in the store now: its `invt` record, else its
// `invt_history` record, merged and linked like the whole book's. Empty when the store has no
// firearm of that item number.
AdBook load_ad_item(store::Database& db, qint64 item, const AdSettings& settings);

} // namespace scrutor

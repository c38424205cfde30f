#pragma once
// Stores as an older version of the programs left them: the schema of an earlier version (its
// later tables absent, its version number stored) and the seals version 2 wrote, so that a
// migration is tested on what the field holds.

#include "store/database.h"

#include <QString>

namespace trust_testing {

// Turns a freshly made store into one of schema `version`: drops the tables later migrations
// add and stores that version number.
bool make_older_store(store::Database& db, int version);

// The seal version 2 of the customer station wrote: Section B and D answers only, no firearm
// lines, the first seal chained to 64 zeros. Signature images are left out.
bool write_version2_seal(store::Database& db, qint64 tavix_num, const QString& kind);

} // namespace trust_testing

#pragma once
// Form 4473 numbers. Real forms draw from the shared counter `next4473` under its exclusive
// use, so two stations never get the same number; training forms count down from -1 by what
// the form records already hold.

#include "store/database.h"
#include "store/record.h"

namespace tavix {

// The number for the form of `control`'s event; 0 when the drawing failed (the failure went to
// the error hook and nothing was consumed).
// A training (demo) event: the control record's `type` is T.
bool training_event(const store::Record& control);
qint64 next4473(store::Database& db, const store::Record& control);

// The two sequences on their own.
qint64 next_training_number(store::Database& db);
qint64 next_real_number(store::Database& db);

} // namespace tavix

#pragma once
// The customer station's seals: after the buyer certifies, recertifies, renews a certification,
// finishes an edit or signs a sealed form again, the form's answers and the signature images it
// shows are sealed (coordination/seals.h). Training forms are not sealed: their images are
// named after the FFL station and every training form overwrites them.

#include "coordination/seals.h"
#include "store/database.h"
#include "tavix/station_state.h"

#include <QString>
#include <functional>

namespace tavix {

// Seals the current form of `state` for `kind` (coordination::seal_certify, ...) in one
// transaction with `together` (the hand-over that goes with it); for a form without a real
// number `together` runs alone in a transaction of its own. False when nothing was written.
bool seal_form(store::Database& db, const QString& data_dir, const StationState& state,
               const QString& kind, const std::function<bool()>& together = {});

} // namespace tavix

#pragma once
// Which station a name typed on the console means. The examiner station registers as "ATF-"
// and its computer's name, so the store may type the name with or without that prefix.

#include "coordination/registry.h"

#include <QString>
#include <optional>

namespace ffl {

enum class StationKind { any, customer, examiner };

bool is_examiner_station(const QString& machine);

// The row the typed name means among the stations of `kind`: the row of exactly that name, else
// the examiner row of "ATF-" + that name. nullopt with `why` filled (naming the known stations
// when none matches).
std::optional<coordination::StationRow> find_station(coordination::Registry& registry,
                                                     const QString& typed, StationKind kind,
                                                     QString* why);

} // namespace ffl

/*
 * Turns a station name typed by a user into a registered row, or into a sentence saying why there
 * is none. The typed name is polled in two forms, the rows found are filtered by kind, and the
 * first that fits is returned. When none fits, the reason depends on whether any row was found at
 * all.
 */
#include "ffl/station_names.h"

#include <QStringList>

namespace ffl {
namespace {

bool of_kind(const coordination::StationRow& row, StationKind kind) {
    switch (kind) {
    case StationKind::customer:
        return !is_examiner_station(row.machine);
    case StationKind::examiner:
        return is_examiner_station(row.machine);
    case StationKind::any:
        break;
    }
    return true;
}

QString known_stations(const std::vector<coordination::StationRow>& rows) {
    if (rows.empty()) {
        return QStringLiteral("no station is registered");
    }
    // At most 20 names are listed so the message stays short: 23 rows give 20 names and " and 3
    // more".
    constexpr size_t shown = 20;
    QStringList names;
    for (size_t i = 0; i < rows.size() && i < shown; ++i) {
        names << rows[i].machine;
    }
    QString text = QStringLiteral("known stations: ") + names.join(QStringLiteral(", "));
    if (rows.size() > shown) {
        text += QStringLiteral(" and %1 more").arg(rows.size() - shown);
    }
    return text;
}

} // namespace

bool is_examiner_station(const QString& machine) {
    // The prefix comes from the function that builds examiner names, so this test and the lookup
    // below agree on it.
    static const QString prefix = coordination::scrutor_station_name(QString());
    return machine.startsWith(prefix);
}

std::optional<coordination::StationRow> find_station(coordination::Registry& registry,
                                                     const QString& typed, StationKind kind,
                                                     QString* why) {
    const QString name = coordination::tavix_station_name(typed);
    std::vector<coordination::StationRow> named;
    // The name as typed goes first, so it wins when both forms are registered and the kind allows
    // either.
    for (const QString& candidate : {name, coordination::scrutor_station_name(name)}) {
        if (coordination::StationRow row = registry.poll(candidate); row.found) {
            named.push_back(row);
        }
    }
    for (const coordination::StationRow& row : named) {
        if (of_kind(row, kind)) {
            return row;
        }
    }
    // Kind any accepts any row found, so the last branch is reached only for customer.
    if (named.empty()) {
        *why =
            QStringLiteral("no station named %1 (%2)").arg(typed, known_stations(registry.all()));
    } else if (kind == StationKind::examiner) {
        *why = QStringLiteral("%1 is not an examiner station").arg(named.front().machine);
    } else {
        *why = QStringLiteral("%1 is an examiner station").arg(named.front().machine);
    }
    return std::nullopt;
}

} // namespace ffl

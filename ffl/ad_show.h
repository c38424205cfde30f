#pragma once
// `ffl ad show`: what the examiner's record view shows for one firearm (its three panels with
// their captions, the status line, which buttons are enabled), then its edit history and its
// NICS check history as their lists show them. Built from the view's own logic.

#include "scrutor/ad_format.h"
#include "store/database.h"

#include <QJsonObject>
#include <QStringList>
#include <QTextStream>

namespace ffl {

// The record view of `item` as data; `found` tells whether the store has that firearm.
QJsonObject ad_show(store::Database& db, const QString& data_dir,
                    const scrutor::AdSettings& settings, qint64 item, bool* found);
void print_ad_show(const QJsonObject& shown, QTextStream& out);

} // namespace ffl

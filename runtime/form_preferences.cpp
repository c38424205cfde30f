/*
 * Remembers how a screen's window stood when it closed and hands that back when it opens again.
 * Each record is keyed by an upper-cased form name and an upper-cased machine name, so the same
 * screen has separate records on different computers. Saving creates the record if there is none
 * and then updates it; loading returns nothing without a record, and otherwise also writes the
 * current designed size into it, which a later save of a maximised window reads back.
 */
#include "runtime/form_preferences.h"

#include "store/record.h"
#include "store/table.h"

#include <algorithm>

namespace runtime {
namespace {

const store::Table& preferences_table() {
    return store::table(u"form_preferences");
}

// The two placeholders are filled in this order, form name first, by the lookup and by both
// updates.
const QString key_condition = QStringLiteral("formname = ? AND machine = ?");

int whole(const store::Record& record, QStringView field) {
    return static_cast<int>(record.integer(field));
}

} // namespace

QString formname_of(const QString& screen_name) {
    return screen_name.trimmed().toUpper();
}

FormPreferences::FormPreferences(store::Database& db, const QString& machine)
    : db_(db), machine_(machine.trimmed().toUpper()) {}

std::optional<store::Record> FormPreferences::find(const QString& formname) {
    return db_.select_first(preferences_table(), key_condition, {formname, machine_});
}

std::optional<OpeningPlacement> FormPreferences::load(const QString& screen_name,
                                                      int designed_width, int designed_height) {
    const QString formname = formname_of(screen_name);
    const std::optional<store::Record> record = find(formname);
    if (!record) {
        return std::nullopt;
    }
    // The designed size is refreshed at each opening, so that after a redesign a maximised close
    // stores the new size as `width` and `height` rather than the one from the first record.
    db_.update(
        preferences_table(),
        {{QStringLiteral("owidth"), designed_width}, {QStringLiteral("oheight"), designed_height}},
        key_condition, {formname, machine_});
    OpeningPlacement placement;
    placement.minimum_width = designed_width;
    placement.minimum_height = designed_height;
    // Only the maximised state is carried over: a screen closed minimised opens as a normal window
    // at its stored geometry.
    placement.maximised = whole(*record, u"windowstat") == window_maximised;
    placement.width = whole(*record, u"width");
    placement.height = whole(*record, u"height");
    // A window left off the left edge comes back to it; off the top or right it stays.
    placement.left = std::max(0, whole(*record, u"left"));
    placement.top = whole(*record, u"top");
    return placement;
}

void FormPreferences::save(const QString& screen_name, const WindowPlacement& current) {
    const QString formname = formname_of(screen_name);
    std::optional<store::Record> record = find(formname);
    if (!record) {
        store::Record fresh(preferences_table());
        fresh.set(u"formname", formname);
        fresh.set(u"machine", machine_);
        fresh.set(u"owidth", current.designed_width);
        fresh.set(u"oheight", current.designed_height);
        // Without an inserted record the update below would have nothing to change, so the
        // placement is dropped.
        if (!db_.insert(fresh)) {
            return;
        }
        // The branch for maximised windows reads `owidth` and `oheight`, which the fresh record
        // already holds, so no second query is needed.
        record = fresh;
    }
    QVariantMap changes{{QStringLiteral("windowstat"), current.windowstat}};
    if (current.windowstat == window_maximised) {
        // Restoring a maximised screen gives its designed size; its place is kept.
        changes[QStringLiteral("width")] = record->integer(u"owidth");
        changes[QStringLiteral("height")] = record->integer(u"oheight");
    } else {
        changes[QStringLiteral("width")] = current.width;
        changes[QStringLiteral("height")] = current.height;
        changes[QStringLiteral("left")] = current.left;
        changes[QStringLiteral("top")] = current.top;
    }
    db_.update(preferences_table(), changes, key_condition, {formname, machine_});
}

} // namespace runtime

#include "tavix/numbering.h"

#include "runtime/text.h"

#include <QSqlQuery>
#include <algorithm>

namespace tavix {
namespace {

const store::Table& counter_table() {
    return store::table(u"next4473");
}
const store::Table& forms_table() {
    return store::table(u"tavix_forms");
}

// Runs inside the exclusive transaction: reads the counter (creating it), skips numbers that a
// form already carries and stores the one after the result. 0 on any failure.
qint64 draw_locked(store::Database& db) {
    const store::Table& counter = counter_table();
    if (db.engine() == store::Engine::postgresql) {
        // FOR UPDATE alone cannot hold a counter row that does not exist yet: the very first
        // drawing must exclude the others as well, so the whole table is locked for writers.
        if (!db.exec(QStringLiteral("LOCK TABLE ") + store::quoted(counter.name) +
                     QStringLiteral(" IN EXCLUSIVE MODE"))) {
            return 0;
        }
    }
    auto q = db.exec(QStringLiteral("SELECT ") + store::quoted(u"next4473") +
                     QStringLiteral(" FROM ") + store::quoted(counter.name) + db.for_update());
    if (!q) {
        return 0;
    }
    qint64 candidate = 1;
    if (q->next()) {
        candidate = q->value(0).toLongLong();
    } else {
        store::Record first(counter);
        first.set(u"next4473", 1);
        if (!db.insert(first)) {
            return 0;
        }
    }
    // A counter damaged to 0 or below would hand out "no number" or a training number.
    candidate = std::max<qint64>(candidate, 1);
    for (;;) {
        const qint64 taken = db.count(forms_table(), QStringLiteral("tavix_num = ?"), {candidate});
        if (taken < 0) {
            return 0;
        }
        if (taken == 0) {
            break;
        }
        ++candidate;
    }
    if (!db.update(counter, {{QStringLiteral("next4473"), candidate + 1}}, {}, {})) {
        return 0;
    }
    return candidate;
}

} // namespace

qint64 next_training_number(store::Database& db) {
    auto q = db.exec(QStringLiteral("SELECT MIN(") + store::quoted(u"tavix_num") +
                     QStringLiteral(") FROM ") + store::quoted(forms_table().name));
    if (!q) {
        return 0;
    }
    const qint64 lowest = q->next() ? q->value(0).toLongLong() : 0;
    return lowest < 0 ? lowest - 1 : -1;
}

qint64 next_real_number(store::Database& db) {
    qint64 number = 0;
    if (!db.exclusive_retried([&] { return (number = draw_locked(db)) != 0; })) {
        return 0;
    }
    return number;
}

bool training_event(const store::Record& control) {
    return runtime::text_equals(control.text(u"type"), u"T");
}

qint64 next4473(store::Database& db, const store::Record& control) {
    if (training_event(control)) {
        return next_training_number(db);
    }
    return next_real_number(db);
}

} // namespace tavix

#pragma once
// The rows the store's own program writes for a station's sale, written straight into the
// store's tables: the control record, the form record and the firearm lines. For tests that
// play the store's side without its console.

#include "store/database.h"
#include "store/record.h"

#include <QString>
#include <gtest/gtest.h>
#include <vector>

namespace testing_support {

struct StoreEvent {
    qint64 event = 0;
    QString status;
    QString type = QStringLiteral("S");
    qint64 tavix_num = 0;
    QString fflmach;  // the store's station that started the sale
    bool form = true; // a form record and firearm lines; false when an earlier form is used
    int lines = 1;
    QString last; // the buyer's last name as the store filled it in; empty: none
};

// What was written, as written.
struct StoreEventRows {
    store::Record control{store::table(u"tavix_control")};
    store::Record form{store::table(u"tavix_forms")};
    std::vector<store::Record> guns;
};

// Firearm lines of a sale, numbered from 1 with serials SN1, SN2...
inline void write_store_guns(store::Database& db, qint64 event, qint64 tavix_num, int lines,
                             StoreEventRows* rows = nullptr) {
    for (int i = 1; i <= lines; ++i) {
        store::Record g(store::table(u"tavix_guns"));
        g.set(u"event", event);
        g.set(u"tavix_num", tavix_num);
        g.set(u"gunline", i);
        g.set(u"serial", QStringLiteral("SN%1").arg(i));
        ASSERT_TRUE(db.insert(g));
        if (rows != nullptr) {
            rows->guns.push_back(g);
        }
    }
}

// The form record of a sale and its firearm lines.
inline void write_store_form(store::Database& db, qint64 event, qint64 tavix_num,
                             const QString& last, int lines, StoreEventRows* rows = nullptr) {
    store::Record f(store::table(u"tavix_forms"));
    f.set(u"event", event);
    f.set(u"tavix_num", tavix_num);
    if (!last.isEmpty()) {
        f.set(u"e9_last", last);
    }
    ASSERT_TRUE(db.insert(f));
    if (rows != nullptr) {
        rows->form = f;
    }
    write_store_guns(db, event, tavix_num, lines, rows);
}

// The control record, then (with `form`) the form record and its firearm lines.
inline void write_store_event(store::Database& db, const StoreEvent& e,
                              StoreEventRows* rows = nullptr) {
    store::Record c(store::table(u"tavix_control"));
    c.set(u"event", e.event);
    c.set(u"status", e.status);
    c.set(u"type", e.type);
    c.set(u"tavix_num", e.tavix_num);
    c.set(u"fflmach", e.fflmach);
    ASSERT_TRUE(db.insert(c));
    if (rows != nullptr) {
        rows->control = c;
    }
    if (e.form) {
        write_store_form(db, e.event, e.tavix_num, e.last, e.lines, rows);
    }
}

} // namespace testing_support

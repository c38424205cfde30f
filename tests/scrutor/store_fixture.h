#pragma once
// A data folder on one engine with records put by their store names, and a snapshot of every
// table, so a test can show that a screen or a command changed nothing in the store.

#include "tests/normalise/print_qstring.h"
#include "tests/scrutor/ad_fixture.h"
#include "tests/support/data_folder.h"

#include <QStringList>
#include <algorithm>
#include <map>

namespace scrutor_tests {

struct Put {
    const char* table;
    Fields fields;
};

inline void put(store::Database& db, const Put& p) {
    store::Record r(store::table(QString::fromLatin1(p.table)));
    for (const auto& [name, value] : p.fields) {
        r.set(name, value);
    }
    ASSERT_TRUE(db.insert(r)) << p.table;
}

// Every table's rows as text, each table's rows sorted (the tables keep no order of their own).
// `except` names tables a screen may write (its window preferences).
inline std::map<QString, QStringList> snapshot(store::Database& db,
                                               const QStringList& except = {}) {
    std::map<QString, QStringList> out;
    for (const store::Table& t : store::all_tables()) {
        if (except.contains(t.name)) {
            continue;
        }
        QStringList rows;
        for (const store::Record& r : db.select(t)) {
            QStringList cells;
            for (const QVariant& v : r.values()) {
                cells << v.toString();
            }
            rows << cells.join(u'\x1f');
        }
        std::sort(rows.begin(), rows.end());
        out[t.name] = rows;
    }
    return out;
}

} // namespace scrutor_tests

#pragma once
// One-record A & D books for the formatting tests: the record's fields, and optionally its
// linked form and police record, given by their store names.

#include "scrutor/ad_format.h"
#include "store/database.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace scrutor_tests {

using Fields = std::vector<std::pair<const char16_t*, QVariant>>;

// Inserts one record of a store table, its fields given by name.
inline void put_record(store::Database& db, const char* table,
                       std::initializer_list<std::pair<const char16_t*, QVariant>> fields) {
    store::Record r(store::table(QString::fromLatin1(table)));
    for (const auto& [name, value] : fields) {
        r.set(name, value);
    }
    EXPECT_TRUE(db.insert(r)) << table;
}

struct AdCase {
    Fields record;
    std::optional<Fields> form = std::nullopt;   // no linked form
    std::optional<Fields> police = std::nullopt; // no police record
};

template <class P>
void fill(scrutor::AdBook& book, P& packed, const Fields& fields, const char* what) {
    for (const auto& [name, value] : fields) {
        if (!book.set(packed, name, value)) {
            ADD_FAILURE() << "no " << what << " field " << QString::fromUtf16(name).toStdString();
        }
    }
}

inline scrutor::AdBook book_of(const AdCase& c) {
    scrutor::AdBook book;
    scrutor::AdRecord r;
    fill(book, r, c.record, "record");
    if (c.form) {
        scrutor::AdForm f;
        fill(book, f, *c.form, "form");
        r.form = static_cast<int32_t>(book.forms.size());
        book.forms.push_back(f);
    }
    if (c.police) {
        scrutor::AdPolice p;
        fill(book, p, *c.police, "police");
        r.police = static_cast<int32_t>(book.police.size());
        book.police.push_back(p);
    }
    book.records.push_back(r);
    return book;
}

// The settings of the cases: the in-house entry, and the three A & D switches.
struct Switches {
    bool middle = false;
    bool id = false;
    bool ffl = false;
    QString consign_ffl = QString();
};

inline scrutor::AdSettings settings_of(const Switches& s) {
    scrutor::AdSettings out;
    out.gun.g_first = QStringLiteral("  STORE ");
    out.gun.g_last = QStringLiteral("INVENTORY ");
    out.gun.g_add = QStringLiteral("100 MAIN ST");
    out.gun.g_csz = QStringLiteral("LUBBOCK TX 79401");
    out.gun.g_date = QDate(2023, 12, 31);
    out.gun.g_ad_middle = s.middle;
    out.gun.g_ad_id = s.id;
    out.gun.g_ad_ffl = s.ffl;
    out.defaults.d_consign_ffl = s.consign_ffl;
    return out;
}

} // namespace scrutor_tests

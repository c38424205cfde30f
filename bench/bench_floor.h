#pragma once
// The engine's own floor under the A & D book: the C API reading every column of every row of
// the book's query on four connections over item ranges, as the loader cuts the book.

#include "scrutor/ad_load.h"

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace bench_support {

inline int64_t one_integer(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    int64_t v = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
        v = sqlite3_column_int64(s, 0);
    }
    sqlite3_finalize(s);
    return v;
}

// The floor: every column of every row of the book through the C API, four connections, each
// table's item range cut in four, as the loader reads it.
// `columns` and `ties` as ad_book_range_query takes them: by default the book's every column in
// the book's order.
inline bool sqlite_book_read(const QByteArray& file, std::atomic<int64_t>& rows,
                             scrutor::AdColumns columns = scrutor::AdColumns::all,
                             bool ties = true) {
    struct Range {
        bool history;
        int64_t low, high;
    };
    std::vector<Range> ranges;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        return false;
    }
    for (const bool history : {true, false}) {
        const char* low = history ? "SELECT coalesce(min(item), 0) FROM invt_history"
                                  : "SELECT coalesce(min(item), 0) FROM invt";
        const char* high = history ? "SELECT coalesce(max(item), -1) FROM invt_history"
                                   : "SELECT coalesce(max(item), -1) FROM invt";
        const int64_t lo = one_integer(db, low), hi = one_integer(db, high);
        const int64_t width = (hi - lo) / 4 + 1;
        for (int k = 0; k < 4 && hi >= lo; ++k) {
            ranges.push_back({history, lo + k * width, k == 3 ? hi : lo + (k + 1) * width - 1});
        }
    }
    sqlite3_close(db);
    const QByteArray sql[2] = {
        scrutor::ad_book_range_query(false, store::Engine::sqlite, columns, ties).toUtf8(),
        scrutor::ad_book_range_query(true, store::Engine::sqlite, columns, ties).toUtf8()};
    std::atomic<size_t> next{0};
    std::atomic<bool> ok{true};
    std::vector<std::thread> pool;
    for (int t = 0; t < 4; ++t) {
        pool.emplace_back([&] {
            sqlite3* c = nullptr;
            if (sqlite3_open_v2(file.constData(), &c, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                nullptr) != SQLITE_OK) {
                ok = false;
                return;
            }
            sqlite3_busy_timeout(c, 5000); // as the loader's readers wait
            for (size_t k = next++; k < ranges.size(); k = next++) {
                sqlite3_stmt* s = nullptr;
                const QByteArray& q = sql[ranges[k].history ? 1 : 0];
                if (sqlite3_prepare_v2(c, q.constData(), static_cast<int>(q.size()), &s, nullptr) !=
                    SQLITE_OK) {
                    std::fprintf(stderr, "bench_ad: %s\n", sqlite3_errmsg(c));
                    ok = false;
                    break;
                }
                sqlite3_bind_int64(s, 1, ranges[k].low);
                sqlite3_bind_int64(s, 2, ranges[k].high);
                int64_t n = 0;
                size_t touched = 0;
                const int columns = sqlite3_column_count(s);
                int rc = SQLITE_OK;
                while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                    for (int i = 0; i < columns; ++i) {
                        if (sqlite3_column_type(s, i) == SQLITE_TEXT) {
                            touched += static_cast<size_t>(sqlite3_column_bytes(s, i));
                        } else {
                            touched += static_cast<size_t>(sqlite3_column_int64(s, i));
                        }
                    }
                    ++n;
                }
                if (rc != SQLITE_DONE) {
                    std::fprintf(stderr, "bench_ad: %s\n", sqlite3_errmsg(c));
                    ok = false;
                }
                sqlite3_finalize(s);
                rows += n + (touched == 1 ? 1 : 0); // keeps the values' reads
            }
            sqlite3_close(c);
        });
    }
    for (std::thread& t : pool) {
        t.join();
    }
    return ok;
}

} // namespace bench_support

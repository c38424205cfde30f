#pragma once
// The engine's own floor under the A & D book: the C API (SQLite's, or libpq's COPY) reading every
// column of every row of the book's query on four connections over item ranges, as the loader
// cuts the book.

#include "scrutor/ad_load.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace bench_support {

// The CPU of every thread of this process so far, in seconds.
inline double process_cpu_s() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto s = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return s(u.ru_utime) + s(u.ru_stime);
}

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

// PostgreSQL's floor: libpq COPY of the book's rows in the loader's order, each table's item
// range cut in `connections` and read on as many connections at once (as the loader cuts it), or
// the whole book in one COPY. The server's CPU is not this process's.
inline bool pg_book_copy(PGconn* like, const QByteArray& search_path, int connections) {
    auto open = [&]() -> PGconn* {
        PGconn* c = scrutor::pg_connect_like(like);
        const char* v[] = {search_path.constData()};
        PQclear(PQexecParams(c, "SELECT set_config('search_path', $1, false)", 1, nullptr, v,
                             nullptr, nullptr, 0));
        return c;
    };
    auto copy = [](PGconn* c, const QByteArray& sql) {
        PGresult* res = PQexec(c, sql.constData());
        bool ok = PQresultStatus(res) == PGRES_COPY_OUT;
        PQclear(res);
        char* line = nullptr;
        int got = 0;
        while (ok && (got = PQgetCopyData(c, &line, 0)) > 0) {
            PQfreemem(line);
        }
        while ((res = PQgetResult(c)) != nullptr) {
            ok = ok && PQresultStatus(res) == PGRES_COMMAND_OK;
            PQclear(res);
        }
        return ok && got == -1;
    };
    if (connections == 1) {
        PGconn* c = open();
        const bool ok =
            copy(c, ("COPY (" + scrutor::ad_book_query(store::Engine::postgresql) + ") TO STDOUT")
                        .toUtf8());
        PQfinish(c);
        return ok;
    }
    struct Range {
        bool history;
        QByteArray low, high;
    };
    std::vector<Range> ranges;
    PGconn* first = open();
    for (const bool history : {true, false}) {
        PGresult* res = PQexec(first, history ? "SELECT min(item), max(item) FROM invt_history"
                                              : "SELECT min(item), max(item) FROM invt");
        if (PQresultStatus(res) == PGRES_TUPLES_OK && !PQgetisnull(res, 0, 0)) {
            const qlonglong lo = QByteArray(PQgetvalue(res, 0, 0)).toLongLong();
            const qlonglong hi = QByteArray(PQgetvalue(res, 0, 1)).toLongLong();
            const qlonglong width = (hi - lo) / connections + 1;
            for (int k = 0; k < connections; ++k) {
                ranges.push_back(
                    {history, QByteArray::number(lo + k * width),
                     QByteArray::number(k + 1 == connections ? hi : lo + (k + 1) * width - 1)});
            }
        }
        PQclear(res);
    }
    PQfinish(first);
    // The range's ends are bound as session values, as the loader binds them.
    QByteArray sql[2];
    for (const bool history : {false, true}) {
        QString q = scrutor::ad_book_range_query(history, store::Engine::postgresql);
        q.replace(q.indexOf(u'?'), 1, QStringLiteral("current_setting('bench.low')::bigint"));
        q.replace(q.indexOf(u'?'), 1, QStringLiteral("current_setting('bench.high')::bigint"));
        sql[history ? 1 : 0] = ("COPY (" + q + ") TO STDOUT").toUtf8();
    }
    std::atomic<size_t> next{0};
    std::atomic<bool> ok{true};
    std::vector<std::thread> pool;
    for (int t = 0; t < connections; ++t) {
        pool.emplace_back([&] {
            PGconn* c = open();
            for (size_t k = next++; k < ranges.size(); k = next++) {
                const char* low[] = {ranges[k].low.constData()};
                const char* high[] = {ranges[k].high.constData()};
                PQclear(PQexecParams(c, "SELECT set_config('bench.low', $1, false)", 1, nullptr,
                                     low, nullptr, nullptr, 0));
                PQclear(PQexecParams(c, "SELECT set_config('bench.high', $1, false)", 1, nullptr,
                                     high, nullptr, nullptr, 0));
                if (!copy(c, sql[ranges[k].history ? 1 : 0])) {
                    std::fprintf(stderr, "bench_ad: %s", PQerrorMessage(c));
                    ok = false;
                }
            }
            PQfinish(c);
        });
    }
    for (std::thread& t : pool) {
        t.join();
    }
    return ok;
}

} // namespace bench_support

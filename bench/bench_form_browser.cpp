// The form browser's event list on a store of 500,000 form events: the opening fill (the
// browser's start state), "All History" with every status ticked, and a name search, each
// against the same query read through the engine's C API (SQLite's, or libpq on a PostgreSQL
// folder) in the same run. Also the first screen of
// rows drawn (texts and business-day ages of the rows in view only).
//
//   bench_form_browser                          seeds a temporary store of 500,000 events
//   FORM_BENCH_EVENTS=N bench_form_browser      another size
//   FORM_BENCH_DATA=DIR bench_form_browser      an existing data folder (`ffl seed --forms N`),
//                                               SQLite or PostgreSQL
#include "bench/bench_store.h"
#include "ffl/demo_store.h"
#include "scrutor/form_events.h"
#include "scrutor/tavix_browser.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <libpq-fe.h>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

std::unique_ptr<QTemporaryDir> temp_dir;
QString data_dir;
const QDate today = QDate::currentDate();
std::map<std::string, double> ms; // mean time of each benchmark

bool prepare_store() {
    data_dir = qEnvironmentVariable("FORM_BENCH_DATA");
    if (!data_dir.isEmpty()) {
        return true;
    }
    const qint64 n = qEnvironmentVariableIsSet("FORM_BENCH_EVENTS")
                         ? qEnvironmentVariable("FORM_BENCH_EVENTS").toLongLong()
                         : 500000;
    temp_dir = std::make_unique<QTemporaryDir>();
    data_dir = temp_dir->path();
    auto db = bench_support::new_sqlite_store(data_dir, "bench_form_browser");
    if (!db) {
        return false;
    }
    QTextStream log(stderr);
    return ffl::seed_forms(*db, n, log, today);
}

std::unique_ptr<store::Database> open_store() {
    QString error;
    auto db = store::Database::open(data_dir, &error);
    if (!db) {
        std::fprintf(stderr, "bench_form_browser: %s\n", qPrintable(error));
    }
    return db;
}

scrutor::SearchState search(int which) {
    scrutor::SearchState s = scrutor::SearchState::start();
    if (which > 0) {
        s.msearch_age = scrutor::AgeOption::all_history;
        s.tick_all();
    }
    if (which == 2) {
        s.msearch_name = QStringLiteral("smith");
    }
    return s;
}

// PostgreSQL's floor: the list's own query through libpq on the store's connection, one result
// of every row, every value touched.
void bare_read_postgresql(benchmark::State& state, PGconn* c, const scrutor::EventQuery& q) {
    const QByteArray sql = scrutor::numbered_placeholders(q.sql);
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    texts.reserve(static_cast<size_t>(q.binds.size()));
    for (const QVariant& v : q.binds) {
        texts.push_back(v.typeId() == QMetaType::Bool ? QByteArray(v.toBool() ? "t" : "f")
                                                      : v.toString().toUtf8());
        values.push_back(v.isNull() ? nullptr : texts.back().constData());
    }
    qint64 rows = 0;
    for (auto _ : state) {
        PGresult* res = PQexecParams(c, sql.constData(), static_cast<int>(values.size()), nullptr,
                                     values.data(), nullptr, nullptr, 0);
        if (PQresultStatus(res) != PGRES_TUPLES_OK) {
            state.SkipWithError(PQerrorMessage(c));
        }
        rows = PQntuples(res);
        const int columns = PQnfields(res);
        size_t touched = 0;
        for (int r = 0; r < rows; ++r) {
            for (int k = 0; k < columns; ++k) {
                touched += static_cast<size_t>(PQgetlength(res, r, k)) +
                           static_cast<unsigned char>(*PQgetvalue(res, r, k));
            }
        }
        PQclear(res);
        benchmark::DoNotOptimize(touched);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// The floor: the list's own query through the engine's C API on the same connection, every value
// of every row fetched and touched (a text by its bytes, a number as a number).
void bare_read(benchmark::State& state, int which) {
    auto db = open_store();
    const scrutor::EventQuery q = scrutor::event_list_query(*db, search(which), today, false);
    const QVariant handle = db->connection().driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        bare_read_postgresql(state, *static_cast<PGconn* const*>(handle.data()), q);
        return;
    }
    sqlite3* c = *static_cast<sqlite3* const*>(handle.data());
    const QByteArray sql = q.sql.toUtf8();
    qint64 rows = 0;
    for (auto _ : state) {
        rows = 0;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(c, sql.constData(), static_cast<int>(sql.size()), &stmt, nullptr);
        std::vector<QByteArray> texts; // kept alive while bound
        for (int i = 0; i < q.binds.size(); ++i) {
            const QVariant& v = q.binds[i];
            if (v.typeId() == QMetaType::QString) {
                texts.push_back(v.toString().toUtf8());
                sqlite3_bind_text(stmt, i + 1, texts.back().constData(),
                                  static_cast<int>(texts.back().size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
            }
        }
        const int columns = sqlite3_column_count(stmt);
        size_t touched = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int k = 0; k < columns; ++k) {
                touched += sqlite3_column_type(stmt, k) == SQLITE_TEXT
                               ? static_cast<size_t>(sqlite3_column_bytes(stmt, k))
                               : static_cast<size_t>(sqlite3_column_int64(stmt, k));
            }
            ++rows;
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(touched);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void fill(benchmark::State& state, int which) {
    auto db = open_store();
    const scrutor::SearchState s = search(which);
    size_t rows = 0;
    for (auto _ : state) {
        scrutor::FormEventList list;
        scrutor::fill_event_list(*db, s, today, list);
        rows = list.size();
        benchmark::DoNotOptimize(list.rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["bytes_per_row"] = static_cast<double>(sizeof(scrutor::FormEvent));
}

void BM_opening_bare(benchmark::State& s) {
    bare_read(s, 0);
}
void BM_opening_fill(benchmark::State& s) {
    fill(s, 0);
}
void BM_all_history_bare(benchmark::State& s) {
    bare_read(s, 1);
}
void BM_all_history_fill(benchmark::State& s) {
    fill(s, 1);
}
void BM_name_search_bare(benchmark::State& s) {
    bare_read(s, 2);
}
void BM_name_search_fill(benchmark::State& s) {
    fill(s, 2);
}

// What a screen of 40 rows costs once the list is there: every column's text, the business-day
// age of each delayed check among them.
void BM_first_screen_texts(benchmark::State& state) {
    auto db = open_store();
    scrutor::TavixBrowserLogic logic(
        {*db, data_dir, runtime::DefaultSettings{}, QString(), [] { return today; }});
    logic.state() = search(1);
    logic.fill();
    for (auto _ : state) {
        for (size_t r = 0; r < 40 && r < logic.list().size(); ++r) {
            for (int c = 0; c < 6; ++c) {
                QString t = logic.list_text(r, c);
                benchmark::DoNotOptimize(t);
            }
        }
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            std::string name = r.benchmark_name();
            name = name.substr(0, name.find('/'));
            ms[name] = r.GetAdjustedRealTime(); // time unit: milliseconds
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

BENCHMARK(BM_opening_bare)->Unit(benchmark::kMillisecond)->Iterations(20)->MeasureProcessCPUTime();
BENCHMARK(BM_opening_fill)->Unit(benchmark::kMillisecond)->Iterations(20)->MeasureProcessCPUTime();
BENCHMARK(BM_all_history_bare)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_all_history_fill)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_name_search_bare)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_name_search_fill)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_first_screen_texts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->MeasureProcessCPUTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!prepare_store()) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* what : {"opening", "all_history", "name_search"}) {
        const std::string w(what);
        const double bare = ms["BM_" + w + "_bare"];
        const double filled = ms["BM_" + w + "_fill"];
        if (bare > 0 && filled > 0) {
            std::printf("%-12s fill %9.1f ms   bare read %9.1f ms   fill / bare %.2fx\n", what,
                        filled, bare, filled / bare);
        }
    }
    benchmark::Shutdown();
    return 0;
}

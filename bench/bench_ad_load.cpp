// Loading the whole A & D book against the C API reading the same joined rows, in one run. The
// figures to read: the ratio of the two times and the book's bytes per firearm. Also the book of
// the list's fields (the browser's and `ffl ad search`'s) against the C API reading exactly the
// rows that loader reads, and each order built from that book.
//
//   bench_ad_load                       seeds a temporary book of 1,000,000 firearms
//   AD_BENCH_FIREARMS=N bench_ad_load   another size
//   AD_BENCH_DATA=DIR bench_ad_load     an existing data folder (see `ffl seed --firearms N`)
#include "bench/bench_floor.h"
#include "bench/bench_ratio.h"
#include "bench/bench_store.h"
#include "ffl/demo_store.h"
#include "scrutor/ad_load.h"
#include "scrutor/ad_orders.h"
#include "store/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> temp_dir;
QString data_dir;
double bytes_per_row = 0;
double list_bytes_per_row = 0;

bool prepare_book() {
    data_dir = qEnvironmentVariable("AD_BENCH_DATA");
    if (!data_dir.isEmpty()) {
        return true;
    }
    const qint64 n = qEnvironmentVariableIsSet("AD_BENCH_FIREARMS")
                         ? qEnvironmentVariable("AD_BENCH_FIREARMS").toLongLong()
                         : 1000000;
    temp_dir = std::make_unique<QTemporaryDir>();
    data_dir = temp_dir->path();
    auto db = bench_support::new_sqlite_store(data_dir, "bench_ad_load");
    if (!db) {
        return false;
    }
    QTextStream log(stderr);
    return ffl::seed_firearms(*db, n, log);
}

std::unique_ptr<store::Database> open_book() {
    QString error;
    auto db = store::Database::open(data_dir, &error);
    if (!db) {
        std::fprintf(stderr, "bench_ad_load: %s\n", qPrintable(error));
    }
    return db;
}

// The floor: the C API reading the book's columns on four connections over item ranges, as the
// loader cuts it (`columns`, `ties` as ad_book_range_query takes them).
void c_api_read(benchmark::State& state, scrutor::AdColumns columns, bool ties) {
    const QByteArray file = QDir(data_dir).filePath(QStringLiteral("store.db")).toUtf8();
    std::atomic<int64_t> rows{0};
    for (auto _ : state) {
        rows = 0;
        if (!bench_support::sqlite_book_read(file, rows, columns, ties)) {
            state.SkipWithError("the book could not be read");
        }
    }
    state.counters["rows"] = static_cast<double>(rows.load());
}

void book_load(benchmark::State& state, scrutor::AdColumns columns, double* bytes_out) {
    auto db = open_book();
    const scrutor::AdSettings settings;
    size_t rows = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        scrutor::AdBook book =
            scrutor::load_ad_book(*db, settings, {}, scrutor::AdReader::engine, 16384, columns);
        rows = book.size();
        bytes = book.memory_bytes();
        benchmark::DoNotOptimize(book.records.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    *bytes_out = rows == 0 ? 0 : static_cast<double>(bytes) / static_cast<double>(rows);
    state.counters["bytes_per_row"] = *bytes_out;
}

// Every column of the book in the book's order, and the book with every field.
void BM_c_api_read(benchmark::State& state) {
    c_api_read(state, scrutor::AdColumns::all, true);
}
void BM_ad_book_load(benchmark::State& state) {
    book_load(state, scrutor::AdColumns::all, &bytes_per_row);
}
// The list's columns by item alone, as the SQLite loader reads them, and the list's book.
void BM_c_api_read_list(benchmark::State& state) {
    c_api_read(state, scrutor::AdColumns::list, false);
}
void BM_ad_book_load_list(benchmark::State& state) {
    book_load(state, scrutor::AdColumns::list, &list_bytes_per_row);
}

// One order of the list's book, built alone (the screen builds the others meanwhile).
void BM_ad_order(benchmark::State& state) {
    static const scrutor::AdBook book = [] {
        auto db = open_book();
        return scrutor::load_ad_book(*db, scrutor::AdSettings(), {}, scrutor::AdReader::engine,
                                     16384, scrutor::AdColumns::list);
    }();
    const auto order = static_cast<scrutor::AdOrder>(state.range(0));
    state.SetLabel(scrutor::ad_column_of(order).name);
    for (auto _ : state) {
        benchmark::DoNotOptimize(scrutor::build_ad_order(book, {}, order).data());
    }
}

} // namespace

// Real time for the ratio; CPU of every thread of the process.
BENCHMARK(BM_c_api_read)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_ad_book_load)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_c_api_read_list)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_ad_book_load_list)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_ad_order)
    ->DenseRange(0, static_cast<int>(scrutor::ad_order_count) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!prepare_book()) {
        return 1;
    }
    bench_support::RatioReporter reporter("BM_ad_book_load", "BM_c_api_read");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.ratio() > 0) {
        std::printf("load / C API read: %.2fx   memory: %.0f bytes per firearm\n", reporter.ratio(),
                    bytes_per_row);
    }
    // The list's pair, from the same run's figures.
    std::printf("list's fields: %.0f bytes per firearm (the two times above, BM_*_list)\n",
                list_bytes_per_row);
    benchmark::Shutdown();
    return 0;
}

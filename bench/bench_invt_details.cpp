// Merging firearm details into the A & D browser's item list: one query per category, joined in
// one pass, for lists of up to a million items.
#include "bench/bench_store.h"
#include "runtime/invt_details.h"
#include "store/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// Equals the largest Arg of the benchmark, so every item in the lists has a gun row to match.
constexpr qint64 stored_guns = 200000;

struct Store {
    Store() {
        db = bench_support::new_sqlite_store(dir.path(), "store");
        if (!db) {
            std::abort();
        }
        // One transaction holds all the inserts; otherwise SQLite would commit each row by itself
        // and the set-up would be far slower.
        db->begin_exclusive();
        store::Record gun(store::table(u"invt_guns"));
        for (qint64 i = 1; i <= stored_guns; ++i) {
            gun.set(u"item", i);
            gun.set(u"serial", QStringLiteral("SN%1").arg(i));
            gun.set(u"gunman", QStringLiteral("Maker"));
            // Spreads the dates over 2023: item 364 gets 31 December and item 365 wraps to 1
            // January.
            gun.set(u"gundate", QDate(2023, 1, 1).addDays(i % 365));
            db->insert(gun);
        }
        db->commit();
    }
    // Declared before db, so the database closes before its folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;
};

// Filled on first use and then shared by the three list sizes, outside the timed loop.
Store& shared_store() {
    static Store s;
    return s;
}

void BM_LoadDetails(benchmark::State& state) {
    Store& s = shared_store();
    const auto n = static_cast<qint64>(state.range(0));
    std::vector<store::Record> items;
    items.reserve(static_cast<size_t>(n));
    store::Record item(store::table(u"invt_master"));
    // Counts down, so the list is in the reverse of the order in which the guns were stored.
    for (qint64 i = n; i >= 1; --i) {
        item.set(u"item", i);
        // One category for all items, so the firearm query is the one measured.
        item.set(u"catid", 2);
        items.push_back(item);
    }
    for (auto _ : state) {
        // The list is not reset between iterations, so later passes work on records that have
        // already been through a merge.
        runtime::load_invt_master_details(*s.db, items);
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LoadDetails)->Arg(1000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

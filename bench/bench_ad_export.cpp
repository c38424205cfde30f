// The A & D data file of the whole book against `sqlite3 -csv` writing the same columns of the
// same joined rows, side by side in one run. The figure to read: the ratio of the two times. The
// CPU column is every thread's of this process (the writer composes on several), and sqlite3's
// own CPU is its counter `child_cpu_ms`.
//
//   bench_ad_export                       seeds a temporary book of 1,000,000 firearms
//   AD_BENCH_FIREARMS=N bench_ad_export   another size
//   AD_BENCH_DATA=DIR bench_ad_export     an existing data folder (see `ffl seed --firearms N`)
#include "bench/bench_ratio.h"
#include "bench/bench_store.h"
#include "ffl/demo_store.h"
#include "scrutor/ad_export.h"
#include "scrutor/ad_load.h"
#include "store/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <numeric>
#include <sys/resource.h>

namespace {

// Filled only when a book is seeded. Being global, it keeps the seeded folder until the program
// ends, which the sqlite3 benchmark needs as it opens the file by path.
std::unique_ptr<QTemporaryDir> temp_dir;
QTemporaryDir out_dir;
QString data_dir;
// Loaded once before the benchmarks, so the export is timed from memory without the load.
scrutor::AdBook book;
// Row indexes into the book, in its own order, passed to the export as its scope.
std::vector<uint32_t> all_rows;

// Must succeed before the benchmarks run, since it fills the globals they read. Both sources of
// data end in the same open and load.
bool prepare_book() {
    data_dir = qEnvironmentVariable("AD_BENCH_DATA");
    if (data_dir.isEmpty()) {
        const qint64 n = qEnvironmentVariableIsSet("AD_BENCH_FIREARMS")
                             ? qEnvironmentVariable("AD_BENCH_FIREARMS").toLongLong()
                             : 1000000;
        temp_dir = std::make_unique<QTemporaryDir>();
        data_dir = temp_dir->path();
        // Closed at the end of this block, before the folder is opened again below.
        auto db = bench_support::new_sqlite_store(data_dir, "bench_ad_export");
        QTextStream log(stderr);
        if (!db || !ffl::seed_firearms(*db, n, log)) {
            return false;
        }
    }
    QString error;
    auto db = store::Database::open(data_dir, &error);
    if (!db) {
        std::fprintf(stderr, "bench_ad_export: %s\n", qPrintable(error));
        return false;
    }
    QElapsedTimer t;
    t.start();
    book = scrutor::load_ad_book(*db, scrutor::AdSettings());
    std::printf("book of %zu firearms loaded in %.2f s (not part of either figure)\n", book.size(),
                static_cast<double>(t.elapsed()) / 1e3);
    all_rows.resize(book.size());
    // Selects the whole book: three firearms give 0, 1, 2.
    std::iota(all_rows.begin(), all_rows.end(), 0u);
    return true;
}

// The same joined rows as the book's load, with the twenty columns composed as far as SQL can.
QString sqlite_query() {
    // Keeps only the part from FROM on, so that the twenty columns can replace the book's own
    // select list. The cut relies on this exact text being in ad_book_query(); if the query
    // changes, this must change with it.
    QString from = scrutor::ad_book_query();
    from = from.mid(from.indexOf(QStringLiteral(" FROM (SELECT 0 AS src,")));
    // Numbering the parameter lets one .parameter set supply every place it occurs: "= ?" becomes
    // "= ?1".
    from.replace(QStringLiteral("= ?"), QStringLiteral("= ?1"));
    return QStringLiteral(
               "SELECT g.gunnum, i.item, g.guntype, g.serial, g.gunman, g.gunmod, g.guncal,"
               " g.gunimport, g.gunimportc, CASE WHEN g.gunnew THEN 'New' ELSE 'Used' END,"
               " strftime('%m/%d/%y', i.itemdate),"
               " trim(g.gunafirst || ' ' || g.gunamid || ' ' || g.gunalast), g.gunaadd,"
               " replace(replace(g.gunacsz, ',', ''), '  ', ' '),"
               " trim(g.gunadlnsta || ' ' || g.gunaidtype || ' ' || g.gunadln),"
               " strftime('%m/%d/%y', coalesce(f.e36_dot, g.gundate)),"
               " trim(coalesce(f.e9_frst, g.gunfirst) || ' ' || coalesce(f.e9_last, g.gunlast)),"
               " coalesce(p.complaint, g.gunadd),"
               " replace(replace(g.guncsz, ',', ''), '  ', ' '),"
               " trim(coalesce(f.e26a_ia || ' ' || f.e26a_type || ' ' || f.e26a_num,"
               " g.gundlnsta || ' ' || g.gundln))") +
           from;
}

// The CPU of the children this process has waited for, in milliseconds.
double children_cpu_ms() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

void BM_sqlite3_csv(benchmark::State& state) {
    const QString out = out_dir.filePath(QStringLiteral("sqlite3.csv"));
    const QString db = QDir(data_dir).filePath(QString::fromLatin1(store::sqlite_file_name));
    const double before = children_cpu_ms();
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(out);
        p.start(QStringLiteral("sqlite3"),
                {QStringLiteral("-readonly"), QStringLiteral("-csv"), QStringLiteral("-cmd"),
                 QStringLiteral(".parameter set ?1 2"), db, sqlite_query()});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            state.SkipWithError("sqlite3 failed (is the sqlite3 package installed?)");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(QFileInfo(out).size());
    state.counters["child_cpu_ms"] =
        (children_cpu_ms() - before) / static_cast<double>(state.iterations());
}

// Writes the book already in memory under the same name in each pass; its size is read back from
// the path the writer returns.
void BM_ad_export(benchmark::State& state) {
    const scrutor::AdSettings settings;
    qint64 bytes = 0;
    for (auto _ : state) {
        const scrutor::WriteResult w = scrutor::write_ad_data_file(
            out_dir.path(), QStringLiteral("export.csv"), book, all_rows, settings);
        if (!w.ok) {
            state.SkipWithError(qPrintable(w.error));
            return;
        }
        bytes = QFileInfo(w.path).size();
    }
    state.counters["rows"] = static_cast<double>(all_rows.size());
    state.counters["bytes"] = static_cast<double>(bytes);
}

} // namespace

BENCHMARK(BM_sqlite3_csv)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ad_export)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Takes the benchmark library's own flags before the costly seeding and loading begin.
    benchmark::Initialize(&argc, argv);
    if (!prepare_book()) {
        return 1;
    }
    bench_support::RatioReporter reporter("BM_ad_export", "BM_sqlite3_csv");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints no summary without a positive ratio.
    if (reporter.ratio() > 0) {
        std::printf("A & D data file / sqlite3 -csv: %.2fx\n", reporter.ratio());
    }
    benchmark::Shutdown();
    return 0;
}

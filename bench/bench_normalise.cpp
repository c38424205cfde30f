// Normalising typed text (every answer the buyer saves goes through it) and finding the places of
// one postal code in a full ZIP table (the shipped list when present, else ~41,000 made-up rows).
#include "bench/bench_store.h"
#include "runtime/dialogs.h"
#include "runtime/smart_proper.h"
#include "tavix/postal_lookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// Typed names and descriptions of about 40 characters, in the mix of cases buyers type.
const QStringList& names() {
    static const QStringList list = {
        QStringLiteral("MARY-KATE O'NEIL-MCDONALD OF INDIANAPOLIS"),
        QStringLiteral("123 NORTH MAIN ST APT #B12, KNOXVILLE, TN"),
        QStringLiteral("acme trading llc dba acme pawn and guns"),
        QStringLiteral("SMITH & WESSON M&P/PISTOL W/2 MAGS IN BOX"),
        QStringLiteral("14KT YG RING 2.5 DWT W/0 STONES, SIZE 7.5"),
        QStringLiteral("Henry (Hank) Jones III of Portland, OR"),
        QStringLiteral("PO BOX 1234 ST.LOUIS, MO 63101 USA NW SE"),
        QStringLiteral("jean-étienne de la fontaine, montréal qc"),
    };
    return list;
}

void BM_smart_proper(benchmark::State& state) {
    const QStringList& texts = names();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(runtime::smart_proper(texts[i]));
        // Cycles through the eight texts, so the reported time is an average over the mix, not the
        // cost of one text.
        i = (i + 1) % texts.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("texts");
}
BENCHMARK(BM_smart_proper);

// Fills the ZIP table once and remembers the code of each inserted row, so that the lookups ask
// for codes that exist. Without a database there is nothing to measure, and it aborts.
struct ZipStore {
    ZipStore() {
        db = bench_support::new_sqlite_store(dir.path(), "store");
        if (!db) {
            std::abort();
        }
        // Either loader runs inside this one transaction, which spares a commit for each row.
        db->begin_exclusive();
        if (!load_shipped_list()) {
            make_up_rows();
        }
        db->commit();
        std::fprintf(stderr, "zipcode rows: %lld\n", static_cast<long long>(rows));
    }

    // Returns false both when the file cannot be opened and when it yields no row, so a list with
    // only a header also leads to the made-up rows.
    bool load_shipped_list() {
        QFile file(QStringLiteral(SOURCE_ROOT "/data/zipcodes_us.tsv"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            return false;
        }
        QTextStream in(&file);
        in.readLine(); // header
        store::Record r(store::table(u"zipcode"));
        while (!in.atEnd()) {
            const QStringList f = in.readLine().split(u'\t');
            // Blank and short lines are passed over because f[3] needs four fields; further fields
            // are ignored.
            if (f.size() < 4) {
                continue;
            }
            r.set(u"zipcode", f[0]);
            r.set(u"city", f[1]);
            r.set(u"state", f[2]);
            r.set(u"county", f[3]);
            db->insert(r);
            ++rows;
            // One entry per row, not per distinct code: a code with three places is in the list
            // three times and is looked up more often.
            codes.push_back(f[0]);
        }
        return rows > 0;
    }

    void make_up_rows() {
        static const char* states[] = {"AL", "CA", "FL", "NY", "TN", "TX", "WA", "WY"};
        store::Record r(store::table(u"zipcode"));
        for (int i = 0; i < 41000; ++i) {
            // Padded to five digits and distinct for each row: i = 0 gives 00501 and i = 40999
            // gives 82499.
            const QString code = QStringLiteral("%1").arg(501 + i * 2, 5, 10, QChar(u'0'));
            r.set(u"zipcode", code);
            r.set(u"city", QStringLiteral("City %1").arg(i % 7000));
            // As 7000 is a multiple of 8, a city number stays in one state. Texas, at index 5,
            // gets 5,125 of the rows but only 875 different city names, which is what
            // BM_cities_of_texas works on.
            r.set(u"state", QString::fromLatin1(states[i % 8]));
            r.set(u"county", QStringLiteral("County %1").arg(i % 900));
            db->insert(r);
            ++rows;
            codes.push_back(code);
        }
    }

    // Declared before db, so that the database is closed before the folder goes.
    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;
    qint64 rows = 0;
    QStringList codes;
};

// Built by the first benchmark that needs it, before its timed loop; a run of BM_smart_proper
// alone never fills the table.
ZipStore& zip_store() {
    static ZipStore s;
    return s;
}

// Answers with the first place at once, so a code with several places does not hold up the loop.
struct FirstRow : tavix::PostalPicker {
    int pick(const std::vector<store::Record>&, bool) override { return 0; }
};

void BM_select_zipcode(benchmark::State& state) {
    ZipStore& s = zip_store();
    FirstRow picker;
    runtime::ScriptedDialogs dialogs;
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tavix::select_zipcode(*s.db, s.codes[i], picker, dialogs));
        // A long stride keeps successive lookups away from neighbouring rows. With 41,000 codes
        // the indexes run 0, 7919, ... 39595, 6514, and all are visited before one repeats, since
        // 7919 shares no factor with 41,000.
        i = (i + 7919) % s.codes.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_select_zipcode)->Unit(benchmark::kMicrosecond);

void BM_states_usa(benchmark::State& state) {
    ZipStore& s = zip_store();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tavix::states_usa(*s.db));
    }
}
BENCHMARK(BM_states_usa)->Unit(benchmark::kMillisecond);

void BM_cities_of_texas(benchmark::State& state) {
    ZipStore& s = zip_store();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tavix::cities_of_state(*s.db, QStringLiteral("TX")));
    }
}
BENCHMARK(BM_cities_of_texas)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

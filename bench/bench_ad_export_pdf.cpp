// The printed A & D report written as a PDF: rows per second and the memory it takes, for two
// lengths of report, to show that memory stays flat however long the report is. The peak is the
// process's high-water mark, reset after the book is loaded, so it counts the report alone.
//
//   bench_ad_export_pdf                       seeds a temporary book of 100,000 firearms
//   AD_BENCH_FIREARMS=N bench_ad_export_pdf   another size
//   AD_BENCH_DATA=DIR bench_ad_export_pdf     an existing data folder (see `ffl seed --firearms N`)
//   AD_BENCH_ROWS=N                           the longer report's rows (default 100,000)
#include "bench/bench_memory.h"
#include "bench/bench_store.h"
#include "ffl/demo_store.h"
#include "reports/output.h"
#include "scrutor/ad_load.h"
#include "scrutor/ad_report_layout.h"
#include "store/database.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>

namespace {

using bench_support::status_kb;

void reset_peak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) {
        f.write("5");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QTemporaryDir temp;
    QString data_dir = qEnvironmentVariable("AD_BENCH_DATA");
    if (data_dir.isEmpty()) {
        const qint64 n = qEnvironmentVariableIsSet("AD_BENCH_FIREARMS")
                             ? qEnvironmentVariable("AD_BENCH_FIREARMS").toLongLong()
                             : 100000;
        data_dir = temp.path();
        auto db = bench_support::new_sqlite_store(data_dir, "bench_ad_export_pdf");
        QTextStream log(stderr);
        if (!db || !ffl::seed_firearms(*db, n, log)) {
            return 1;
        }
    }
    QString error;
    auto db = store::Database::open(data_dir, &error);
    if (!db) {
        std::fprintf(stderr, "bench_ad_export_pdf: %s\n", qPrintable(error));
        return 1;
    }
    const scrutor::AdSettings settings;
    const scrutor::AdBook book = scrutor::load_ad_book(*db, settings);
    const size_t longest = std::min<size_t>(
        book.size(), qEnvironmentVariableIsSet("AD_BENCH_ROWS")
                         ? static_cast<size_t>(qEnvironmentVariable("AD_BENCH_ROWS").toLongLong())
                         : 100000);
    std::vector<uint32_t> scope(longest);
    std::iota(scope.begin(), scope.end(), 0u);
    std::printf("book of %zu firearms loaded; RSS %ld kB\n", book.size(), status_kb("VmRSS"));

    for (const size_t rows : {longest / 10, longest}) {
        reset_peak();
        const long before = status_kb("VmRSS");
        QElapsedTimer t;
        t.start();
        scrutor::AdReportRows report_rows(book, std::span<const uint32_t>(scope.data(), rows),
                                          settings, db.get());
        scrutor::AdReportLayout layout(scrutor::AdLayout::repogunm_2022, scrutor::AdReportGlobals{},
                                       report_rows);
        reports::Report report(layout.report_layout(), layout);
        const QString path = temp.filePath(QStringLiteral("report.pdf"));
        if (!reports::write_pdf(report, path, &error)) {
            std::fprintf(stderr, "bench_ad_export_pdf: %s\n", qPrintable(error));
            return 1;
        }
        const double s = static_cast<double>(t.elapsed()) / 1e3;
        const long peak = status_kb("VmHWM");
        std::printf("%7zu rows, %6d pages: %6.2f s, %8.0f rows/s, PDF %6.1f MB, "
                    "RSS before %ld kB, peak %ld kB (+%ld kB)\n",
                    rows, layout.page_count(), s, static_cast<double>(rows) / s,
                    static_cast<double>(QFileInfo(path).size()) / 1e6, before, peak, peak - before);
    }
    return 0;
}

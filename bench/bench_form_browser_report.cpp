// Writing long reports as PDF: memory must not grow with the report. A report of 1,000,000
// generated rows, then the form browser's audit report of "All History" with every status on a
// store of 500,000 events. Prints the time, the pages and the resident memory as the pages are
// written (a small timed harness; each is written once).
//
//   bench_form_browser_report                      seeds a temporary store of 500,000 events
//   FORM_BENCH_EVENTS=N bench_form_browser_report  another size
//   FORM_BENCH_DATA=DIR bench_form_browser_report  an existing data folder (`ffl seed --forms N`)
#include "bench/bench_memory.h"
#include "bench/bench_store.h"
#include "ffl/demo_store.h"
#include "reports/output.h"
#include "scrutor/audit_report.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Gives -1 when /proc cannot be read; the whole-number divisions by 1024 in write() then print
// that as 0 MB.
long rss_kb() {
    return bench_support::status_kb("VmRSS");
}

// Builds each row from its index when asked and keeps only a count, so growth in memory during the
// run does not come from rows stored here.
class GeneratedRows : public reports::ReportSource {
public:
    explicit GeneratedRows(qint64 n) : n_(n) {}
    qint64 row_count() override { return n_; }
    bool single_line_rows() const override { return true; }
    // Appends to out without clearing it and does not clip the range to n_, so the caller must ask
    // only for rows that exist.
    void fetch(qint64 first, qint64 count, std::vector<reports::Band>& out) override {
        for (qint64 i = first; i < first + count; ++i) {
            reports::Band b;
            // The cells follow the columns of the audit layout that main pairs with this source,
            // so their order and number must change with it. Index 9973 gives number 9974,
            // customer 0 again (the names repeat every 9,973 rows) and last cell 109973.
            b.cells << QString::number(i + 1) << QStringLiteral("12/22/26")
                    << QStringLiteral("10:15 am") << QStringLiteral("MIKE")
                    << QStringLiteral("CUSTOMER %1, NAME").arg(i % 9973) << QStringLiteral("Sale")
                    << QStringLiteral("NICS Proceed") << QStringLiteral("NTN%1").arg(i)
                    << QStringLiteral("2.00") << QStringLiteral("Paperless")
                    << QString::number(100000 + i);
            out.push_back(std::move(b));
        }
    }

private:
    qint64 n_;
};

// Writes the report and prints its figures.
bool write(reports::Report& report, const QString& path, const char* what) {
    QElapsedTimer t;
    t.start();
    const long before = rss_kb();
    long at_tenth = 0;
    long peak = before;
    // Memory is sampled only when the writer reports progress, so the peak is the highest of these
    // samples and the starting value, not the kernel's own high-water mark.
    const reports::Progress progress = [&](qint64 done, qint64 total) {
        const long now = rss_kb();
        peak = std::max(peak, now);
        // Taken once, at the first call at or past a tenth: with a total of 40, done = 4 gives 40
        // >= 40. The 0 doubles as the mark for "not taken yet". A final peak close to this figure
        // shows that memory stopped growing early.
        if (at_tenth == 0 && done * 10 >= total) {
            at_tenth = now;
        }
        return true;
    };
    QString error;
    if (!reports::write_pdf(report, path, &error, progress)) {
        std::fprintf(stderr, "%s: %s\n", what, qPrintable(error));
        return false;
    }
    // The units differ: the PDF size is in millions of bytes, while memory is kB / 1024 cut to a
    // whole number, so 262,143 kB prints as 255 MB.
    std::printf("%-28s %8lld rows %7d pages %8.1f s  %6.1f MB PDF   RSS before %ld MB, at 10%% of "
                "the pages %ld MB, peak %ld MB\n",
                what, static_cast<long long>(report.total_rows()), report.page_count(),
                t.elapsed() / 1000.0, QFileInfo(path).size() / 1e6, before / 1024, at_tenth / 1024,
                peak / 1024);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QGuiApplication is built, as that is when Qt chooses its platform plugin. A
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QTemporaryDir out;

    GeneratedRows rows(1000000);
    reports::Report generated(scrutor::audit_report_layout(QStringLiteral("DEMO PAWN & GUN"),
                                                           QDate::currentDate(),
                                                           scrutor::SearchState::start()),
                              rows);
    if (!write(generated, out.filePath(QStringLiteral("generated.pdf")),
               "1,000,000 generated rows")) {
        return 1;
    }

    // Stays null when FORM_BENCH_DATA names a folder, so that folder is never removed. Otherwise
    // it owns the seeded store, and it is declared before the db opened below so that the database
    // closes before the folder is deleted.
    std::unique_ptr<QTemporaryDir> store_dir;
    QString data_dir = qEnvironmentVariable("FORM_BENCH_DATA");
    if (data_dir.isEmpty()) {
        store_dir = std::make_unique<QTemporaryDir>();
        data_dir = store_dir->path();
        // This handle lives only for the seeding; the store is opened again below, by the same
        // path as an existing folder.
        auto db = bench_support::new_sqlite_store(data_dir, "bench_form_browser_report");
        QTextStream log(stderr);
        // A value that is set but is not a number becomes 0 events, not the default.
        const qint64 n = qEnvironmentVariableIsSet("FORM_BENCH_EVENTS")
                             ? qEnvironmentVariable("FORM_BENCH_EVENTS").toLongLong()
                             : 500000;
        if (!db || !ffl::seed_forms(*db, n, log, QDate::currentDate())) {
            return 1;
        }
    }
    QString error;
    auto db = store::Database::open(data_dir, &error);
    if (!db) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // One search state both selects the events and goes into the report's layout, so the two must
    // not be given different states.
    scrutor::SearchState s = scrutor::SearchState::start();
    s.msearch_age = scrutor::AgeOption::all_history;
    s.tick_all();
    scrutor::FormEventList list;
    if (!scrutor::fill_event_list(*db, s, QDate::currentDate(), list)) {
        return 1;
    }
    scrutor::BusinessAges ages(runtime::DefaultSettings{}, QDate::currentDate());
    scrutor::AuditReportSource source(*db, list, ages);
    reports::Report audit(
        scrutor::audit_report_layout(QStringLiteral("DEMO PAWN & GUN"), QDate::currentDate(), s),
        source);
    return write(audit, out.filePath(QStringLiteral("audit.pdf")), "audit report, All History") ? 0
                                                                                                : 1;
}

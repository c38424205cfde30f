// The A & D book browser over large books: opening (load, orders, first paint of the list)
// against the engine's own floor, every search criterion, a combination of five, the sort
// switches, and the memory of the open browser, at several sizes. The floor is the engine's C
// API reading the book as the loader cuts it (SQLite's statements, libpq's COPY, on four
// connections); the CPU is every thread's. A timed harness: each figure
// is one run of the real code, measured on a data folder seeded with `ffl seed --firearms N`.
//
//   bench_ad_browser                           100k, 300k and 1M firearms on SQLite
//   AD_BENCH_SIZES=100000,300000 bench_ad_browser
//   AD_BENCH_PG=HOST:PORT/DB?user=U bench_ad_browser   also on that PostgreSQL server (run it
//                                              with its default durability: never fsync=off)
//   AD_BENCH_KEEP=DIR bench_ad_browser         keeps (and reuses) the seeded data folders in DIR
//   AD_BENCH_ENGINES=postgresql                only those engines
//   AD_BENCH_FIRST=status                      the examiner's first click at once sorts by
//                                              that order (default: serial, the most texts)
//
// Each size is measured in a child process of its own (`bench_ad_browser --measure DIR`), so
// that its peak RSS is its own; bytes per firearm compare it with the same child on an empty
// book. Build it in Release (-DCMAKE_BUILD_TYPE=Release).
#include "bench/bench_floor.h"
#include "bench/bench_memory.h"
#include "runtime/settings.h"
#include "runtime/ui/test_seam.h"
#include "scrutor/ad_browser.h"
#include "scrutor/ad_load.h"
#include "scrutor/ui/ad_book_model.h"
#include "scrutor/ui/atf_gun_log_browser.h"
#include "store/database.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QSqlDriver>
#include <QTableView>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

using namespace scrutor;

namespace {

// Nanoseconds divided by 1e6 keep the fraction of a millisecond: 2,500,000 ns gives 2.5. Whole
// milliseconds would be too coarse for quick filters and sorts.
double ms_of(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Runs the work once, with no warm-up and no averaging, so work that changes state, such as moving
// the loaded book away, can be timed too.
double time_ms(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return ms_of(t);
}

// Peak resident memory of this process, in bytes.
qint64 peak_rss() {
    // VmHWM is a high-water mark in kB that does not fall when memory is freed, so a reading
    // covers everything the process did before it. The cast comes before the multiplication so
    // that the product is computed in 64 bits.
    return static_cast<qint64>(bench_support::status_kb("VmHWM")) * 1024;
}

// ---- the child: one data folder -------------------------------------------------------------

struct Timing {
    // Also the key of the figure in the JSON. A name starting with "text" counts towards
    // worst_text, any other towards worst_single, so renaming an entry can move it between the
    // two.
    const char* name;
    // Called on criteria that were just reset and, for the table below, had msearch_num_type set
    // to 1, so an entry sets only what differs from that.
    std::function<void(AdCriteria&)> set;
};

// One search per entry, each run alone from reset criteria. The order of the entries is the order
// in which they are timed.
const Timing single_criteria[] = {
    {"num gun", [](AdCriteria& c) { c.msearch_num = QStringLiteral("500000"); }},
    {"num gun range",
     [](AdCriteria& c) {
         c.msearch_num = QStringLiteral("1000");
         c.msearch_num_range = QStringLiteral("90000");
     }},
    {"num 4473 form",
     [](AdCriteria& c) {
         c.msearch_num_type = 2;
         c.msearch_num = QStringLiteral("1500");
     }},
    {"num source ticket",
     [](AdCriteria& c) {
         c.msearch_num_type = 3;
         c.msearch_num = QStringLiteral("20500");
     }},
    {"num sale ticket",
     [](AdCriteria& c) {
         c.msearch_num_type = 4;
         c.msearch_num = QStringLiteral("24000");
     }},
    {"num item",
     [](AdCriteria& c) {
         c.msearch_num_type = 5;
         c.msearch_num = QStringLiteral("150000");
     }},
    {"text desc", [](AdCriteria& c) { c.msearch_desc = QStringLiteral("GLOCK"); }},
    {"text serial", [](AdCriteria& c) { c.msearch_serial = QStringLiteral("A12"); }},
    {"text acq_from", [](AdCriteria& c) { c.msearch_acq_from = QStringLiteral("SMITH, J"); }},
    {"text dis_to", [](AdCriteria& c) { c.msearch_dis_to = QStringLiteral("LEE"); }},
    {"text man", [](AdCriteria& c) { c.msearch_man = QStringLiteral("RUGER"); }},
    {"text mod", [](AdCriteria& c) { c.msearch_mod = QStringLiteral("19"); }},
    {"text cal", [](AdCriteria& c) { c.msearch_cal = QStringLiteral("9MM"); }},
    {"text import", [](AdCriteria& c) { c.msearch_import = QStringLiteral("INC"); }},
    {"in house", [](AdCriteria& c) { c.msearch_inhouse = 2; }},
    {"disposed", [](AdCriteria& c) { c.msearch_inhouse = 3; }},
    {"tagged", [](AdCriteria& c) { c.msearch_atf_review = true; }},
    {"acq date", [](AdCriteria& c) { c.msearch_acq1 = QDate(2024, 5, 5); }},
    {"acq range",
     [](AdCriteria& c) {
         c.msearch_acq1 = QDate(2023, 1, 1);
         c.msearch_acq2 = QDate(2024, 12, 31);
     }},
    {"dis range",
     [](AdCriteria& c) {
         c.msearch_dis1 = QDate(2024, 1, 1);
         c.msearch_dis2 = QDate(2025, 6, 30);
     }},
    {"types x3", [](AdCriteria& c) { c.types[0] = c.types[1] = c.types[3] = true; }},
};

// Kept out of the table so that it does not count towards the worst single figure. The two types
// make one criterion and the two dates another, which with the description, the in-house choice
// and the maker makes five. print_row looks the figure up by this exact name.
const Timing combination = {"five criteria", [](AdCriteria& c) {
                                c.msearch_desc = QStringLiteral("9MM");
                                c.msearch_inhouse = 3;
                                c.types[0] = c.types[1] = true;
                                c.msearch_acq1 = QDate(2023, 1, 1);
                                c.msearch_acq2 = QDate(2025, 12, 31);
                                c.msearch_man = QStringLiteral("S");
                            }};

int measure(const QString& dir) {
    hand_back_large_buffers(); // as the examiner station's start-up does
    QString error;
    auto db = store::Database::open(dir, &error);
    if (!db) {
        std::fprintf(stderr, "bench_ad_browser: %s\n", qPrintable(error));
        return 1;
    }
    std::vector<runtime::MemError> errors;
    ui::AdBrowserServices services;
    services.db = db.get();
    services.data_dir = dir;
    services.settings =
        ad_settings_of(runtime::read_settings(dir, runtime::Program::scrutor, &errors));
    services.opener = [](const QUrl&) { return true; };

    QJsonObject out;
    const qint64 rss_before = peak_rss();
    // The floor on this engine: its C API reading every column of the book on four connections
    // over item ranges, as the loader cuts it (SQLite's statements, libpq's COPY), after one
    // read that warms the caches as a second opening finds them. CPU of every thread.
    const QVariant handle = db->connection().driver()->handle();
    std::function<bool()> floor_read;
    std::atomic<int64_t> floor_rows{0};
    if (qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        const QByteArray file =
            QDir(dir).filePath(QString::fromLatin1(store::sqlite_file_name)).toUtf8();
        floor_read = [&floor_rows, file] {
            return bench_support::sqlite_book_read(file, floor_rows);
        };
        out[QStringLiteral("floor")] = QStringLiteral("C API x4");
    } else {
        PGconn* like = *static_cast<PGconn* const*>(handle.data());
        auto q = db->exec(QStringLiteral("SELECT current_setting('search_path')"));
        const QByteArray path = q && q->next() ? q->value(0).toString().toUtf8() : QByteArray();
        floor_read = [like, path] { return bench_support::pg_book_copy(like, path, 4); };
        out[QStringLiteral("floor")] = QStringLiteral("libpq COPY x4");
    }
    if (!floor_read()) {
        std::fprintf(stderr, "bench_ad_browser: the floor's read failed\n");
        return 1;
    }
    const double floor_cpu = bench_support::process_cpu_s();
    out[QStringLiteral("floor_ms")] = time_ms([&] { floor_read(); });
    out[QStringLiteral("floor_cpu_ms")] = (bench_support::process_cpu_s() - floor_cpu) * 1e3;

    // Opening as the menu does: the progress dialog, the load, the orders, the first
    // activation's set_filter and the first paint of the list.
    QElapsedTimer opening;
    opening.start();
    const double opening_cpu = bench_support::process_cpu_s();
    bool measured = false;
    runtime_ui::test_seam::queue_action(ui::browser_name, [&](QDialog* d) {
        auto* b = qobject_cast<ui::AtfGunLogBrowser*>(d);
        b->grid()->viewport()->repaint();
        out[QStringLiteral("opening_ms")] = ms_of(opening);
        out[QStringLiteral("opening_cpu_ms")] =
            (bench_support::process_cpu_s() - opening_cpu) * 1e3;
        out[QStringLiteral("peak_rss")] = peak_rss();
        out[QStringLiteral("rss_before")] = rss_before;
        out[QStringLiteral("logic_bytes")] = static_cast<qint64>(b->logic().memory_bytes());
        // The examiner's first click, at once: a sort by serial number (the order of most
        // distinct texts) or AD_BENCH_FIRST's, built on another thread since the list opened,
        // then back.
        const AdOrder first =
            ad_order_named(qEnvironmentVariable("AD_BENCH_FIRST")).value_or(AdOrder::serial);
        out[QStringLiteral("first_sort_ms")] = time_ms([&] { b->logic().set_headers(first); });
        b->logic().set_headers(AdOrder::gun);
        AdBrowser& logic = b->logic();
        QJsonObject filters;
        double worst_single = 0, worst_text = 0;
        for (const Timing& t : single_criteria) {
            reset_criteria(logic.criteria());
            logic.criteria().msearch_num_type = 1;
            t.set(logic.criteria());
            const double ms = time_ms([&] { logic.set_filter(); });
            filters[QString::fromLatin1(t.name)] = ms;
            (QByteArray(t.name).startsWith("text") ? worst_text : worst_single) =
                std::max(QByteArray(t.name).startsWith("text") ? worst_text : worst_single, ms);
        }
        reset_criteria(logic.criteria());
        combination.set(logic.criteria());
        filters[QString::fromLatin1(combination.name)] = time_ms([&] { logic.set_filter(); });
        out[QStringLiteral("filters")] = filters;
        out[QStringLiteral("worst_single_ms")] = worst_single;
        out[QStringLiteral("worst_text_ms")] = worst_text;
        // Clearing a search: the whole book back.
        reset_criteria(logic.criteria());
        out[QStringLiteral("clear_ms")] = time_ms([&] { logic.set_filter(); });
        // A search through the screen: the field left, the list reloaded and drawn.
        auto* desc = b->findChild<QLineEdit*>(QStringLiteral("txt_desc"));
        desc->setText(QStringLiteral("GLOCK"));
        out[QStringLiteral("screen_text_ms")] = time_ms([&] {
            Q_EMIT desc->editingFinished();
            b->grid()->viewport()->repaint();
        });
        desc->setText(QString());
        Q_EMIT desc->editingFinished();
        // Sort switches with a firearm highlighted.
        logic.set_highlighted(logic.size() / 2);
        double worst_sort = 0;
        QJsonObject sorts;
        for (const AdColumn& c : ad_columns()) {
            const double ms = time_ms([&] { logic.set_headers(c.order); });
            sorts[QString::fromLatin1(c.name)] = ms;
            worst_sort = std::max(worst_sort, ms);
        }
        out[QStringLiteral("sorts")] = sorts;
        out[QStringLiteral("worst_sort_ms")] = worst_sort;
        measured = true;
        b->done(QDialog::Accepted);
    });
    ui::atf_gun_log_browser(services, nullptr);
    if (!measured) {
        std::fprintf(stderr, "bench_ad_browser: the browser did not open\n");
        return 1;
    }
    // The load alone through each reader, and the orders built from it, for the record.
    AdBook loaded;
    out[QStringLiteral("load_engine_ms")] =
        time_ms([&] { loaded = load_ad_book(*db, services.settings, {}, AdReader::engine); });
    out[QStringLiteral("orders_ms")] =
        time_ms([&] { AdBrowser built(std::move(loaded), services.settings, services.data_dir); });
    if (qEnvironmentVariableIsSet("AD_BENCH_QTSQL")) {
        out[QStringLiteral("load_qtsql_ms")] =
            time_ms([&] { load_ad_book(*db, services.settings, {}, AdReader::qtsql); });
    }
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    return 0;
}

// ---- the parent: seeding, children, the table ------------------------------------------------

QString tool(const QString& name) {
    // Looks next to this executable rather than in PATH, so the tools of the same build directory
    // are used.
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// Runs a program to its end and returns true only for exit code 0. With `out` its stdout is handed
// over and its stderr is shown only on failure; without it stderr passes straight through, so a
// long seeding can report as it goes.
bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    QProcess p;
    p.setProcessChannelMode(out ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    p.start(program, args);
    // -1 means no time limit, since seeding and measuring large books can take long. The wait also
    // fails when the program cannot be started.
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "bench_ad_browser: %s %s failed\n%s", qPrintable(program),
                     qPrintable(args.join(u' ')), p.readAllStandardError().constData());
        return false;
    }
    if (out) {
        *out = p.readAllStandardOutput();
    }
    return true;
}

// A data folder of `n` firearms (0: an empty book); seeded once when kept.
bool prepare(const QString& dir, qint64 n, const QString& postgres) {
    // The mark is written last, so a folder whose seeding was interrupted lacks it and goes
    // through init and seed again.
    if (QFileInfo::exists(dir + QStringLiteral("/.seeded"))) {
        return true;
    }
    QStringList init = {QStringLiteral("init"), QStringLiteral("--data"), dir,
                        QStringLiteral("--force")};
    if (!postgres.isEmpty()) {
        init << QStringLiteral("--postgres") << postgres;
    }
    QByteArray ignored;
    if (!run(tool(QStringLiteral("ffl")), init, &ignored)) {
        return false;
    }
    // An empty book needs init alone.
    if (n > 0 &&
        !run(tool(QStringLiteral("ffl")), {QStringLiteral("seed"), QStringLiteral("--firearms"),
                                           QString::number(n), QStringLiteral("--data"), dir})) {
        return false;
    }
    QFile mark(dir + QStringLiteral("/.seeded"));
    return mark.open(QIODevice::WriteOnly);
}

// Starts this same executable in measuring mode. Trimming removes the final newline, so the last
// piece of the split is the JSON line and not an empty string. A failed child gives nullopt.
std::optional<QJsonObject> child(const QString& dir) {
    QByteArray out;
    if (!run(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure"), dir}, &out)) {
        return std::nullopt;
    }
    return QJsonDocument::fromJson(out.trimmed().split('\n').last()).object();
}

void print_row(const char* engine, qint64 n, const QJsonObject& r, const QJsonObject& empty) {
    const double opening = r[QStringLiteral("opening_ms")].toDouble();
    const double floor = r[QStringLiteral("floor_ms")].toDouble();
    const double cpu_ratio = r[QStringLiteral("opening_cpu_ms")].toDouble() /
                             std::max(r[QStringLiteral("floor_cpu_ms")].toDouble(), 1e-3);
    const double bytes = n == 0
                             ? 0
                             : static_cast<double>(r[QStringLiteral("peak_rss")].toInteger() -
                                                   empty[QStringLiteral("peak_rss")].toInteger()) /
                                   static_cast<double>(n);
    std::printf("%-10s %8lld  opening %8.0f ms  %s %7.0f ms  ratio %5.2fx wall %5.2fx CPU  "
                "load %7.0f ms  "
                "filter <= %5.1f ms  text <= %5.1f ms  five %5.1f ms  clear %5.1f ms  "
                "screen text %5.1f ms  sort <= %5.1f ms  first sort at once %5.1f ms  "
                "%5.0f B/firearm (logic %4.0f)  orders %5.0f ms\n",
                engine, static_cast<long long>(n), opening,
                qPrintable(r[QStringLiteral("floor")].toString()), floor, opening / floor,
                cpu_ratio, r[QStringLiteral("load_engine_ms")].toDouble(),
                r[QStringLiteral("worst_single_ms")].toDouble(),
                r[QStringLiteral("worst_text_ms")].toDouble(),
                r[QStringLiteral("filters")].toObject()[QStringLiteral("five criteria")].toDouble(),
                r[QStringLiteral("clear_ms")].toDouble(),
                r[QStringLiteral("screen_text_ms")].toDouble(),
                r[QStringLiteral("worst_sort_ms")].toDouble(),
                r[QStringLiteral("first_sort_ms")].toDouble(), bytes,
                static_cast<double>(r[QStringLiteral("logic_bytes")].toInteger()) /
                    static_cast<double>(std::max<qint64>(n, 1)),
                r[QStringLiteral("orders_ms")].toDouble());
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet("AD_BENCH_VERBOSE")) {
        std::printf("%s\n", QJsonDocument(r).toJson(QJsonDocument::Compact).constData());
    }
}

int parent() {
    QList<qint64> sizes = {100000, 300000, 1000000};
    if (qEnvironmentVariableIsSet("AD_BENCH_SIZES")) {
        sizes.clear();
        for (const QString& s : qEnvironmentVariable("AD_BENCH_SIZES").split(u',')) {
            sizes << s.toLongLong();
        }
    }
    QTemporaryDir temp;
    const QString root = qEnvironmentVariableIsSet("AD_BENCH_KEEP")
                             ? qEnvironmentVariable("AD_BENCH_KEEP")
                             : temp.path();
    QDir().mkpath(root);
    struct Engine {
        const char* name;
        QString postgres; // empty: SQLite
    };
    std::vector<Engine> engines = {{"sqlite", {}}};
    const QString pg = qEnvironmentVariable("AD_BENCH_PG");
    if (!pg.isEmpty()) {
        engines.push_back({"postgresql", pg});
    }
    const QString only = qEnvironmentVariable("AD_BENCH_ENGINES"); // e.g. "postgresql"
    for (const Engine& e : engines) {
        if (!only.isEmpty() && !only.split(u',').contains(QLatin1String(e.name))) {
            continue;
        }
        auto folder_for = [&](qint64 n, QString* schema) {
            *schema = QStringLiteral("bench_ad_%1").arg(n);
            QString target = e.postgres;
            if (!target.isEmpty()) {
                target +=
                    (target.contains(u'?') ? u'&' : u'?') + QStringLiteral("schema=") + *schema;
            }
            const QString dir = root + QStringLiteral("/%1_%2").arg(QLatin1String(e.name)).arg(n);
            return std::pair{dir, target};
        };
        QString schema;
        const auto [empty_dir, empty_target] = folder_for(0, &schema);
        if (!prepare(empty_dir, 0, empty_target)) {
            return 1;
        }
        const auto empty = child(empty_dir);
        if (!empty) {
            return 1;
        }
        for (const qint64 n : sizes) {
            const auto [dir, target] = folder_for(n, &schema);
            if (!prepare(dir, n, target)) {
                return 1;
            }
            const auto r = child(dir);
            if (!r) {
                return 1;
            }
            print_row(e.name, n, *r, *empty);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which loads the platform plugin when constructed. A platform
    // chosen by the user is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 2 && args[1] == u"--query") { // the joined query, for the engines' own tools
        std::printf("%s\n", qPrintable(ad_book_query()));
        return 0;
    }
    // Only the exact form with one folder measures; other arguments fall through to the full run.
    if (args.size() == 3 && args[1] == u"--measure") {
        return measure(args[2]);
    }
    return parent();
}

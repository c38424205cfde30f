// The A & D book's commands as a store runs them, each against the engine's own floor, in one
// run: the programs are started as a user starts them and their CPU is that of all their
// threads (getrusage of the children), the floors run here (getrusage of this process).
//
//   bench_ad --rows 1000000             seeds a temporary data folder with `ffl seed`
//   bench_ad --data DIR                 an existing folder (SQLite; `ffl seed --firearms N`)
//   bench_ad --data DIR                 a folder on PostgreSQL (`ffl init --postgres ...`): the
//                                       count against libpq COPY on four connections and on one
//   bench_ad ... --runs 3               runs of each figure (the median is shown)
//
// Figures: `ffl ad search --count` against the C API reading every column of the book on four
// connections over item ranges (as the loader cuts them), and `ffl ad export` against
// `sqlite3 -csv` of the same query. Ratios are wall and CPU.
#include "bench/bench_floor.h"
#include "scrutor/ad_load.h"

#include "store/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <libpq-fe.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Figure {
    double wall_s = 0;
    double cpu_s = 0;
    long peak_kb = 0;
};

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double cpu_of(const rusage& u) {
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// The median of `runs` runs by wall time (a shared machine's slow and lucky runs both left
// out); `work` fills in its CPU and peak memory.
Figure median_of(int runs, const std::function<bool(Figure&)>& work) {
    std::vector<Figure> all;
    for (int r = 0; r < runs; ++r) {
        Figure f;
        QElapsedTimer t;
        t.start();
        if (!work(f)) {
            std::fprintf(stderr, "bench_ad: a run failed\n");
            std::exit(1);
        }
        f.wall_s = static_cast<double>(t.nsecsElapsed()) / 1e9;
        all.push_back(f);
    }
    std::sort(all.begin(), all.end(),
              [](const Figure& a, const Figure& b) { return a.wall_s < b.wall_s; });
    return all[all.size() / 2];
}

QString program(const char* name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name));
}

// Runs a program to its end, its standard output to `out_file`; the CPU of all its threads and
// its peak memory are its own (wait4), not this process's.
bool run(const QString& exe, const QStringList& args, Figure* figure = nullptr,
         const QString& out_file = QStringLiteral("/dev/null")) {
    std::vector<QByteArray> texts{exe.toLocal8Bit()};
    for (const QString& a : args) {
        texts.push_back(a.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& t : texts) {
        argv.push_back(t.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray out = out_file.toLocal8Bit();
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage u{};
    if (spawned != 0 || wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_ad: %s %s failed\n", qPrintable(exe),
                     qPrintable(args.join(u' ')));
        return false;
    }
    if (figure != nullptr) {
        figure->cpu_s = cpu_of(u);
        figure->peak_kb = u.ru_maxrss;
    }
    return true;
}

void print(const char* what, const Figure& work, const Figure& floor, const char* floor_name) {
    std::printf("%-34s %7.3f s wall %7.3f s CPU %8.1f MB peak | %-30s %7.3f s wall %7.3f s CPU "
                "| %.2fx wall %.2fx CPU\n",
                what, work.wall_s, work.cpu_s, static_cast<double>(work.peak_kb) / 1024.0,
                floor_name, floor.wall_s, floor.cpu_s, work.wall_s / floor.wall_s,
                work.cpu_s / floor.cpu_s);
}

Figure floor_of(int runs, const std::function<bool()>& read) {
    return median_of(runs, [&](Figure& f) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const bool ok = read();
        getrusage(RUSAGE_SELF, &after);
        f.cpu_s = cpu_of(after) - cpu_of(before);
        return ok;
    });
}

// A data folder on PostgreSQL: `ffl ad search --count` against four COPY over item ranges and
// against one COPY of the whole book. The server's CPU is not counted on either side.
int postgresql(const QString& data, int runs) {
    QString error;
    auto db = store::Database::open(data, &error);
    if (!db) {
        std::fprintf(stderr, "bench_ad: %s\n", qPrintable(error));
        return 1;
    }
    const QVariant handle = db->connection().driver()->handle();
    PGconn* like = *static_cast<PGconn* const*>(handle.data());
    QSqlQuery q(db->connection());
    q.exec(QStringLiteral("SELECT current_setting('search_path')"));
    q.next();
    const QByteArray path = q.value(0).toString().toUtf8();
    bench_support::pg_book_copy(like, path, 4); // the server's cache, warm
    const Figure four = floor_of(runs, [&] { return bench_support::pg_book_copy(like, path, 4); });
    const Figure one = floor_of(runs, [&] { return bench_support::pg_book_copy(like, path, 1); });
    const Figure count = median_of(runs, [&](Figure& f) {
        return run(program("ffl"),
                   {QStringLiteral("ad"), QStringLiteral("search"), QStringLiteral("--count"),
                    QStringLiteral("--data"), data},
                   &f);
    });
    std::printf("PostgreSQL book of %s\n", qPrintable(data));
    print("ffl ad search --count", count, four, "libpq COPY, 4 connections");
    print("ffl ad search --count", count, one, "libpq COPY, 1 connection");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qint64 rows = 1000000;
    int runs = 3;
    QString data;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--rows") {
            rows = args[i + 1].toLongLong();
        } else if (args[i] == u"--runs") {
            runs = std::max(1, args[i + 1].toInt());
        } else if (args[i] == u"--data") {
            data = args[i + 1];
        } else {
            std::fprintf(stderr, "usage: bench_ad [--rows N | --data DIR] [--runs N]\n");
            return 2;
        }
    }
    const QString ffl = program("ffl");
    QTemporaryDir temp;
    if (data.isEmpty()) {
        data = temp.filePath(QStringLiteral("store"));
        std::fprintf(stderr, "seeding %lld firearms...\n", static_cast<long long>(rows));
        if (!run(ffl, {QStringLiteral("init"), QStringLiteral("--data"), data}) ||
            !run(ffl, {QStringLiteral("seed"), QStringLiteral("--firearms"), QString::number(rows),
                       QStringLiteral("--data"), data})) {
            return 1;
        }
    }
    if (QFile::exists(QDir(data).filePath(QStringLiteral("postgresql.conf.toml")))) {
        return postgresql(data, runs);
    }
    const QByteArray file = QDir(data).filePath(QStringLiteral("store.db")).toUtf8();
    std::atomic<int64_t> read{0};
    // Warm the system's file cache, as a store's second opening of the book finds it.
    bench_support::sqlite_book_read(file, read);
    const int64_t book_rows = read.exchange(0);

    auto floor_read = [&](scrutor::AdColumns columns, bool ties) {
        return median_of(runs, [&, columns, ties](Figure& f) {
            rusage before{}, after{};
            getrusage(RUSAGE_SELF, &before);
            const bool ok = bench_support::sqlite_book_read(file, read, columns, ties);
            getrusage(RUSAGE_SELF, &after);
            f.cpu_s = cpu_of(after) - cpu_of(before);
            return ok;
        });
    };
    const Figure floor = floor_read(scrutor::AdColumns::all, true);
    // Exactly what the count's loader reads: the list's columns, by item alone.
    const Figure list_floor = floor_read(scrutor::AdColumns::list, false);
    const Figure count = median_of(runs, [&](Figure& f) {
        return run(ffl,
                   {QStringLiteral("ad"), QStringLiteral("search"), QStringLiteral("--count"),
                    QStringLiteral("--data"), data},
                   &f);
    });
    const QString out = temp.filePath(QStringLiteral("export"));
    QDir().mkpath(out);
    const Figure exported = median_of(runs, [&](Figure& f) {
        return run(ffl,
                   {QStringLiteral("ad"), QStringLiteral("export"), QStringLiteral("--out"), out,
                    QStringLiteral("--data"), data},
                   &f);
    });
    const QString csv = temp.filePath(QStringLiteral("sqlite3.csv"));
    const Figure sqlite_csv = median_of(runs, [&](Figure& f) {
        return run(QStringLiteral("sqlite3"),
                   {QStringLiteral("-csv"), QString::fromUtf8(file), scrutor::ad_book_query()}, &f,
                   csv);
    });
    std::printf("book: %lld rows (joined), %s\n", static_cast<long long>(book_rows),
                qPrintable(data));
    print("ffl ad search --count", count, floor, "C API, 4 connections");
    print("ffl ad search --count", count, list_floor, "C API, 4 conn., list's query");
    print("ffl ad export", exported, sqlite_csv, "sqlite3 -csv of the book query");
    return 0;
}

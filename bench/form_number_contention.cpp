// Several customer stations certifying at once: N processes each draw M real form numbers
// through next4473() and write each into a form record of its own, as certification does.
// Prints the draws per second and fails when any number was handed out twice.
//
//   form_number_contention --data DIR --stations N --draws M

#include "store/database.h"
#include "tavix/numbering.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Events below this number are never touched by the bench: the records it adds, counts and removes
// lie from here up to first_event + max_stations * max_draws, which is 99900000 and not itself
// included.
constexpr qint64 first_event = 10000000;
constexpr int max_stations = 899;
constexpr int max_draws = 100000;

struct Options {
    QString data;
    int stations = 8;
    int draws = 500;
    // Below zero means the parent. The parent starts its copies with 0, 1, 2 and so on, and that
    // index picks each worker's block of events.
    int worker = -1;
};

// Options come in pairs, so with the program name the argument count must be odd. A lone "--data"
// gives a count of 2: the loop never runs and the parity test at the end refuses it.
bool parse(const QStringList& args, Options& o) {
    for (int i = 1; i + 1 < args.size(); i += 2) {
        bool ok = true;
        if (args[i] == u"--data") {
            o.data = args[i + 1];
        } else if (args[i] == u"--stations") {
            o.stations = args[i + 1].toInt(&ok);
        } else if (args[i] == u"--draws") {
            o.draws = args[i + 1].toInt(&ok);
        } else if (args[i] == u"--worker") {
            o.worker = args[i + 1].toInt(&ok);
        } else {
            return false;
        }
        if (!ok) {
            return false;
        }
    }
    // The upper limit on draws keeps the workers' event blocks apart, because each block is
    // max_draws wide.
    return args.size() % 2 == 1 && !o.data.isEmpty() && o.stations >= 1 &&
           o.stations <= max_stations && o.draws >= 1 && o.draws <= max_draws;
}

std::unique_ptr<store::Database> open(const QString& data) {
    QString error;
    auto db = store::Database::open(data, &error);
    if (!db) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(data), qPrintable(error));
    }
    return db;
}

// Connects first, reports ready, then waits for a line before drawing. Exit code 2 means the
// worker never got to draw, 1 that a draw or an insert failed; the parent treats both as failure.
int run_worker(const Options& o) {
    auto db = open(o.data);
    if (!db) {
        return 2;
    }
    std::fputs("ready\n", stdout);
    // Standard output is a pipe here and would be buffered. Without the flush the parent would
    // wait for "ready" while the worker waits for "go".
    std::fflush(stdout);
    char line[16];
    // End of input, as when the parent is gone, ends the worker before it draws.
    if (std::fgets(line, sizeof line, stdin) == nullptr) {
        return 2;
    }
    // This control record lives only in memory and carries nothing but the type, so no control row
    // is written by this program.
    store::Record control(store::table(u"tavix_control"));
    control.set(u"type", QStringLiteral("S"));
    const store::Table& forms = store::table(u"tavix_forms");
    for (int i = 0; i < o.draws; ++i) {
        const qint64 number = tavix::next4473(*db, control);
        if (number <= 0) {
            std::fprintf(stderr, "worker %d: drawing failed\n", o.worker);
            return 1;
        }
        store::Record form(forms);
        // Worker 3 on its draw 7 writes event 10000000 + 3 * 100000 + 7 = 10300007, so workers
        // never share an event and only the form number can collide.
        form.set(u"event", first_event + qint64{o.worker} * max_draws + i);
        form.set(u"tavix_num", number);
        if (!db->insert(form)) {
            return 1;
        }
    }
    return 0;
}

int run_parent(const Options& o) {
    // An empty folder becomes a fresh SQLite data folder; a PostgreSQL folder names its server.
    const QDir dir(o.data);
    if (!dir.exists(QString::fromLatin1(store::connection_file_name)) &&
        !dir.exists(QString::fromLatin1(store::sqlite_file_name))) {
        QFile file(dir.filePath(QString::fromLatin1(store::sqlite_file_name)));
        // The folder must exist before the file can be opened, so mkpath has to stay on the left.
        // The empty file is closed when this block ends, before the database is opened.
        if (!QDir().mkpath(o.data) || !file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot create a database in %s\n", qPrintable(o.data));
            return 2;
        }
    }
    auto db = open(o.data);
    if (!db) {
        return 2;
    }
    // The tables are made here, before a worker exists, so that the workers never compete to
    // create them.
    if (db->stored_schema_version() == 0) {
        QString error;
        if (!db->create_schema(&error)) {
            std::fprintf(stderr, "schema: %s\n", qPrintable(error));
            return 2;
        }
    }
    const store::Table& forms = store::table(u"tavix_forms");
    const QString ours = QStringLiteral("event >= ? AND event < ?");
    const QVariantList range = {first_event, first_event + qint64{max_stations} * max_draws};
    // Records left by an earlier run would reuse the same events and spoil the count of records
    // written.
    db->remove(forms, ours, range);

    std::vector<std::unique_ptr<QProcess>> workers;
    for (int k = 0; k < o.stations; ++k) {
        auto p = std::make_unique<QProcess>();
        // Worker errors go straight to the terminal, while standard output stays readable here for
        // the "ready" line.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--data"), o.data, QStringLiteral("--stations"),
                  QString::number(o.stations), QStringLiteral("--draws"), QString::number(o.draws),
                  QStringLiteral("--worker"), QString::number(k)});
        workers.push_back(std::move(p));
    }
    for (auto& p : workers) {
        while (!p->canReadLine()) {
            // The 30 seconds apply to each wait for output. Returning early destroys the QProcess
            // objects, which kills workers still running.
            if (!p->waitForReadyRead(30000)) {
                std::fprintf(stderr, "a station did not start\n");
                return 2;
            }
        }
        p->readLine();
    }
    QElapsedTimer clock;
    // Started only once each worker has its connection open, so process start and database opening
    // stay out of the rate.
    clock.start();
    for (auto& p : workers) {
        p->write("go\n");
        p->closeWriteChannel();
    }
    bool failed = false;
    for (auto& p : workers) {
        // Waits without limit and for every worker, even after one has failed, because the counts
        // below need all writing to be over.
        p->waitForFinished(-1);
        // The exit code means nothing after a crash, so the exit status is tested as well.
        failed = failed || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0;
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const qint64 total = qint64{o.stations} * o.draws;

    qint64 duplicates = 0;
    // Looks at the whole table rather than the bench's events, so a drawn number that an existing
    // form already holds counts too. A number held by three forms counts once.
    if (auto q = db->exec(QStringLiteral("SELECT tavix_num FROM tavix_forms WHERE tavix_num > 0 "
                                         "GROUP BY tavix_num HAVING COUNT(*) > 1"))) {
        while (q->next()) {
            ++duplicates;
        }
    } else {
        failed = true;
    }
    const qint64 written = db->count(forms, ours, range);
    std::printf("%s: %d stations x %d draws = %lld numbers in %.2f s, %.0f draws/s; "
                "%lld duplicate numbers, %lld form records written\n",
                db->engine() == store::Engine::sqlite ? "sqlite" : "postgresql", o.stations,
                o.draws, static_cast<long long>(total), seconds,
                static_cast<double>(total) / seconds, static_cast<long long>(duplicates),
                static_cast<long long>(written));
    // With 8 stations and 500 draws, exactly 4000 records must be found; fewer fails the run even
    // without duplicates.
    return failed || duplicates != 0 || written != total ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    if (!parse(app.arguments(), o)) {
        std::fprintf(stderr,
                     "usage: form_number_contention --data DIR --stations N --draws M\n"
                     "(1 <= N <= %d, 1 <= M <= %d)\n",
                     max_stations, max_draws);
        return 2;
    }
    return o.worker >= 0 ? run_worker(o) : run_parent(o);
}

// Backups restore: taken while four writers draw form numbers and save answers, the archive
// restores into a new folder holding every row committed before the backup began; one changed
// byte anywhere in the archive is refused by verify and restore with a one-line reason.
#include "ffl/backup.h"
#include "store/open.h"
#include "tavix/numbering.h"
#include "tests/trust/trust_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <thread>

using testing_support::DataFolder;
using trust_testing::console;
using trust_testing::Result;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

class Backup : public ::testing::TestWithParam<store::Engine> {
protected:
    Backup() : folder(GetParam()) { trust_testing::add_folder_files(folder); }

    QString archive(const char* name = "store.tar") const { return out.filePath(s(name)); }
    Result backup(const QString& file) {
        return console({s("backup"), s("--data"), folder.path(), s("--out"), file});
    }
    // A restore into a new folder (and, on PostgreSQL, a database of the test's own).
    Result restore(const QString& file, const QString& to) {
        QStringList args{s("restore"), file, s("--data"), to};
        if (GetParam() == store::Engine::postgresql) {
            if (!target) {
                target.emplace();
            }
            args << s("--postgres") << target->argument();
        }
        return console(args);
    }
    static bool one_line_reason(const Result& r) {
        return r.rc != 0 && !r.err.trimmed().isEmpty() && r.err.count(u'\n') == 1;
    }

    DataFolder folder;
    QTemporaryDir out;
    std::optional<trust_testing::ScratchDatabase> target;
};

struct Committed {
    std::mutex lock;
    std::map<qint64, QString> answers; // event -> the saved last name
    std::map<qint64, qint64> numbers;  // event -> its form number
};

// One writer: a form record per event, its answer saved, then a number drawn and written.
void write_forms(const DataFolder& folder, int writer, const std::atomic<bool>& stop,
                 Committed& committed) {
    auto db = folder.open();
    if (!db) {
        return;
    }
    const store::Table& forms = store::table(u"tavix_forms");
    for (int i = 1; !stop; ++i) {
        const qint64 event = writer * 100000 + i;
        store::Record form(forms);
        form.set(u"event", event);
        form.set(u"type", s("S"));
        if (!db->insert(form)) {
            return;
        }
        const QString last = QStringLiteral("Writer%1 Form%2").arg(writer).arg(i);
        if (!db->update(forms, {{s("e9_last"), last}}, s("event = ?"), {event})) {
            return;
        }
        {
            std::lock_guard g(committed.lock);
            committed.answers[event] = last;
        }
        const qint64 number = tavix::next_real_number(*db);
        if (number == 0 ||
            !db->update(forms, {{s("tavix_num"), number}}, s("event = ?"), {event})) {
            return;
        }
        std::lock_guard g(committed.lock);
        committed.numbers[event] = number;
    }
}

TEST_P(Backup, TakenWhileFourWritersWorkRestoresEveryCommittedRow) {
    Committed committed;
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 1; w <= 4; ++w) {
        writers.emplace_back(write_forms, std::cref(folder), w, std::cref(stop),
                             std::ref(committed));
    }
    // Let the writers get going, then note what is committed before the backup begins.
    for (int waited = 0; waited < 500; ++waited) {
        {
            std::lock_guard g(committed.lock);
            if (committed.numbers.size() >= 40) {
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::map<qint64, QString> answers_before;
    std::map<qint64, qint64> numbers_before;
    {
        std::lock_guard g(committed.lock);
        answers_before = committed.answers;
        numbers_before = committed.numbers;
    }
    const Result made = backup(archive());
    stop = true;
    for (std::thread& t : writers) {
        t.join();
    }
    ASSERT_EQ(made.rc, 0) << made.err.toStdString();
    EXPECT_TRUE(made.out.contains(s("verified"))) << made.out.toStdString();
    ASSERT_GE(numbers_before.size(), 40u);

    const QString restored = out.filePath(s("restored"));
    const Result r = restore(archive(), restored);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    QString error;
    auto db = store::open_data_folder(restored, &error);
    ASSERT_TRUE(db) << error.toStdString();

    std::map<qint64, store::Record> rows;
    for (store::Record& f : db->select(store::table(u"tavix_forms"))) {
        rows.emplace(f.integer(u"event"), std::move(f));
    }
    for (const auto& [event, last] : answers_before) {
        ASSERT_TRUE(rows.count(event)) << "event " << event;
        EXPECT_EQ(rows[event].text(u"e9_last"), last);
    }
    for (const auto& [event, number] : numbers_before) {
        EXPECT_EQ(rows[event].integer(u"tavix_num"), number) << "event " << event;
    }
    // The copy is of one moment: no number twice, and the counter beyond every number taken.
    std::set<qint64> numbers;
    qint64 highest = 0;
    for (const auto& [event, form] : rows) {
        const qint64 n = form.integer(u"tavix_num");
        if (n > 0) {
            EXPECT_TRUE(numbers.insert(n).second) << "number " << n << " twice";
            highest = std::max(highest, n);
        }
    }
    const auto counter = db->select_first(store::table(u"next4473"), {}, {});
    ASSERT_TRUE(counter);
    EXPECT_GT(counter->integer(u"next4473"), highest);

    if (GetParam() == store::Engine::postgresql) {
        // The stations' wake-up comes back with the tables.
        auto q = db->exec(s("SELECT count(*) FROM pg_trigger t JOIN pg_class c ON c.oid = "
                            "t.tgrelid WHERE t.tgname = 'tavix_wake' AND c.relnamespace = "
                            "current_schema()::regnamespace"));
        ASSERT_TRUE(q && q->next());
        EXPECT_EQ(q->value(0).toInt(), 2);
    }
    // The files came back byte for byte.
    for (const char* f : {"default.mem", "theme.mem", "photos/tavix/signatures/57-ec.jpg",
                          "tavix/2026/tavix-57.pdf"}) {
        QFile a(folder.file(s(f))), b(QDir(restored).filePath(s(f)));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << f;
        EXPECT_EQ(a.readAll(), b.readAll()) << f;
    }
}

TEST_P(Backup, OneChangedByteIsRefusedByVerifyAndRestore) {
    const Result made = backup(archive());
    ASSERT_EQ(made.rc, 0) << made.err.toStdString();
    QFile f(archive());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    ASSERT_EQ(console({s("backup"), s("verify"), archive()}).rc, 0);

    // A header field, the description, the database copy, the padding of the first entry, the
    // checksum field of a header, the manifest and the closing blocks.
    const qsizetype size = good.size();
    const std::vector<qsizetype> spots = {
        5, 150, 520, 1024 + 3000, 700, size / 2, size - 1024 - 40, size - 1};
    for (const qsizetype at : spots) {
        SCOPED_TRACE("byte " + std::to_string(at));
        QByteArray bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x20);
        const QString damaged = archive("damaged.tar");
        QFile w(damaged);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(bad);
        w.close();

        const Result v = console({s("backup"), s("verify"), damaged});
        EXPECT_TRUE(one_line_reason(v)) << v.rc << " " << v.err.toStdString();
        const QString to = out.filePath(s("never"));
        const Result r = restore(damaged, to);
        EXPECT_TRUE(one_line_reason(r)) << r.rc << " " << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(to));
    }
    // Nothing half-made is left beside the archives.
    const QStringList left =
        QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_EQ(left, (QStringList{s("damaged.tar"), s("store.tar")}));
}

TEST_P(Backup, RefusesExistingTargetsAndKeepsTheNewestArchives) {
    ASSERT_EQ(backup(archive("a.tar")).rc, 0);
    EXPECT_TRUE(one_line_reason(backup(archive("a.tar")))) << "an existing archive is kept";
    QDir(out.path()).mkdir(s("taken"));
    EXPECT_TRUE(one_line_reason(restore(archive("a.tar"), out.filePath(s("taken")))));

    // --keep touches archives of ours only; a foreign file of the folder stays.
    QFile foreign(out.filePath(s("notes.tar")));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("not a backup");
    foreign.close();
    {
        QFile a(archive("a.tar"));
        ASSERT_TRUE(a.open(QIODevice::Append));
        a.setFileTime(QDateTime::currentDateTime().addSecs(-100),
                      QFileDevice::FileModificationTime);
    }
    Result kept;
    for (const char* name : {"b.tar", "c.tar"}) {
        kept = console({s("backup"), s("--data"), folder.path(), s("--out"), archive(name),
                        s("--keep"), s("2")});
        ASSERT_EQ(kept.rc, 0) << kept.err.toStdString();
    }
    EXPECT_TRUE(kept.out.contains(s("deleted the older backup a.tar"))) << kept.out.toStdString();
    const QStringList left = QDir(out.path()).entryList(QDir::Files);
    EXPECT_EQ(left, (QStringList{s("b.tar"), s("c.tar"), s("notes.tar")}));
}

// --keep orders by the time recorded inside the archives, not by the file's time, never
// deletes the archive it just wrote, and leaves another store's backups alone.
TEST_P(Backup, KeepDeletesOnlyThisStoresOlderBackups) {
    ASSERT_EQ(backup(archive("a.tar")).rc, 0);
    {
        QFile a(archive("a.tar"));
        ASSERT_TRUE(a.open(QIODevice::Append));
        a.setFileTime(QDateTime::currentDateTime().addDays(1), QFileDevice::FileModificationTime);
    }
    DataFolder other(GetParam());
    ASSERT_EQ(
        console({s("backup"), s("--data"), other.path(), s("--out"), archive("other.tar")}).rc, 0);
    auto keep_one = [&](const char* name) {
        return console({s("backup"), s("--data"), folder.path(), s("--out"), archive(name),
                        s("--keep"), s("1")});
    };
    Result kept = keep_one("b.tar");
    ASSERT_EQ(kept.rc, 0) << kept.err.toStdString();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), (QStringList{s("b.tar"), s("other.tar")}));
    kept = keep_one("c.tar");
    ASSERT_EQ(kept.rc, 0) << kept.err.toStdString();
    EXPECT_TRUE(kept.out.contains(s("deleted the older backup b.tar"))) << kept.out.toStdString();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), (QStringList{s("c.tar"), s("other.tar")}));
}

// Another account of the store opens the restored folder as it opened the original.
TEST_P(Backup, ARestoredFolderKeepsItsPermissions) {
    auto set_mode = [](const QString& path, mode_t mode) {
        return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    };
    auto mode_of = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0u;
    };
    ASSERT_TRUE(set_mode(folder.path(), 02755));
    ASSERT_TRUE(set_mode(folder.file(s("photos")), 0750));
    ASSERT_TRUE(set_mode(folder.file(s("tavix/2026")), 0711));
    ASSERT_TRUE(set_mode(folder.file(s("default.mem")), 0640));
    ASSERT_TRUE(set_mode(folder.file(s("tavix/2026/tavix-57.pdf")), 0604));
    ASSERT_EQ(backup(archive()).rc, 0);
    const QString restored = out.filePath(s("restored"));
    const Result r = restore(archive(), restored);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(mode_of(restored), 02755u);
    EXPECT_EQ(mode_of(restored + s("/photos")), 0750u);
    EXPECT_EQ(mode_of(restored + s("/tavix/2026")), 0711u);
    EXPECT_EQ(mode_of(restored + s("/default.mem")), 0640u);
    EXPECT_EQ(mode_of(restored + s("/tavix/2026/tavix-57.pdf")), 0604u);
}

// Without --postgres the tables go back to the server and schema they came from; while the
// live store still holds them there the restore is refused, and the live store keeps every table
// and row.
TEST_P(Backup, ARefusedRestoreLeavesTheLiveStoresTablesAlone) {
    if (GetParam() != store::Engine::postgresql) {
        GTEST_SKIP() << "a SQLite restore makes its database inside the new folder";
    }
    store::Record form(store::table(u"tavix_forms"));
    form.set(u"event", 4242);
    form.set(u"e9_last", s("Livestore"));
    ASSERT_TRUE(folder.db().insert(form));
    ASSERT_EQ(backup(archive()).rc, 0);

    const QString to = out.filePath(s("again"));
    const Result r = console({s("restore"), archive(), s("--data"), to});
    EXPECT_TRUE(one_line_reason(r)) << r.rc << " " << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(s("already holds the store's tables"))) << r.err.toStdString();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{s("store.tar")})
        << "nothing half-made is left beside the archive";

    auto live = folder.open();
    ASSERT_TRUE(live);
    for (const store::Table& t : store::all_tables()) {
        auto q = live->exec(QStringLiteral("SELECT count(*) FROM ") + store::quoted(t.name));
        EXPECT_TRUE(q && q->next()) << t.name.toStdString() << " is gone";
    }
    const auto kept = live->select_first(store::table(u"tavix_forms"), s("event = ?"), {4242});
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->text(u"e9_last"), s("Livestore"));
}

INSTANTIATE_TEST_SUITE_P(Engines, Backup, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName{});

} // namespace

// Twenty writers at once: twelve stations saving answers, four drawing form numbers and four
// consoles starting and ending events. No error reaches anyone, no number is handed out twice,
// and the 99th percentile of an answer's save is reported (CONTENTION_SECONDS sets the length;
// 2 s unless told, so CI stays short).
#include "coordination/registry.h"
#include "ffl/events.h"
#include "tavix/numbering.h"
#include "tests/trust/trust_fixture.h"

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

using testing_support::DataFolder;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// The roles take consecutive indexes: 0 to 11 save answers, 12 to 15 draw numbers and 16 to 19 run
// events.
constexpr int stations = 12;
constexpr int drawers = 4;
constexpr int consoles = 4;

// Gathers what the writer threads report, so that the test body can judge it once they have ended.
class Contention : public ::testing::TestWithParam<store::Engine> {
protected:
    // The hook records store failures that a caller might not pass on, and answers abort to each.
    // It locks because writers add to the same list from their own threads.
    Contention() : folder(GetParam()) {
        store::set_error_hook([this](const store::Failure& f) {
            std::lock_guard g(lock);
            errors << f.message;
            return store::Reply::abort;
        });
    }
    // The hook captures this fixture, so it must be gone before the members are destroyed.
    ~Contention() override { store::set_error_hook({}); }

    void problem(const QString& what) {
        std::lock_guard g(lock);
        errors << what;
    }

    DataFolder folder;
    // Guards the three lists below while writers run. The test body reads them without it only
    // after joining the threads.
    std::mutex lock;
    QStringList errors;
    std::vector<qint64> save_us;
    std::vector<qint64> numbers;
};

TEST_P(Contention, TwentyWritersAndNoErrorReachesAnyone) {
    const int seconds = std::max(1, qEnvironmentVariableIntValue("CONTENTION_SECONDS"));
    // A value of 30 runs for 30000 ms, while 0 or text that is not a number gives 1000 ms. Only an
    // unset variable gives the default.
    const int run_ms = qEnvironmentVariableIsSet("CONTENTION_SECONDS") ? seconds * 1000 : 2000;
    const store::Table& forms = store::table(u"tavix_forms");
    {
        // Every writer index gets a form and a station before any thread starts, since the updates
        // need an existing row. Events count from 1 and stations from 0, so index 0 has event 1
        // and COUNTER0.
        coordination::Registry registry(folder.db());
        for (int w = 0; w < stations + drawers + consoles; ++w) {
            store::Record form(forms);
            form.set(u"event", w + 1);
            ASSERT_TRUE(folder.db().insert(form));
            ASSERT_TRUE(registry.register_station(QStringLiteral("COUNTER%1").arg(w), s("READY")));
        }
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < stations; ++w) {
        writers.emplace_back([&, w] {
            // Each station works on a connection of its own, so the writers meet in the database
            // and not in a shared object.
            auto db = folder.open();
            coordination::Registry registry(*db);
            const QString machine = QStringLiteral("COUNTER%1").arg(w);
            // Timings stay in a local list until the loop ends, so that waiting for the fixture's
            // lock does not slow the saves being measured.
            std::vector<qint64> mine;
            for (int i = 0; !stop; ++i) {
                QElapsedTimer t;
                t.start();
                const bool ok = db->update(forms, {{s("e9_last"), QStringLiteral("Name%1").arg(i)}},
                                           s("event = ?"), {w + 1});
                // Nanoseconds become microseconds here. The time is taken before the poll, which
                // therefore does not count towards the save.
                mine.push_back(t.nsecsElapsed() / 1000);
                if (!ok) {
                    problem(QStringLiteral("a save failed"));
                }
                // The poll's own write of the station's page, as a station does every second.
                if (i % 10 == 0) {
                    registry.poll(machine);
                }
            }
            std::lock_guard g(lock);
            save_us.insert(save_us.end(), mine.begin(), mine.end());
        });
    }
    for (int w = 0; w < drawers; ++w) {
        writers.emplace_back([&, w] {
            auto db = folder.open();
            while (!stop) {
                const qint64 n = tavix::next_real_number(*db);
                // Zero means that no number could be drawn. A drawer stops at its first failure,
                // whereas a station notes a failed save and goes on.
                if (n == 0 ||
                    !db->update(forms, {{s("tavix_num"), n}}, s("event = ?"), {stations + w + 1})) {
                    problem(QStringLiteral("a drawing failed"));
                    return;
                }
                // A number is listed only after it was written to the drawer's form, events 13 to
                // 16. Each draw overwrites the one before, so this list is the only full record.
                std::lock_guard g(lock);
                numbers.push_back(n);
            }
        });
    }
    for (int w = 0; w < consoles; ++w) {
        writers.emplace_back([&, w] {
            const QString station = QStringLiteral("COUNTER%1").arg(stations + drawers + w);
            while (!stop) {
                // Start comes before end in each round, and the stop flag is read only between
                // rounds, so a console always attempts the end of an event it started.
                for (const QStringList& args :
                     {QStringList{s("start"), s("--station"), station, s("--type"), s("S"),
                                  s("--status"), s("CUST"), s("--data"), folder.path()},
                      QStringList{s("end"), s("--station"), station, s("--data"), folder.path()}}) {
                    QString out_text, err_text;
                    QTextStream out(&out_text), err(&err_text);
                    if (ffl::cmd_event(args, out, err) != 0) {
                        err.flush();
                        problem(s("ffl event: ") + err_text.trimmed());
                    }
                }
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(run_ms));
    stop = true;
    // Joining comes before any check, because a writer may still be finishing a round or adding
    // its timings.
    for (std::thread& t : writers) {
        t.join();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.size()
                                  << " errors, the first: " << errors.value(0).toStdString();
    // The set drops repeats, so the numbers 7, 8, 8 would leave two entries against three drawn
    // and fail the comparison.
    const std::set<qint64> distinct(numbers.begin(), numbers.end());
    EXPECT_EQ(distinct.size(), numbers.size()) << "a number was handed out twice";
    ASSERT_FALSE(save_us.empty());
    std::sort(save_us.begin(), save_us.end());
    // With 200 sorted saves, the median is read at index 100 and the 99th percentile at index 198,
    // which leaves one slower save above it.
    const qint64 p50 = save_us[save_us.size() / 2];
    const qint64 p99 = save_us[std::min(save_us.size() - 1, save_us.size() * 99 / 100)];
    std::printf("[ contention ] %s, %d s: %zu saves, p50 %.1f ms, p99 %.1f ms, max %.1f ms; "
                "%zu numbers drawn\n",
                testing_support::engine_name(GetParam()).c_str(), run_ms / 1000, save_us.size(),
                p50 / 1000.0, p99 / 1000.0, save_us.back() / 1000.0, numbers.size());
    // The percentile goes into the test report in milliseconds. No limit is checked, so a slow
    // machine does not fail the test.
    RecordProperty("save_p99_ms", std::to_string(p99 / 1000.0));
}

INSTANTIATE_TEST_SUITE_P(Engines, Contention, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName{});

} // namespace

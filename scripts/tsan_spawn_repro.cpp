// ThreadSanitizer after QProcess: the PostgreSQL loader's hand-over (four producers, one consumer,
// one std::mutex, one condition variable, a deque of batches), nothing else. Every access to the
// queue is made under the mutex.
//
//   g++ -std=c++20 -O1 -g -fPIC -fsanitize=thread scripts/tsan_spawn_repro.cpp -o /tmp/repro
//       $(pkg-config --cflags --libs Qt6Core)   (one command line)
//   /tmp/repro 20000 3 0    # three loads: no report
//   /tmp/repro 20000 3 1    # one QProcess::start before each load: "data race" on the queue
//
// Qt 6.4's QProcess starts the child with clone(CLONE_VM | CLONE_VFORK | CLONE_PIDFD), which
// ThreadSanitizer lets through without its fork handling (see scripts/tsan-spawn.supp).
#include <QCoreApplication>
#include <QProcess>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct Batch {
    std::vector<std::pair<char*, int>> lines;
    size_t rows = 0;
};

int run_once(size_t batches_per_reader, unsigned readers_n) {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Batch> queue;
    size_t running = readers_n;
    std::vector<std::thread> group;
    for (unsigned t = 0; t < readers_n; ++t) {
        group.emplace_back([&] {
            for (size_t k = 0; k < batches_per_reader; ++k) {
                Batch b;
                for (int i = 0; i < 16; ++i) {
                    char* p = static_cast<char*>(malloc(32));
                    p[0] = 'x';
                    b.lines.emplace_back(p, 32);
                }
                b.rows = 16;
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return queue.size() < 8 * readers_n; });
                queue.push_back(std::move(b));
                changed.notify_all();
            }
            std::lock_guard lock(mutex);
            --running;
            changed.notify_all();
        });
    }
    size_t total = 0;
    for (;;) {
        Batch b;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return !queue.empty() || running == 0; });
            if (queue.empty())
                break;
            b = std::move(queue.front());
            queue.pop_front();
            changed.notify_all();
        }
        for (auto& [p, n] : b.lines) {
            total += p[0];
            free(p);
        }
    }
    for (auto& t : group)
        t.join();
    return static_cast<int>(total & 1);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const size_t batches = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
    const int loads = argc > 2 ? std::atoi(argv[2]) : 1;
    int r = 0;
    const int spawns = argc > 3 ? std::atoi(argv[3]) : 0;
    for (int i = 0; i < loads; ++i) {
        for (int f = 0; f < spawns; ++f) {
            QProcess p;
            p.start(QStringLiteral("/bin/true"), {});
            p.waitForFinished(-1);
        }
        r += run_once(batches, 4);
    }
    std::printf("done %d\n", r);
}

#pragma once
// Work over a million firearms shared among a few threads. One rule sizes every group of them
// (the computer's cores, at most four), and every thread started here is joined before its
// caller goes on, on every way out: a task that throws reaches the caller as an exception once
// all its threads are done, never as std::terminate.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace scrutor {

// How many threads a group of work uses: the computer's cores, at least one, at most `max`.
inline unsigned worker_threads(unsigned max = 4) {
    return std::clamp(std::thread::hardware_concurrency(), 1u, std::max(max, 1u));
}

// Threads for n items, one per `per_thread` items at least (one alone for small books, where
// starting threads costs more than it saves).
inline unsigned work_threads(size_t n, size_t per_thread = 100000) {
    return static_cast<unsigned>(std::clamp<size_t>(n / per_thread, 1, worker_threads()));
}

// A group of threads joined by its destructor. join() waits for all of them and rethrows the
// first exception one of them threw; the destructor (an exception already on its way) only waits.
class ThreadGroup {
public:
    ThreadGroup() = default;
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;
    ~ThreadGroup() { wait(); }

    template <class Task> void start(Task task) {
        threads_.emplace_back([this, task = std::move(task)]() mutable {
            try {
                task();
            } catch (...) {
                std::lock_guard lock(mutex_);
                if (!error_) {
                    error_ = std::current_exception();
                }
            }
        });
    }

    void join() {
        wait();
        if (error_) {
            std::rethrow_exception(std::exchange(error_, nullptr));
        }
    }

private:
    void wait() noexcept {
        for (std::thread& t : threads_) {
            if (t.joinable()) {
                t.join();
            }
        }
        threads_.clear();
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::exception_ptr error_;
};

// Calls task(k) for every k in 0..tasks-1 on up to `threads` threads, the caller's among them.
// Once a task has thrown no other starts; the first exception reaches the caller.
template <class Task> void for_each_task(size_t tasks, unsigned threads, Task&& task) {
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    auto worker = [&] {
        for (size_t k = next++; k < tasks && !stop; k = next++) {
            try {
                task(k);
            } catch (...) {
                stop = true;
                throw;
            }
        }
    };
    ThreadGroup group;
    const size_t helpers = std::min<size_t>(std::max(threads, 1u), tasks);
    for (size_t t = 1; t < helpers; ++t) {
        group.start(worker);
    }
    worker();
    group.join();
}

// Calls work(from, to, part) for consecutive ranges covering 0..n-1; part 0 runs on the caller.
template <class Work> void for_ranges(size_t n, unsigned parts, Work&& work) {
    parts = std::max(parts, 1u);
    const size_t width = (n + parts - 1) / parts;
    ThreadGroup group;
    for (unsigned p = 1; p < parts; ++p) {
        const size_t from = std::min(n, p * width), to = std::min(n, from + width);
        group.start([&work, from, to, p] { work(from, to, p); });
    }
    work(0, std::min(n, width), 0u);
    group.join();
}

} // namespace scrutor

// The book's thread groups: a task that throws reaches the caller once every thread of its group
// has finished, on whichever thread it threw; none is left running and nothing terminates.
#include "scrutor/parallel.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

enum class Thrower { none, caller, helper, every };

// Four tasks on four threads: each waits until all four have begun (so each thread runs exactly
// one), then the thrower fails while the others are still at work.
struct Tasks {
    Thrower thrower;
    std::thread::id caller = std::this_thread::get_id();
    std::latch begun{4};
    std::atomic<int> running{0};
    std::atomic<int> finished{0};

    void run() {
        ++running;
        begun.arrive_and_wait();
        const bool on_caller = std::this_thread::get_id() == caller;
        if (thrower == Thrower::every || (thrower == Thrower::caller && on_caller) ||
            (thrower == Thrower::helper && !on_caller)) {
            --running;
            throw std::runtime_error(on_caller ? "caller" : "helper");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        ++finished;
        --running;
    }
};

struct Case {
    Thrower thrower;
    const char* message; // the one the caller hears; nullptr for either
    int finished;
};

constexpr Case cases[] = {
    {Thrower::none, nullptr, 4},
    {Thrower::caller, "caller", 3},
    {Thrower::helper, "helper", 1}, // the three helpers throw: the caller's task finishes
    {Thrower::every, nullptr, 0},
};

template <class Start> void check(const Case& c, Start start) {
    Tasks tasks{c.thrower};
    std::string heard;
    try {
        start(tasks);
    } catch (const std::runtime_error& e) {
        heard = e.what();
    }
    EXPECT_EQ(tasks.running.load(), 0) << "a thread outlived its group";
    EXPECT_EQ(tasks.finished.load(), c.finished);
    if (c.thrower == Thrower::none) {
        EXPECT_EQ(heard, "");
    } else if (c.message != nullptr) {
        EXPECT_EQ(heard, c.message);
    } else {
        EXPECT_TRUE(heard == "caller" || heard == "helper") << heard;
    }
}

TEST(Parallel, EachTaskJoinsEveryThreadAndPassesOnTheException) {
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.thrower));
        check(c, [](Tasks& t) { scrutor::for_each_task(4, 4, [&t](size_t) { t.run(); }); });
        check(c, [](Tasks& t) {
            scrutor::for_ranges(400, 4, [&t](size_t, size_t, unsigned) { t.run(); });
        });
    }
}

TEST(Parallel, ThreadGroupJoinsWhenTheCallerThrows) {
    Tasks tasks{Thrower::none};
    try {
        scrutor::ThreadGroup group;
        for (int t = 0; t < 3; ++t) {
            group.start([&tasks] { tasks.run(); });
        }
        tasks.begun.arrive_and_wait();
        throw std::runtime_error("caller");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(tasks.running.load(), 0);
    EXPECT_EQ(tasks.finished.load(), 3);
}

TEST(Parallel, OneRuleSizesEveryGroup) {
    const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
    EXPECT_EQ(scrutor::worker_threads(), std::min(cores, 4u));
    EXPECT_EQ(scrutor::worker_threads(3), std::min(cores, 3u));
    EXPECT_EQ(scrutor::worker_threads(0), 1u);
    EXPECT_EQ(scrutor::work_threads(10), 1u); // a small book: no threads at all
    EXPECT_EQ(scrutor::work_threads(10'000'000), scrutor::worker_threads());
}

} // namespace

#pragma once
// Work over a million firearms split into ranges, one per thread (at most four, and one alone
// for small books, where starting threads costs more than it saves).

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace scrutor {

inline unsigned work_threads(size_t n, size_t per_thread = 100000) {
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    return static_cast<unsigned>(std::clamp<size_t>(n / per_thread, 1, cores));
}

// Calls work(from, to, part) for consecutive ranges covering 0..n-1; part 0 runs on the caller.
template <class Work> void for_ranges(size_t n, unsigned parts, Work&& work) {
    parts = std::max(parts, 1u);
    const size_t width = (n + parts - 1) / parts;
    std::vector<std::thread> pool;
    for (unsigned p = 1; p < parts; ++p) {
        const size_t from = std::min(n, p * width), to = std::min(n, from + width);
        pool.emplace_back([&work, from, to, p] { work(from, to, p); });
    }
    work(0, std::min(n, width), 0u);
    for (std::thread& t : pool) {
        t.join();
    }
}

} // namespace scrutor

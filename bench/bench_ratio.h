#pragma once
// A console reporter that also keeps the mean real time of two benchmarks, for the ratio a
// benchmark prints at the end (the product's work against its floor or its rival).

#include <benchmark/benchmark.h>
#include <string>
#include <utility>

namespace bench_support {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The benchmarks whose names begin with `work` and `floor`.
    RatioReporter(std::string work, std::string floor)
        : work_(std::move(work)), floor_(std::move(floor)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const double ms = r.GetAdjustedRealTime(); // time unit: milliseconds
            if (r.benchmark_name().find(work_) == 0) {
                work_ms_ = ms;
            } else if (r.benchmark_name().find(floor_) == 0) {
                floor_ms_ = ms;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // work / floor; 0 when either did not run.
    double ratio() const { return work_ms_ > 0 && floor_ms_ > 0 ? work_ms_ / floor_ms_ : 0; }

private:
    std::string work_, floor_;
    double work_ms_ = 0, floor_ms_ = 0;
};

} // namespace bench_support

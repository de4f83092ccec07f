// Collects the benchmark runs as they are reported and prints each hot path
// beside its floor: the fastest repetition of each (the one least disturbed
// by the machine), their ratio, the target and the allocations counted.
#ifndef OSTREL_BENCH_RATIO_REPORT_H
#define OSTREL_BENCH_RATIO_REPORT_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace ostrel_bench {

// The name of the counter every benchmark sets: allocations in its loop.
constexpr const char* kAllocationsCounter = "allocations";
// The aggregates every benchmark adds over its repetitions.
constexpr const char* kFastestStatistic = "min";
constexpr const char* kMostStatistic = "max";

// Registers a benchmark in nanoseconds with the two aggregates above.
benchmark::internal::Benchmark* with_extremes(benchmark::internal::Benchmark* benchmark);

using BenchmarkFunction = void (*)(benchmark::State&);

// A hot path and its floor, each a benchmark of its own.
struct PathPair {
    const char* path;             // what the table calls it
    const char* benchmark;        // the name of the benchmark that runs the path
    BenchmarkFunction runPath;
    const char* floor;            // the name of the benchmark that runs its floor
    BenchmarkFunction runFloor;
    double target;                // the largest ratio that meets the target
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal.
    RatioReporter();

    void ReportRuns(const std::vector<Run>& runs) override;

    // Prints the table; false when a path allocated or a run failed. A missed
    // target is shown, not failed: timing depends on the machine. The two
    // time columns are headed by pathColumn and floorColumn.
    bool print_ratios(const std::vector<PathPair>& pairs, const char* pathColumn = "time ns",
                      const char* floorColumn = "floor ns") const;

private:
    struct Best {
        double nanoseconds = 0;
        double allocations = 0;
        bool timed = false;
        bool failed = false;  // a run ended with an error
    };
    std::map<std::string, Best> best_;
};

}  // namespace ostrel_bench

#endif

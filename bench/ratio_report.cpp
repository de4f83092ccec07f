/*
 * Condenses benchmark runs into one record per function name, then divides a path's time by its
 * floor's. with_extremes adds the aggregates that ReportRuns picks out by name, so registration
 * and reporting hang on the same two constants. Runs have to pass through ReportRuns before
 * print_ratios is called, because best_ is the only link between them. print_ratios looks up both
 * names of a pair there and changes nothing.
 */
#include "ratio_report.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace ostrel_bench {

benchmark::internal::Benchmark* with_extremes(benchmark::internal::Benchmark* benchmark) {
    return benchmark->Unit(benchmark::kNanosecond)
        ->ComputeStatistics(kFastestStatistic,
                            [](const std::vector<double>& values) {
                                return *std::min_element(values.begin(), values.end());
                            })
        ->ComputeStatistics(kMostStatistic, [](const std::vector<double>& values) {
            return *std::max_element(values.begin(), values.end());
        });
}

RatioReporter::RatioReporter()
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

// A repetition counts for the time and the allocations; of the aggregates
// (reported instead of the repetitions by default) "min" counts for the time
// and "max" for the allocations.
void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.error_occurred) {
            // The mark stays even if other repetitions of the same function succeed; the time and
            // counters of the failed run are not used.
            best_[run.run_name.function_name].failed = true;
            continue;
        }
        bool repetition = run.run_type == Run::RT_Iteration;
        bool forTime = repetition || run.aggregate_name == kFastestStatistic;
        bool forAllocations = repetition || run.aggregate_name == kMostStatistic;
        Best& best = best_[run.run_name.function_name];
        if (forTime) {
            // The multiplier is the number of units in a second: for microseconds 1e9 / 1e6 is
            // 1000, so 2.5 becomes 2500 ns.
            double nanoseconds = run.GetAdjustedRealTime() *
                                 (1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit));
            // timed keeps the initial 0 from counting as a time that nothing could beat.
            if (!best.timed || nanoseconds < best.nanoseconds) best.nanoseconds = nanoseconds;
            best.timed = true;
        }
        auto allocations = run.counters.find(kAllocationsCounter);
        if (forAllocations && allocations != run.counters.end() &&
            allocations->second.value > best.allocations) {
            best.allocations = allocations->second.value;
        }
    }
    // Shown: the fastest repetition, or the one run there is.
    std::vector<Run> shown;
    for (const Run& run : runs) {
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name == kFastestStatistic) {
            shown.push_back(run);
        }
    }
    // Without a "min" aggregate, as with a single repetition, the runs are passed on unfiltered.
    ConsoleReporter::ReportRuns(shown.empty() ? runs : shown);
}

bool RatioReporter::print_ratios(const std::vector<PathPair>& pairs, const char* pathColumn,
                                 const char* floorColumn) const {
    bool allClean = true;
    std::printf("\n%-44s %10s %10s %7s %7s %12s  %s\n", "path", pathColumn, floorColumn, "ratio",
                "target", "allocations", "verdict");
    for (const PathPair& pair : pairs) {
        auto path = best_.find(pair.benchmark);
        auto floor = best_.find(pair.floor);
        bool failed = (path != best_.end() && path->second.failed) ||
                      (floor != best_.end() && floor->second.failed);
        if (failed || path == best_.end() || floor == best_.end() || !path->second.timed ||
            !floor->second.timed) {
            std::printf("%-44s %10s %10s %7s %7.2f %12s  %s\n", pair.path, "-", "-", "-",
                        pair.target, "-", failed ? "FAILED" : "not run");
            // A pair that was not run, for instance because a filter left it out, does not spoil
            // the result; a failed one does.
            allClean = allClean && !failed;
            continue;
        }
        double ratio = path->second.nanoseconds / floor->second.nanoseconds;
        double allocations = path->second.allocations + floor->second.allocations;
        allClean = allClean && allocations == 0;
        // Allocations on either side outrank the timing. Without them, 12 ns over a floor of 10 ns
        // is a ratio of 1.2, which meets a target of 1.25.
        std::printf("%-44s %10.2f %10.2f %7.3f %7.2f %12.0f  %s\n", pair.path,
                    path->second.nanoseconds, floor->second.nanoseconds, ratio, pair.target,
                    allocations,
                    allocations != 0 ? "ALLOCATES" : (ratio <= pair.target ? "met" : "MISSED"));
    }
    return allClean;
}

}  // namespace ostrel_bench

// ostrel_bench: runs every hot path beside its floor, then prints each path
// as a ratio to its floor. Exits 1 when a path allocates or a run fails.
// Google Benchmark's flags may be given; the defaults below (repetitions,
// interleaving, run time) come first, so that flags given on the command
// line replace them.
#include <benchmark/benchmark.h>

#include <vector>

#include "hot_paths.h"
#include "ratio_report.h"

int main(int argc, char** argv) {
    char repetitions[] = "--benchmark_repetitions=10";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char minTime[] = "--benchmark_min_time=0.2";
    char aggregatesOnly[] = "--benchmark_display_aggregates_only=true";
    std::vector<char*> args = {argv[0], repetitions, interleaving, minTime, aggregatesOnly};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);

    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
    for (const ostrel_bench::PathPair& pair : ostrel_bench::hot_paths()) {
        ostrel_bench::with_extremes(benchmark::RegisterBenchmark(pair.benchmark, pair.runPath));
        ostrel_bench::with_extremes(benchmark::RegisterBenchmark(pair.floor, pair.runFloor));
    }
    ostrel_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.print_ratios(ostrel_bench::hot_paths()) ? 0 : 1;
}

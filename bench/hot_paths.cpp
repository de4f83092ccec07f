// Each hot path and its floor, as benchmarks of the same shape: an
// instrument opened on the benchmark device, then a timed loop of calls
// whose allocations are counted.
#include <benchmark/benchmark.h>

#include "hot_paths.h"

#include "bench_device.h"
#include "floors.h"
#include "instrument.h"
#include "ostrel.h"

namespace ostrel_bench {
namespace {

constexpr std::uint32_t kDataWord = 0x2ABCDEFF;

// ---- OstrelStatus with a reply held ---------------------------------------

void path_status_held(benchmark::State& state) {
    Instrument instrument(state);
    if (!instrument.ok()) return;
    set_data_reply(kDataWord);
    if (OstrelStatus(instrument.handle(), 0, 0) != OSTREL_OK) {
        state.SkipWithError("no reply held");
        return;
    }
    AllocationWindow window(state);
    for (auto _ : state) benchmark::DoNotOptimize(OstrelStatus(instrument.handle(), 0, 0));
}

void floor_status_held(benchmark::State& state) {
    Instrument instrument(state);
    if (!instrument.ok()) return;
    instrument.handle()->replyValid = 1;
    AllocationWindow window(state);
    for (auto _ : state) benchmark::DoNotOptimize(status_held_floor(instrument.handle()));
}

// ---- OstrelGetusTickCount ------------------------------------------------

void path_tick_count(benchmark::State& state) {
    AllocationWindow window(state);
    for (auto _ : state) benchmark::DoNotOptimize(OstrelGetusTickCount());
}

void floor_tick_count(benchmark::State& state) {
    AllocationWindow window(state);
    for (auto _ : state) benchmark::DoNotOptimize(floor_counter_read());
}

}  // namespace

const std::vector<PathPair>& hot_paths() {
    static const std::vector<PathPair> pairs = {
        {"OstrelStatus, reply held", "path_status_held", path_status_held, "floor_status_held",
         floor_status_held, 1.5},
        {"OstrelGetusTickCount", "path_tick_count", path_tick_count, "floor_tick_count",
         floor_tick_count, 1.1},
    };
    return pairs;
}

}  // namespace ostrel_bench

#include "link/clock.h"

#include <limits>

#include "link/timing.h"
#include "ostrel.h"

namespace ostrel {
namespace {

// Constant-initialised: loading the library runs nothing.
std::atomic<std::uint32_t> g_tick_resolution{0};

constexpr std::uint32_t kResolutionWithoutCounter = 1000;

}  // namespace

std::atomic<std::uint32_t>& tick_resolution() { return g_tick_resolution; }

std::uint32_t compute_tick_resolution() {
    std::uint64_t frequency = 0;
    std::uint32_t resolution = kResolutionWithoutCounter;
    if (timing_counter_frequency(&frequency)) {
        std::uint64_t perMicrosecond = frequency / 1000000u;
        if (perMicrosecond == 0) {
            resolution = 1;
        } else if (perMicrosecond > std::numeric_limits<std::uint32_t>::max()) {
            resolution = std::numeric_limits<std::uint32_t>::max();
        } else {
            resolution = static_cast<std::uint32_t>(perMicrosecond);
        }
    }
    g_tick_resolution.store(resolution, std::memory_order_relaxed);
    return resolution;
}

std::uint32_t clock_read() {
    std::uint32_t resolution = g_tick_resolution.load(std::memory_order_relaxed);
    if (resolution == 0) resolution = compute_tick_resolution();
    std::uint64_t counter = 0;
    if (!timing_counter_value(&counter)) {
        return static_cast<std::uint32_t>(timing_tick_count_ms() * 1000u);
    }
    // A divisor of 1 leaves the counter as it is; skipping the division
    // keeps a reading on a microsecond counter as cheap as the counter. It is
    // an early return on purpose: GCC sees that dividing by 1 changes nothing
    // and turns "if (resolution != 1) counter /= resolution" into a division
    // on every reading.
    if (resolution == 1) return static_cast<std::uint32_t>(counter);
    return static_cast<std::uint32_t>(counter / resolution);
}

}  // namespace ostrel

extern "C" {

OSTREL_API uint32_t OSTREL_CALL OstrelGetusTickCount(void) { return ostrel::clock_read(); }

OSTREL_API uint32_t OSTREL_CALL OstrelGetusTickCountResolution(void) {
    return ostrel::compute_tick_resolution();
}

}  // extern "C"

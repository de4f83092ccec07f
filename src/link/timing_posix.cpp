// Timing services on a monotonic clock. The counter counts microseconds
// (frequency 1,000,000), so the clock's divisor is 1 and a reading costs one
// clock_gettime and no division.
#include <time.h>

#include "link/timing.h"

namespace ostrel {
namespace {

bool monotonic_now(timespec* now) { return clock_gettime(CLOCK_MONOTONIC, now) == 0; }

}  // namespace

bool timing_counter_frequency(std::uint64_t* ticksPerSecond) {
    *ticksPerSecond = 1000000;
    return true;
}

bool timing_counter_value(std::uint64_t* ticks) {
    timespec now;
    if (!monotonic_now(&now)) return false;
    *ticks = static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
             static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
    return true;
}

std::uint32_t timing_tick_count_ms() {
    timespec now;
    if (!monotonic_now(&now)) return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

}  // namespace ostrel

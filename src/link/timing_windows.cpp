// Timing services on Windows: the performance counter, its frequency, and
// the system's millisecond tick count.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "link/timing.h"

namespace ostrel {

bool timing_counter_frequency(std::uint64_t* ticksPerSecond) {
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency)) return false;
    *ticksPerSecond = static_cast<std::uint64_t>(frequency.QuadPart);
    return true;
}

bool timing_counter_value(std::uint64_t* ticks) {
    LARGE_INTEGER counter;
    if (!QueryPerformanceCounter(&counter)) return false;
    *ticks = static_cast<std::uint64_t>(counter.QuadPart);
    return true;
}

std::uint32_t timing_tick_count_ms() { return GetTickCount(); }

}  // namespace ostrel

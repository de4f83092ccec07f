// The operating system's timing services, as the microsecond clock uses
// them: a performance counter with its frequency, and a millisecond tick
// count as fallback. timing_windows.cpp calls the Windows services,
// timing_posix.cpp builds the same on a monotonic clock, and the tests link a
// test clock in their place.
#ifndef OSTREL_LINK_TIMING_H
#define OSTREL_LINK_TIMING_H

#include <cstdint>

namespace ostrel {

// Counter ticks per second; false when there is no usable counter.
bool timing_counter_frequency(std::uint64_t* ticksPerSecond);
// The counter's current value; false on failure.
bool timing_counter_value(std::uint64_t* ticks);
// Milliseconds since the system started, wrapping modulo 2^32.
std::uint32_t timing_tick_count_ms();

}  // namespace ostrel

#endif

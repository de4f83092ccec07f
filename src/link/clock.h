// The microsecond clock: the library's one time base for time stamps and
// time-outs, exported as OstrelGetusTickCount.
#ifndef OSTREL_LINK_CLOCK_H
#define OSTREL_LINK_CLOCK_H

#include <atomic>
#include <cstdint>

namespace ostrel {

// The process-wide tick resolution (counter ticks per microsecond); 0 until
// first computed.
std::atomic<std::uint32_t>& tick_resolution();

// Asks the counter frequency, stores the resolution and returns it.
std::uint32_t compute_tick_resolution();

// One clock reading, the same operation as OstrelGetusTickCount.
std::uint32_t clock_read();

}  // namespace ostrel

#endif

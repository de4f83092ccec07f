// Simulated time: real time, real time sped up, or instant (a counter that
// jumps to whatever moment is waited for, so nothing ever sleeps).
#ifndef OSTREL_SIM_SIM_CLOCK_H
#define OSTREL_SIM_SIM_CLOCK_H

#include <chrono>
#include <cstdint>

namespace sim {

struct SimClock {
    bool instant = false;
    double speedup = 1.0;
    std::chrono::steady_clock::time_point epoch;
    std::int64_t instantNow = 0;
};

void clock_start(SimClock& clock, bool instant, double speedup);
// Simulated microseconds since clock_start.
std::int64_t clock_now(const SimClock& clock);
// Returns at the simulated moment `micros` (at once if it has passed).
void clock_wait_until(SimClock& clock, std::int64_t micros);

}  // namespace sim

#endif

#include "sim_clock.h"

#include <thread>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace sim {

void clock_start(SimClock& clock, bool instant, double speedup) {
    clock.instant = instant;
    clock.speedup = speedup;
    clock.epoch = std::chrono::steady_clock::now();
    clock.instantNow = 0;
}

std::int64_t clock_now(const SimClock& clock) {
    if (clock.instant) return clock.instantNow;
    const auto real = std::chrono::steady_clock::now() - clock.epoch;
    const double micros = std::chrono::duration<double, std::micro>(real).count();
    return static_cast<std::int64_t>(micros * clock.speedup);
}

void clock_wait_until(SimClock& clock, std::int64_t micros) {
    if (clock.instant) {
        if (micros > clock.instantNow) clock.instantNow = micros;
        return;
    }
#if defined(__linux__)
    // Linux lets a sleeper wake up to 50 us late by default, which would
    // show as the instrument answering late; the simulated instrument keeps
    // its time to the microsecond by asking for no slack on the thread that
    // waits in Read (the caller's).
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    const std::chrono::duration<double, std::micro> real(static_cast<double>(micros) / clock.speedup);
    std::this_thread::sleep_until(clock.epoch +
                                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(real));
}

}  // namespace sim

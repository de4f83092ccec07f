/*
 * Answers the library's three timing calls from one shared TestClock, which a test adjusts through
 * test_clock(). Calls are counted even when they are set to fail.
 */
#include "test_clock.h"

#include "link/clock.h"
#include "link/timing.h"

namespace ostrel_test {
namespace {
TestClock g_clock;
}

TestClock& test_clock() { return g_clock; }

void reset_test_clock() {
    g_clock = TestClock();
    // A resolution stored under one test's frequency would otherwise carry over into the next
    // test.
    ostrel::tick_resolution().store(0);
}

}  // namespace ostrel_test

namespace ostrel {

bool timing_counter_frequency(std::uint64_t* ticksPerSecond) {
    ostrel_test::TestClock& clock = ostrel_test::g_clock;
    ++clock.frequencyCalls;
    if (!clock.frequencyOk) return false;
    *ticksPerSecond = clock.frequency;
    return true;
}

bool timing_counter_value(std::uint64_t* ticks) {
    ostrel_test::TestClock& clock = ostrel_test::g_clock;
    ++clock.counterCalls;
    if (!clock.counterOk) return false;
    *ticks = clock.counter;
    // The caller gets the value before the advance: from 0 with an advance of 5, readings are 0,
    // 5, 10. A failed reading does not advance.
    clock.counter += clock.advancePerReading;
    return true;
}

std::uint32_t timing_tick_count_ms() {
    ++ostrel_test::g_clock.tickCountCalls;
    return ostrel_test::g_clock.tickCountMs;
}

}  // namespace ostrel

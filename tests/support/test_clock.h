// A test clock in place of the operating system's timing services: chosen
// frequencies and counter values, failures, and a counter that can advance
// on every reading.
#ifndef OSTREL_TEST_CLOCK_H
#define OSTREL_TEST_CLOCK_H

#include <cstdint>

namespace ostrel_test {

struct TestClock {
    bool frequencyOk = true;
    std::uint64_t frequency = 1000000;
    bool counterOk = true;
    std::uint64_t counter = 0;
    std::uint64_t advancePerReading = 0;  // added after every counter reading
    std::uint32_t tickCountMs = 0;

    long frequencyCalls = 0;
    long counterCalls = 0;
    long tickCountCalls = 0;
};

TestClock& test_clock();
// Default settings, and the library's stored tick resolution back to 0.
void reset_test_clock();

}  // namespace ostrel_test

#endif

// The clock and the pure functions from many threads at once, on the real
// timing services.
#include <gtest/gtest.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <time.h>
#endif

#include <atomic>
#include <cstdint>
#include <vector>

#include "link/clock.h"
#include "ostrel.h"
#include "start_line.h"

namespace ostrel_test {
namespace {

constexpr int kThreads = 8;

#ifdef _WIN32
// On Windows the clock is the performance counter divided by its whole
// ticks per microsecond; the reference is the same counter and divisor.
std::uint32_t expected_resolution() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::uint64_t perMicrosecond = static_cast<std::uint64_t>(frequency.QuadPart) / 1000000u;
    return perMicrosecond == 0 ? 1 : static_cast<std::uint32_t>(perMicrosecond);
}

std::uint32_t monotonic_microseconds() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(counter.QuadPart) /
                                      expected_resolution());
}
#else
// The POSIX timing services count microseconds: the divisor is 1.
std::uint32_t expected_resolution() { return 1; }

std::uint32_t monotonic_microseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000u);
}
#endif

// Threads race to compute the resolution for the first time, some through
// a clock reading and some through the export that computes it afresh; every
// reading lies between two readings of the monotonic clock taken around it.
TEST(ClockThreads, FirstUseRaceAndReadingsFromManyThreads) {
    const std::uint32_t resolution = expected_resolution();
    ostrel::tick_resolution().store(0);
    std::atomic<long> wrongResolutions{0};
    std::atomic<long> readingsOutOfBounds{0};
    std::atomic<long> readingsBackwards{0};

    run_together(kThreads, [&](int index) {
        std::uint32_t previous = 0;
        bool havePrevious = false;
        for (int i = 0; i < 20000; ++i) {
            if (index % 2 == 1 && i % 4 == 0) {
                if (OstrelGetusTickCountResolution() != resolution) ++wrongResolutions;
                continue;
            }
            std::uint32_t before = monotonic_microseconds();
            std::uint32_t reading = OstrelGetusTickCount();
            std::uint32_t after = monotonic_microseconds();
            if (static_cast<std::uint32_t>(reading - before) >
                static_cast<std::uint32_t>(after - before)) {
                ++readingsOutOfBounds;
            }
            // Modulo 2^32 a later reading is never "behind" an earlier one.
            if (havePrevious && static_cast<std::uint32_t>(reading - previous) >= 0x80000000u) {
                ++readingsBackwards;
            }
            previous = reading;
            havePrevious = true;
        }
    });

    EXPECT_EQ(wrongResolutions.load(), 0);
    EXPECT_EQ(readingsOutOfBounds.load(), 0);
    EXPECT_EQ(readingsBackwards.load(), 0);
    EXPECT_EQ(ostrel::tick_resolution().load(), resolution);
}

// The conversions, the version and the inert entry points, all threads at
// once over the same inputs: every answer matches the one computed on this
// thread beforehand.
TEST(PureFunctionThreads, ConversionsVersionAndInertEntryPoints) {
    constexpr int kInputs = 4096;
    struct Expected {
        std::uint32_t word;
        std::uint32_t tuningWord;
        std::uint32_t frequency;
        std::int32_t counts;
        std::int32_t microvolts;
        std::int32_t range;
    };
    std::vector<Expected> expected(kInputs);
    for (int i = 0; i < kInputs; ++i) {
        Expected& e = expected[static_cast<std::size_t>(i)];
        e.word = static_cast<std::uint32_t>(i) * 0x9E3779B9u;
        e.tuningWord = OstrelFreqToTW(180000000u, e.word % 180000000u);
        e.frequency = OstrelTWToFreq(180000000u, e.word);
        e.counts = OstrelADCResultToCounts(e.word, 0, &e.range);
        e.microvolts = OstrelADCResultTouVolts(e.word, 0, nullptr);
    }

    std::atomic<long> wrong{0};
    run_together(kThreads, [&](int index) {
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < kInputs; ++i) {
                const Expected& e = expected[static_cast<std::size_t>((i + index * 512) % kInputs)];
                std::int32_t range = 9;
                bool same = OstrelFreqToTW(180000000u, e.word % 180000000u) == e.tuningWord &&
                            OstrelTWToFreq(180000000u, e.word) == e.frequency &&
                            OstrelADCResultToCounts(e.word, 0, &range) == e.counts && range == e.range &&
                            OstrelADCResultTouVolts(e.word, 0, &range) == e.microvolts &&
                            OstrelVersion() == 301 && OstrelGetnsPerOut(nullptr) == 1 &&
                            OstrelModifyCtrlPort(nullptr, 1, 2, 3) == 0 &&
                            OstrelSetPredefinedControlSignalMapping(nullptr, i) == (i == 0 ? 0 : 200);
                if (!same) ++wrong;
            }
        }
    });
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace ostrel_test

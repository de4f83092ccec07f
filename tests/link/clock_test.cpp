// The microsecond clock: its resolution, its fallbacks and its 32-bit wrap.
#include "fixture.h"

namespace ostrel_test {
namespace {

// Each test sets a frequency, a counter value or a failure in the shared test_clock() and checks
// the number the library returns, often with the call counts that show which source it used. A
// reading is the counter divided by a stored whole number of ticks per microsecond. The first
// reading computes that divisor if none is stored, and a direct call for the resolution replaces
// it. The tests therefore rely on starting with no stored divisor and with counts at zero.
class ClockTest : public InstrumentTest {};

TEST_F(ClockTest, ResolutionIsWholeTicksPerMicrosecond) {
    struct Case {
        bool frequencyOk;
        uint64_t frequency;
        uint32_t resolution;
    };
    // The division by 1,000,000 drops the fraction, so 3579545 gives 3. 999999 would give 0 and is
    // raised to 1, since the result later serves as a divisor.
    const Case cases[] = {
        {true, 10000000, 10}, {true, 3579545, 3},    {true, 999999, 1},
        {true, 1000000, 1},   {true, 1, 1},          {true, 3000000000ull, 3000},
        {false, 10000000, 1000},
    };
    for (const Case& c : cases) {
        test_clock().frequencyOk = c.frequencyOk;
        test_clock().frequency = c.frequency;
        EXPECT_EQ(OstrelGetusTickCountResolution(), c.resolution) << c.frequency;
    }
}

TEST_F(ClockTest, FirstReadingComputesTheResolutionOnce) {
    test_clock().frequency = 10000000;
    test_clock().counter = 10000000;
    EXPECT_EQ(OstrelGetusTickCount(), 1000000u);
    EXPECT_EQ(test_clock().frequencyCalls, 1);
    test_clock().frequency = 1000000;  // not asked again while stored
    EXPECT_EQ(OstrelGetusTickCount(), 1000000u);
    EXPECT_EQ(test_clock().frequencyCalls, 1);
}

TEST_F(ClockTest, ResolutionIsAskedAfreshOnEveryCall) {
    test_clock().frequency = 10000000;
    EXPECT_EQ(OstrelGetusTickCountResolution(), 10u);
    test_clock().frequency = 20000000;
    EXPECT_EQ(OstrelGetusTickCountResolution(), 20u);
    EXPECT_EQ(test_clock().frequencyCalls, 2);
    // 2000 / 20 is 100; the earlier divisor of 10 would give 200.
    test_clock().counter = 2000;
    EXPECT_EQ(OstrelGetusTickCount(), 100u);  // the stored 20 divides
}

TEST_F(ClockTest, ReadingKeepsTheLow32BitsOfTheQuotient) {
    test_clock().frequency = 10000000;
    // 50,000,000,000 / 10 is 5,000,000,000, and less 2^32 that is 705,032,704. Cutting the counter
    // to 32 bits before dividing would give 275,535,974 instead.
    test_clock().counter = 50000000000ull;
    EXPECT_EQ(OstrelGetusTickCount(), 705032704u);
}

TEST_F(ClockTest, CounterFailureFallsBackToMillisecondsTimes1000) {
    test_clock().counterOk = false;
    test_clock().tickCountMs = 4294968;  // 4,294,968,000 modulo 2^32
    EXPECT_EQ(OstrelGetusTickCount(), 704u);
    EXPECT_EQ(test_clock().tickCountCalls, 1);
}

// The two fallbacks are independent: no frequency means divisor 1000, and
// the counter is still read.
TEST_F(ClockTest, MissingFrequencyStillReadsTheCounter) {
    test_clock().frequencyOk = false;
    test_clock().counter = 5000000;
    EXPECT_EQ(OstrelGetusTickCount(), 5000u);
    EXPECT_EQ(test_clock().tickCountCalls, 0);
}

}  // namespace
}  // namespace ostrel_test

// Frequency to tuning word and back: chosen conversions each way, and
// exactness against long division and products of 16-bit halves over
// boundaries and a large random sample.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "ostrel.h"

namespace ostrel_test {
namespace {

// References that do not lean on the library's 64-bit operations and are
// exact on every host, 32-bit ones included: binary long division of
// frequency * 2^32, and a product assembled from 16-bit halves.
uint32_t reference_freq_to_tw(uint32_t clock, uint32_t frequency) {
    if (clock == 0) return 0;
    uint64_t remainder = 0;
    uint32_t quotient = 0;  // only the low 32 quotient bits are kept
    for (int bit = 63; bit >= 0; --bit) {
        uint32_t dividendBit = bit >= 32 ? (frequency >> (bit - 32)) & 1u : 0u;
        remainder = remainder << 1 | dividendBit;
        if (remainder >= clock) {
            remainder -= clock;
            if (bit < 32) quotient |= 1u << bit;
        }
    }
    return quotient;
}

uint32_t reference_tw_to_freq(uint32_t clock, uint32_t tuningWord) {
    uint64_t ah = clock >> 16, al = clock & 0xFFFF, bh = tuningWord >> 16, bl = tuningWord & 0xFFFF;
    uint64_t low = al * bl;
    uint64_t middle = ah * bl + al * bh + (low >> 16);
    return static_cast<uint32_t>(ah * bh + (middle >> 16));
}

TEST(TuningWords, ChosenConversionsWrapAndSurviveAZeroClock) {
    enum Kind { ToTW, ToFreq };
    struct Case {
        Kind kind;
        uint32_t clock, argument, result;
    };
    const Case cases[] = {
        {ToTW, 180000000, 0, 0},
        {ToTW, 180000000, 1, 23},
        {ToTW, 180000000, 1000000, 0x016C16C1},
        {ToTW, 180000000, 10000000, 0x0E38E38E},
        {ToTW, 180000000, 90000000, 0x80000000},
        {ToTW, 180000000, 180000000, 0},
        {ToTW, 180000000, 270000000, 0x80000000},
        {ToTW, 4000000000u, 3000000000u, 0xC0000000},  // bit 31 of the frequency set
        {ToTW, 0, 0, 0},                               // no clock, no quotient
        {ToTW, 0, 10000000, 0},
        {ToTW, 0, 0xFFFFFFFF, 0},
        {ToTW, 1, 0xFFFFFFFF, 0},
        {ToTW, 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFE},
        {ToFreq, 180000000, 0, 0},
        {ToFreq, 180000000, 1, 0},
        {ToFreq, 180000000, 238609294, 9999999},
        {ToFreq, 180000000, 0x80000000, 90000000},
        {ToFreq, 180000000, 0xFFFFFFFF, 179999999},
        {ToFreq, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE},
        {ToFreq, 0, 0x12345678, 0},
        {ToFreq, 0, 0xFFFFFFFF, 0},
        {ToFreq, 238609294, 180000000, 9999999},  // arguments swapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.kind == ToTW ? "FreqToTW " : "TWToFreq ")
                                        << c.clock << ", " << c.argument);
        uint32_t got = c.kind == ToTW ? OstrelFreqToTW(c.clock, c.argument)
                                      : OstrelTWToFreq(c.clock, c.argument);
        EXPECT_EQ(got, c.result);
    }
}

void expect_exact(uint32_t a, uint32_t b, int& failures) {
    if (failures > 10) return;  // enough to see the pattern
    if (OstrelFreqToTW(a, b) != reference_freq_to_tw(a, b)) {
        ADD_FAILURE() << "OstrelFreqToTW(" << a << ", " << b << ")";
        ++failures;
    }
    if (OstrelTWToFreq(a, b) != reference_tw_to_freq(a, b) || OstrelTWToFreq(a, b) != OstrelTWToFreq(b, a)) {
        ADD_FAILURE() << "OstrelTWToFreq(" << a << ", " << b << ")";
        ++failures;
    }
    if (a != 0 && OstrelTWToFreq(a, b) >= a) {
        ADD_FAILURE() << "OstrelTWToFreq(" << a << ", " << b << ") not below the clock";
        ++failures;
    }
}

// Uniform words are nearly all large; shifting by a random amount covers
// every magnitude.
uint32_t any_magnitude(std::mt19937& random) {
    uint32_t word = random();
    return word >> (random() % 32);
}

TEST(TuningWords, ExactAgainstLongDivisionAndSplitProducts) {
    const uint32_t edges[] = {0,          1,          2,          3,          0x7FFFFFFF,
                              0x80000000, 0x80000001, 0xFFFFFFFE, 0xFFFFFFFF, 0x0000FFFF,
                              0x00010000, 0x00010001, 180000000,  90000000,   4000000000u};
    int failures = 0;
    for (uint32_t a : edges) {
        for (uint32_t b : edges) expect_exact(a, b, failures);
    }
    std::mt19937 random(20240611);
    for (int i = 0; i < 2000000; ++i) {
        uint32_t a = any_magnitude(random);
        uint32_t b = any_magnitude(random);
        expect_exact(a, b, failures);
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace ostrel_test

// The result word decoders: chosen words with their counts, microvolts and
// range flags, then a second decoder written apart from the library's, which
// takes the layout another way (bits 28-5 as a 24-bit number, bits 31-24 set
// when the sign bit is clear; floor division), agreeing with it on every
// 24-bit result.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "ostrel.h"

namespace {

struct Decoded {
    int32_t range, count, microvolts;
};

Decoded second_decoder(uint32_t word) {
    const bool sign = (word >> 29) & 1, msb = (word >> 28) & 1;
    if (!sign && !msb) return {-1, 0, 0};
    if (sign && msb) return {+1, 0, 0};
    int64_t count = (word >> 5) & 0xFFFFFF;
    if (!sign) count -= 1 << 24;  // bits 31-24 set: two's complement of 32 bits
    const int64_t product = count * -2500000;
    int64_t microvolts = product / 16777216;
    if (product % 16777216 != 0 && product < 0) --microvolts;
    return {0, static_cast<int32_t>(count), static_cast<int32_t>(microvolts)};
}

// Both decoders, with the second argument and a null range flag varied.
void expect_decodes(uint32_t word, const Decoded& expected) {
    for (uint32_t reserved : {0u, 1u, 0xFFFFFFFFu}) {
        int32_t range = 55;
        ASSERT_EQ(OstrelADCResultToCounts(word, reserved, &range), expected.count) << std::hex << word;
        ASSERT_EQ(range, expected.range) << std::hex << word;
        range = 55;
        ASSERT_EQ(OstrelADCResultTouVolts(word, reserved, &range), expected.microvolts)
            << std::hex << word;
        ASSERT_EQ(range, expected.range) << std::hex << word;
    }
    ASSERT_EQ(OstrelADCResultToCounts(word, 0, nullptr), expected.count);
    ASSERT_EQ(OstrelADCResultTouVolts(word, 0, nullptr), expected.microvolts);
}

TEST(AdcDecode, RangeSignAndRoundingOfChosenWords) {
    struct Case {
        uint32_t word;
        Decoded expected;
    };
    const Case cases[] = {
        {0x20000000, {0, 0, 0}},
        {0x20000020, {0, 1, -1}},
        {0x1FFFFFE0, {0, -1, 0}},
        {0x20000C80, {0, 100, -15}},
        {0x1FFFF380, {0, -100, 14}},
        {0x20100000, {0, 32768, -4883}},
        {0x28000000, {0, 4194304, -625000}},
        {0x18000000, {0, -4194304, 625000}},
        {0x2FFFFFE0, {0, 8388607, -1250000}},
        {0x10000000, {0, -8388608, 1250000}},
        {0x30000000, {+1, 0, 0}},
        {0x00000000, {-1, 0, 0}},
        // Bits 31-30 and 4-0 are not read.
        {0xE0000000, {0, 0, 0}},
        {0xC0000000, {-1, 0, 0}},
        {0x2000001F, {0, 0, 0}},
        {0x2FFFFFFF, {0, 8388607, -1250000}},
        {0x1000001F, {0, -8388608, 1250000}},
        {0x0FFFFFFF, {-1, 0, 0}},
        {0x3FFFFFFF, {+1, 0, 0}},
        // Rounding toward minus infinity.
        {0x20000000u + (6710u << 5), {0, 6710, -1000}},
        {0x20000000u - (6710u << 5), {0, -6710, 999}},
        {0x20000000u + (6711u << 5), {0, 6711, -1001}},
        {0x20000000u - (6711u << 5), {0, -6711, 1000}},
    };
    for (const Case& c : cases) expect_decodes(c.word, c.expected);
}

// Every value of bits 29-5 (so every combination of bits 29 and 28 with
// every 24-bit result), with random bits outside them, and then words that
// are random throughout.
TEST(AdcDecode, AgreesWithASecondDecoderOnEveryResult) {
    std::mt19937 random(20240611);
    for (uint32_t field = 0; field < (1u << 25); ++field) {
        const uint32_t noise = random() & 0xC000001Fu;
        const uint32_t word = field << 5 | noise;
        const Decoded expected = second_decoder(word);
        int32_t range = 55;
        const int32_t count = OstrelADCResultToCounts(word, noise, &range);
        const int32_t microvolts = OstrelADCResultTouVolts(word, noise, nullptr);
        if (count != expected.count || range != expected.range ||
            microvolts != expected.microvolts) {
            FAIL() << std::hex << "word 0x" << word;
        }
    }
    for (int i = 0; i < 1000000; ++i) {
        const uint32_t word = random();
        ASSERT_NO_FATAL_FAILURE(expect_decodes(word, second_decoder(word)));
    }
}

}  // namespace

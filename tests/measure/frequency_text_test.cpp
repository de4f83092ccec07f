// Frequencies as people type them and as they are shown.
#include <gtest/gtest.h>

#include "measure/plans/frequency_text.h"

namespace {

TEST(FrequencyText, ParsesUnitsAndWholeHertz) {
    // 4294967295 is the largest value that fits the 32-bit result. Decimals are fine as long as
    // the result is whole hertz, as in 12.345678M.
    const struct {
        const char* text;
        std::uint32_t hertz;
    } good[] = {{"10000", 10000},   {"10k", 10000},       {"10K", 10000},
                {"1.5M", 1500000},  {"2G", 2000000000},   {"12.345678M", 12345678},
                {"0", 0},           {"7.5 kHz", 7500},    {"100Hz", 100},
                {".5k", 500},       {"4294967295", 4294967295u}, {"1.000M", 1000000}};
    for (const auto& c : good) {
        std::uint32_t hertz = 1;
        std::string why;
        EXPECT_TRUE(measure::parse_frequency(c.text, &hertz, &why)) << c.text << ": " << why;
        EXPECT_EQ(hertz, c.hertz) << c.text;
    }
    // The unit k is taken in either case, but a small m is not taken for M. 1.0000001M would be
    // 1000000.1 Hz, 5G exceeds 32 bits, and the last number exceeds even 64 bits, so a wrapped
    // result would show here.
    const char* bad[] = {"", "M", "1.5X", "-1", "1.2.3", "1m", "1.5 M Hz", "0.5", "1.0000001M",
                         "4294967296", "5G", "100000000000000000000"};
    for (const char* text : bad) {
        std::uint32_t hertz = 1;
        std::string why;
        EXPECT_FALSE(measure::parse_frequency(text, &hertz, &why)) << text;
        EXPECT_FALSE(why.empty()) << text;
        EXPECT_EQ(hertz, 1u) << text;
    }
}

TEST(FrequencyText, Formats) {
    // The unit changes once the value reaches 1 in it, and trailing zeros are dropped without
    // losing a hertz.
    EXPECT_EQ(measure::format_frequency(0), "0 Hz");
    EXPECT_EQ(measure::format_frequency(999), "999 Hz");
    EXPECT_EQ(measure::format_frequency(12500000), "12.5 MHz");
    EXPECT_EQ(measure::format_frequency(900000), "900 kHz");
    EXPECT_EQ(measure::format_frequency(1234567), "1.234567 MHz");
    EXPECT_EQ(measure::format_frequency(4294967295u), "4.294967295 GHz");
}

}  // namespace

// Numbers as typed, shared by the sweep tool and the simulator's settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "measure/numbers/number_text.h"

namespace {

// Checks the two parsers of typed numbers, parse_real and parse_whole, against tables of good and
// bad text. On success they return true and store through the value pointer; on failure they
// return false, give a reason and leave the value as it was. Each loop starts from a value its
// good table does not contain, -1 or 7, so a parser that stores nothing, or stores on failure, is
// caught. Suffixes depend on case: 250m is 0.25 while 10M is ten million.
TEST(NumberText, RealsInTheSuffixAndTheExponentForm) {
    const struct {
        const char* text;
        double value;
    } good[] = {{"200", 200},      {"-3.5", -3.5},   {"+2", 2},       {"1.5k", 1500},
                {"10M", 1e7},      {"2G", 2e9},      {"1T", 1e12},    {"100p", 100e-12},
                {"1u", 1e-6},      {"4.7n", 4.7e-9}, {"250m", 0.25},  {"1e7", 1e7},
                {"2.5E-3", 2.5e-3}, {"1e+2", 100},   {".5", 0.5},     {"5.", 5},
                {"-0", 0},         {"0.1", 0.1},     {"1e-400", 0}};
    for (const auto& c : good) {
        double value = -1;
        std::string why;
        EXPECT_TRUE(measure::parse_real(c.text, &value, &why)) << c.text << ": " << why;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
    // Overflow is refused (1e999), while 1e-400 above is accepted as 0. Forms that strtod would
    // take, such as inf, nan, 0x10 and a leading space, are refused, and so is a suffix after an
    // exponent.
    const char* bad[] = {"", "-", ".", "k", "1.5.2", "1e", "1e+", "e5", "1 k", " 1", "1 ",
                         "1kk", "1e3k", "1x", "inf", "nan", "0x10", "1E", "1e999", "--1"};
    for (const char* text : bad) {
        double value = -1;
        std::string why;
        EXPECT_FALSE(measure::parse_real(text, &value, &why)) << text;
        EXPECT_FALSE(why.empty()) << text;
        EXPECT_EQ(value, -1) << text;
    }
}

TEST(NumberText, WholeNumbersAreExact) {
    // What counts is the value after scaling: 12.345678M is whole, and so is 1000m, which is 1.
    // UINT64_MAX must come through to the last digit, though a double would round it to 2^64.
    const struct {
        const char* text;
        std::uint64_t maximum;
        std::uint64_t value;
    } good[] = {{"1.5k", 1000000, 1500},
                {"12.345678M", 0xFFFFFFFF, 12345678},
                {"4294967295", 0xFFFFFFFF, 4294967295u},
                {"4.294967295G", 0xFFFFFFFF, 4294967295u},
                {"1.000M", 10000000, 1000000},
                {"1e0", 1, 1},
                {"-0", 5, 0},
                {"18446744073709551615", UINT64_MAX, UINT64_MAX},
                {"1e19", UINT64_MAX, 10000000000000000000u},
                {"1000m", 10, 1}};
    for (const auto& c : good) {
        std::uint64_t value = 7;
        std::string why;
        EXPECT_TRUE(measure::parse_whole(c.text, c.maximum, &value, &why)) << c.text << ": " << why;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // The limits are tried one step past the maximum. 184467440737095516160 is ten times 2^64,
    // which would wrap to 0 in 64-bit arithmetic and then look like a value in range.
    const struct {
        const char* text;
        std::uint64_t maximum;
        const char* why;
    } bad[] = {{"0.5", 10, "is not a whole number"},
               {"1.0000001M", 0xFFFFFFFF, "is not a whole number"},
               {"1m", 10, "is not a whole number"},
               {"-1", 10, "is negative"},
               {"4294967296", 0xFFFFFFFF, "is too large (at most 4294967295)"},
               {"1e20", UINT64_MAX, "is too large"},
               {"18446744073709551616", UINT64_MAX, "is too large"},
               {"184467440737095516160", UINT64_MAX, "is too large"},
               {"100000000000000000000", 0xFFFFFFFF, "is too large"},
               {"ten", 10, "is not a number (forms: "}};
    for (const auto& c : bad) {
        std::uint64_t value = 7;
        std::string why;
        EXPECT_FALSE(measure::parse_whole(c.text, c.maximum, &value, &why)) << c.text;
        // The reason must begin with these words; more may follow, such as the list of forms after
        // "is not a number".
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << c.text << ": " << why;
        EXPECT_EQ(value, 7u) << c.text;
    }
}

}  // namespace

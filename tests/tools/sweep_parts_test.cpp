// The sweep tool's parts: frequencies as typed, the points, the CSV header
// and the failure message.
#include <gtest/gtest.h>

#include "csv.h"
#include "frequency.h"
#include "loop_input.h"
#include "options.h"

namespace {

// `hertz` starts at 1, a value that no good case expects, so a parse that forgets to store its
// result is noticed even for "0". A refused text must leave that 1 in place and give a reason. The
// pairs mark the limits: 4294967295 is the largest 32-bit value and 4294967296 is refused;
// "12.345678M" is exactly 12345678 Hz, while "1.0000001M" would be 1000000.1 Hz; "K" is taken but
// "1m" is not.
TEST(SweepFrequency, ParsesUnitsAndWholeHertz) {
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
        EXPECT_TRUE(sweep::parse_frequency(c.text, &hertz, &why)) << c.text << ": " << why;
        EXPECT_EQ(hertz, c.hertz) << c.text;
    }
    const char* bad[] = {"", "M", "1.5X", "-1", "1.2.3", "1m", "1.5 M Hz", "0.5", "1.0000001M",
                         "4294967296", "5G", "100000000000000000000"};
    for (const char* text : bad) {
        std::uint32_t hertz = 1;
        std::string why;
        EXPECT_FALSE(sweep::parse_frequency(text, &hertz, &why)) << text;
        EXPECT_FALSE(why.empty()) << text;
        EXPECT_EQ(hertz, 1u) << text;
    }
}

TEST(SweepFrequency, Formats) {
    EXPECT_EQ(sweep::format_frequency(0), "0 Hz");
    EXPECT_EQ(sweep::format_frequency(999), "999 Hz");
    EXPECT_EQ(sweep::format_frequency(12500000), "12.5 MHz");
    EXPECT_EQ(sweep::format_frequency(900000), "900 kHz");
    EXPECT_EQ(sweep::format_frequency(1234567), "1.234567 MHz");
    EXPECT_EQ(sweep::format_frequency(4294967295u), "4.294967295 GHz");
}

// Four points make three steps of 333.33 Hz: 1333.33 rounds down to 1333 and 1666.67 up to 1667,
// so rounding errors do not add up from point to point. The full 32-bit span must still end
// exactly on its stop, and a single point lies at the start.
TEST(SweepPoints, EvenlySpacedToTheNearestHertz) {
    sweep::Options options;
    options.startHz = 1000;
    options.stopHz = 2000;
    options.points = 4;
    EXPECT_EQ(sweep::point_frequency(options, 0), 1000u);
    EXPECT_EQ(sweep::point_frequency(options, 1), 1333u);
    EXPECT_EQ(sweep::point_frequency(options, 2), 1667u);
    EXPECT_EQ(sweep::point_frequency(options, 3), 2000u);
    options.startHz = 0;
    options.stopHz = 4294967295u;
    options.points = 2;
    EXPECT_EQ(sweep::point_frequency(options, 1), 4294967295u) << "no overflow";
    options.points = 1;
    EXPECT_EQ(sweep::point_frequency(options, 0), 0u);
}

TEST(SweepCsv, ColumnsFollowTheAdcs) {
    sweep::Options options;
    options.selector = 0;
    EXPECT_EQ(sweep::csv_header(options),
              "frequency_hz,tuning_word,adc1_word,adc1_counts,adc1_uv,adc1_range,dds_us,start_us,done_us\n");
    options.selector = 2;
    EXPECT_EQ(sweep::csv_header(options),
              "frequency_hz,tuning_word,adc2_word,adc2_counts,adc2_uv,adc2_range,dds_us,start_us,done_us\n");
    sweep::PointResult point;
    point.frequencyHz = 10000000;
    point.tuningWord = 238609294;
    // With selector 2 the row takes its ADC cells from `phase`: word, counts, microvolts and
    // range. The word is printed in hex, the counts keep their sign, and the largest stamp must
    // come out as 4294967295, not as -1.
    point.phase = {0x1FFFFFE0, -1, 0, 0};
    point.ddsStamp = 1;
    point.startStamp = 2;
    point.doneStamp = 4294967295u;
    EXPECT_EQ(sweep::csv_row(options, point), "10000000,238609294,0x1FFFFFE0,-1,0,0,1,2,4294967295\n");
}

}  // namespace

// Sweep plans against references computed here: geometric spacing, the
// exact frequency of a tuning word, and the list file's syntax.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "measure/plans/frequency_plan.h"
#include "ostrel.h"

namespace {

// One step of the tuning word is 180000000 / 2^32, about 0.042 Hz. Half the clock, 90 MHz, is the
// limit that the refusal messages below quote.
constexpr std::uint32_t kClock = 180000000;

// The frequency a tuning word makes, exactly (as a long double).
long double exact_hz(std::uint32_t word) {
    // The cast comes first so that the product is formed in long double. Two 32-bit factors
    // multiplied as integers would wrap at 2^32, the same number that the product is then divided
    // by.
    return static_cast<long double>(word) * kClock / 4294967296.0L;
}

// Every point: the word nearest its planned frequency, and the reported
// frequency that word's (OstrelTWToFreq).
void expect_on_grid(const measure::FrequencyPlan& plan) {
    // The loop indexes three vectors with one counter, so their sizes must agree first. A failed
    // ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(plan.tuningWords.size(), plan.plannedHz.size());
    ASSERT_EQ(plan.frequencyHz.size(), plan.plannedHz.size());
    for (std::size_t i = 0; i < plan.plannedHz.size(); ++i) {
        const std::uint32_t word = plan.tuningWords[i];
        const long double error = std::fabs(exact_hz(word) - plan.plannedHz[i]);
        // The exact frequency rises evenly with the word, so a word that is no worse than both of
        // its neighbours is the nearest of them all. A tie passes, since either word is then
        // equally right.
        EXPECT_LE(error, std::fabs(exact_hz(word + 1) - plan.plannedHz[i])) << i;
        EXPECT_LE(error, std::fabs(exact_hz(word - 1) - plan.plannedHz[i])) << i;
        EXPECT_EQ(plan.frequencyHz[i], OstrelTWToFreq(kClock, word)) << i;
    }
}

TEST(FrequencyPlan, LogarithmicIsGeometricFromStartToStop) {
    measure::FrequencyPlan plan;
    std::string why;
    ASSERT_TRUE(measure::make_swept_plan(measure::Spacing::Logarithmic, 1000, 60000000, 41, kClock, &plan, &why)) << why;
    ASSERT_EQ(plan.plannedHz.size(), 41u);
    EXPECT_EQ(plan.plannedHz.front(), 1000u);
    EXPECT_EQ(plan.plannedHz.back(), 60000000u);
    // 41 points leave 40 intervals, hence the 40th root: 60000^(1/40) is about 1.3166, which puts
    // the second point at 1317 Hz.
    const long double ratio = std::pow(60000000.0L / 1000.0L, 1.0L / 40);
    for (std::size_t i = 0; i < plan.plannedHz.size(); ++i) {
        // Planned frequencies are whole hertz, so rounding to nearest may move a point by up to
        // half a hertz. A larger error would mean that rounding had built up from point to point.
        EXPECT_LE(std::fabs(plan.plannedHz[i] - 1000.0L * std::pow(ratio, static_cast<long double>(i))), 0.5L) << i;
    }
    expect_on_grid(plan);
}

TEST(FrequencyPlan, LinearKeepsTodaysPoints) {
    measure::FrequencyPlan plan;
    std::string why;
    ASSERT_TRUE(measure::make_swept_plan(measure::Spacing::Linear, 5000000, 15000000, 7, kClock, &plan, &why)) << why;
    // Six steps of 1666666.67 Hz, each point rounded on its own: 6666666.67 becomes 6666667 and
    // 8333333.33 becomes 8333333. Adding up a rounded step would drift away from the stop.
    const std::vector<std::uint32_t> expected = {5000000, 6666667, 8333333, 10000000, 11666667, 13333333, 15000000};
    EXPECT_EQ(plan.plannedHz, expected);
    expect_on_grid(plan);
    // 10 MHz lies between two words; the lower is nearer (9999999.99 Hz),
    // and the frequency reported for it is truncated to whole hertz.
    EXPECT_EQ(plan.tuningWords[3], OstrelFreqToTW(kClock, 10000000));
    EXPECT_EQ(plan.frequencyHz[3], 9999999u);

    // The plan still holds the seven points from above, so this also shows that a successful call
    // replaces them rather than adding to them.
    ASSERT_TRUE(measure::make_swept_plan(measure::Spacing::Linear, 1000, 2000, 4, kClock, &plan, &why));
    EXPECT_EQ(plan.plannedHz, (std::vector<std::uint32_t>{1000, 1333, 1667, 2000}));
    // A single point is the start.
    ASSERT_TRUE(measure::make_swept_plan(measure::Spacing::Logarithmic, 7000000, 8000000, 1, kClock, &plan, &why));
    // With one point there are no intervals to divide the span by, and the stop of 8 MHz does not
    // appear in the plan.
    EXPECT_EQ(plan.plannedHz, std::vector<std::uint32_t>{7000000});
}

TEST(FrequencyPlan, RefusesPlansThatCannotBeMade) {
    // The 90 MHz row shows that the limit itself is refused, not just what lies above it. With a
    // clock of 0 no frequency is below half the clock either, yet the message has to name the
    // clock.
    const struct {
        measure::Spacing spacing;
        std::uint32_t start, stop, points, clock;
        const char* says;
    } cases[] = {
        {measure::Spacing::Linear, 1000, 2000, 0, kClock, "at least one point"},
        {measure::Spacing::Linear, 2000, 1000, 3, kClock, "below the start"},
        {measure::Spacing::Logarithmic, 0, 1000, 3, kClock, "above 0"},
        {measure::Spacing::Linear, 1000, 90000000, 3, kClock, "half the reference clock (90 MHz)"},
        {measure::Spacing::Linear, 1000, 2000, 3, 0, "must not be 0"},
    };
    for (const auto& c : cases) {
        measure::FrequencyPlan plan;
        // A value put in beforehand, so that the last check can tell a plan left alone from one
        // that was cleared or partly filled before the refusal.
        plan.plannedHz = {1};
        std::string why;
        EXPECT_FALSE(measure::make_swept_plan(c.spacing, c.start, c.stop, c.points, c.clock, &plan, &why));
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_EQ(plan.plannedHz, std::vector<std::uint32_t>{1});
    }
}

TEST(FrequencyPlan, ListFileReadsFrequenciesAndComments) {
    const std::string text =
        "# a filter's pass band\n"
        "1M\n"
        "\n"
        "  2.5 MHz   # the centre\r\n"
        "10000\n"
        "1.5M\n";
    std::vector<std::uint32_t> planned;
    std::string why;
    ASSERT_TRUE(measure::parse_frequency_list(text, kClock, &planned, &why)) << why;
    // The points stay in the order of the file, with 10 kHz after 2.5 MHz. The blank line, the
    // indent, the comment after a value and the carriage return add nothing to the list.
    EXPECT_EQ(planned, (std::vector<std::uint32_t>{1000000, 2500000, 10000, 1500000}));

    measure::FrequencyPlan plan;
    ASSERT_TRUE(measure::make_list_plan(planned, kClock, &plan, &why)) << why;
    EXPECT_EQ(plan.spacing, measure::Spacing::List);
    expect_on_grid(plan);
}

TEST(FrequencyPlan, ListFileRefusesBadLinesByNumber) {
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"1M\n2M\nthree\n", "line 3: 'three' is not a frequency"},
        {"# only comments\n\n", "holds no frequency"},
        {"1M\n1.5 Hz\n", "line 2: '1.5 Hz' is not a whole number"},
        {"1M\n\n100M\n", "line 3: '100M' is not below half the reference clock (90 MHz)"},
        {"1M 2M\n", "line 1: '1M 2M'"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> planned = {7};
        std::string why;
        EXPECT_FALSE(measure::parse_frequency_list(c.text, kClock, &planned, &why)) << c.text;
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_EQ(planned, std::vector<std::uint32_t>{7});
    }
}

// A list stops being read at its first frequency too many, so that a huge
// list never fills memory with frequencies that are refused anyway.
TEST(FrequencyList, RefusesMoreFrequenciesThanAPlanHolds) {
    std::string text;
    // The list is filled exactly to its limit with one repeated frequency, so duplicates are
    // accepted as well.
    for (std::size_t i = 0; i < measure::kMostListedFrequencies; ++i) text += "1M\n";
    std::vector<std::uint32_t> planned;
    std::string why;
    EXPECT_TRUE(measure::parse_frequency_list(text, 180000000, &planned, &why)) << why;
    EXPECT_EQ(planned.size(), measure::kMostListedFrequencies);
    // The successful call left a million entries here. They are cleared so that an empty vector
    // after the refusal shows that no part of the list was handed over.
    planned.clear();
    EXPECT_FALSE(measure::parse_frequency_list(text + "2M\n", 180000000, &planned, &why));
    EXPECT_EQ(why, "line 1000001: more than 1000000 frequencies");
    EXPECT_TRUE(planned.empty());
}

}  // namespace

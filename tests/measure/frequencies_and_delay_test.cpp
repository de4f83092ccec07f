// A measured sweep's frequencies and group delay on the simulated
// instrument: each point within half a tuning-word step of its plan for
// every kind of plan and several reference clocks; files and markers at the
// planned frequencies, without binary noise; the delay's unambiguous range
// and the warning where the phase steps too far; a list's delay taken
// between neighbours in frequency.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unistd.h>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "measure/measured_sweep.h"
#include "measure/plans/frequency_plan.h"
#include "ostrel.h"

namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

// Removes settings inherited from the shell or left by an earlier test in the same process. Names
// are collected first and removed afterwards, because unsetenv changes the environ array that the
// loop walks.
void clear_simulator_settings() {
    std::vector<std::string> names;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        if (variable.rfind("OSTREL_SIM_", 0) == 0) names.push_back(variable.substr(0, variable.find('=')));
    }
    for (const std::string& name : names) unsetenv(name.c_str());
}

// Runs `sweep` on a simulated instrument of these variables alone,
// noiseless, in instant time; true when it was whole.
bool run_on(const Variables& variables, measure::MeasuredSweep* sweep) {
    // The order matters: clear, then the common settings, then the caller's, which overwrite the
    // common ones where the names are the same. All are in place before the instrument is opened.
    clear_simulator_settings();
    setenv("OSTREL_SIM_TIME", "instant", 1);
    setenv("OSTREL_SIM_NOISE", "0", 1);
    for (const auto& [name, value] : variables) setenv(name.c_str(), value.c_str(), 1);
    std::int32_t error = 0;
    VNADeviceHelper* instrument = OstrelOpen(0, 0, 0, &error);
    EXPECT_NE(instrument, nullptr) << error;
    // ASSERT returns without a value and cannot be used in a function that returns bool, so the
    // failure is recorded above and the function left by hand.
    if (instrument == nullptr) return false;
    const bool complete = sweep->run(instrument, {}, nullptr);
    // Closed whether or not the sweep was complete. Callers read the results from the sweep object
    // afterwards, without an instrument.
    OstrelClose(instrument);
    return complete;
}

// A refused plan is recorded as a failure but the settings are still returned. The plan's words
// depend on the clock, so a clock other than the default has to be given to the simulator too,
// through OSTREL_SIM_REFCLK.
measure::SweepSettings swept(measure::Spacing spacing, std::uint32_t start, std::uint32_t stop,
                             std::uint32_t points, std::uint32_t clock = 180000000) {
    measure::SweepSettings made;
    std::string why;
    EXPECT_TRUE(measure::make_swept_plan(spacing, start, stop, points, clock, &made.plan, &why)) << why;
    return made;
}

// The frequencies are handed on in the order given, not sorted; the group delay tests depend on
// that.
measure::SweepSettings listed(const std::vector<std::uint32_t>& hertz, std::uint32_t clock = 180000000) {
    measure::SweepSettings made;
    std::string why;
    EXPECT_TRUE(measure::make_list_plan(hertz, clock, &made.plan, &why)) << why;
    return made;
}

// The CSV's frequency_hz column (after its comment lines and header).
std::vector<double> csv_frequencies(const std::string& csv) {
    std::vector<double> hertz;
    std::istringstream lines(csv);
    bool header = true;
    // The first line that is not a comment is taken as the header and checked by its first two
    // columns; each one after it is a data row.
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind('#', 0) == 0) continue;
        if (header) {
            EXPECT_EQ(line.rfind("frequency_hz,planned_hz,", 0), 0u) << line;
            header = false;
            continue;
        }
        // strtod stops at the comma, so the whole line can be passed to get its first column.
        hertz.push_back(std::strtod(line.c_str(), nullptr));
    }
    return hertz;
}

TEST(Frequencies, EachPointLiesWithinHalfAWordStepOfItsPlan) {
    // The clock is listed beside the settings because it is needed twice more: for the simulator
    // and for the step size. The list with 1 Hz tests the coarse end: at 200 MHz a step is 0.0466
    // Hz, the nearest word is 21, and it makes 0.978 Hz.
    const struct {
        const char* name;
        measure::SweepSettings settings;
        std::uint32_t clock;
    } cases[] = {
        {"lin 180 MHz", swept(measure::Spacing::Linear, 1000000, 60000000, 21), 180000000},
        {"lin 100 MHz", swept(measure::Spacing::Linear, 5000000, 15000000, 101, 100000000), 100000000},
        {"log 125 MHz", swept(measure::Spacing::Logarithmic, 100000, 60000000, 41, 125000000), 125000000},
        {"list 200 MHz", listed({7000000, 5000000, 12500000, 33333333, 1}, 200000000), 200000000},
        {"list 180 MHz", listed({10000000, 60000000, 9999999, 1000001}), 180000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        measure::MeasuredSweep sweep(c.settings);
        ASSERT_TRUE(run_on({{"OSTREL_SIM_REFCLK", std::to_string(c.clock)}}, &sweep));
        // A tuning word counts in units of the clock / 2^32: at 180 MHz a step is 0.0419 Hz and
        // half of it 0.021 Hz. Rounding to the nearest word cannot be off by more.
        const double halfStep = c.clock / 4294967296.0 / 2.0;
        const measure::Trace& trace = sweep.trace();
        const std::vector<double> csv = csv_frequencies(sweep.csv_text());
        // Checked before the loop, which indexes both by the same i.
        ASSERT_EQ(csv.size(), trace.plannedHz.size());
        for (std::size_t i = 0; i < trace.plannedHz.size(); ++i) {
            // A double holds a 32-bit word exactly, and the product with the clock below is then
            // not limited to integer range.
            const double word = sweep.points()[i].tuningWord;
            EXPECT_DOUBLE_EQ(trace.synthesisedHz[i], word * c.clock / 4294967296.0) << i;
            EXPECT_LE(std::fabs(trace.synthesisedHz[i] - trace.plannedHz[i]), halfStep) << i;
            EXPECT_NEAR(csv[i], trace.synthesisedHz[i], 0.0005) << i;  // printed to the millihertz
        }
    }
}

TEST(Frequencies, TenMegahertzReadsTenMegahertzInTheTouchstoneFileAndMarkers) {
    measure::MeasuredSweep sweep(swept(measure::Spacing::Linear, 5000000, 15000000, 101));
    ASSERT_TRUE(run_on({}, &sweep));
    // The step is 10 MHz / 100 = 100 kHz, so index 50 is 5 MHz + 5 MHz.
    ASSERT_EQ(sweep.trace().plannedHz[50], 10000000u);
    // The premise of the test: 10 MHz needs the word 238609294.22, rounded down to 238609294. If
    // the synthesised value were not below the plan, the search for "9999999" would prove nothing.
    ASSERT_LT(sweep.trace().synthesisedHz[50], 10000000.0);  // the nearest word makes 9999999.99 Hz
    std::string text, why;
    ASSERT_TRUE(sweep.touchstone_text("x.s2p", measure::TouchstoneFormat::Db, "today", &text, &why)) << why;
    // Planned frequency in whole hertz, followed by S11, which was not measured and stands as -300
    // dB at 0 degrees.
    EXPECT_NE(text.find("\n10000000 -300 0 "), std::string::npos) << text;
    EXPECT_EQ(text.find("9999999"), std::string::npos) << text;
    EXPECT_NE(text.find("! Frequencies are the planned ones; the synthesisers made each within 0.0"),
              std::string::npos) << text;
    ASSERT_TRUE(sweep.markers_text(&text, &why)) << why;
    EXPECT_EQ(text.rfind("peak: 10.000000 MHz, ", 0), 0u) << text;
    // Exact, since the marker takes the planned frequency and not the synthesised one.
    EXPECT_EQ(sweep.markers().peak.frequencyHz, 10e6);
}

// Every number of a data row has at most 9 significant digits, in each
// format, so no binary noise reaches the file.
TEST(Frequencies, TouchstoneNumbersCarryNineSignificantDigitsAtMost) {
    measure::MeasuredSweep sweep(swept(measure::Spacing::Linear, 1000000, 60000000, 21));
    ASSERT_TRUE(run_on({}, &sweep));
    for (const measure::TouchstoneFormat format :
         {measure::TouchstoneFormat::Db, measure::TouchstoneFormat::Ma, measure::TouchstoneFormat::Ri}) {
        std::string text, why;
        ASSERT_TRUE(sweep.touchstone_text("x.s2p", format, "today", &text, &why)) << why;
        std::istringstream lines(text);
        std::size_t rows = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line[0] == '!' || line[0] == '#') continue;
            ++rows;
            std::istringstream numbers(line);
            for (std::string number; numbers >> number;) {
                // The exponent's digits say nothing about precision and are cut off before
                // counting.
                const std::string mantissa = number.substr(0, number.find('e'));
                std::string digits;
                for (const char c : mantissa) {
                    if (c >= '0' && c <= '9') digits += c;
                }
                // Leading zeros are not significant: "0.00123" leaves 000123 and then 123. For a
                // plain zero the search finds nothing and the erase empties the string, giving a
                // count of 0.
                digits.erase(0, digits.find_first_not_of('0'));
                EXPECT_LE(digits.size(), 9u) << number << " in " << line;
            }
        }
        // Guards against passing with nothing checked. The limit is below the 21 points of the
        // plan, so some may be left out of the file.
        EXPECT_GT(rows, 15u);
    }
}

TEST(GroupDelay, ALongLineOnCoarseStepsIsWarnedAboutAndAShortOneIsNot) {
    // At 500 kHz a step, 1200 ns turns the phase by 0.6 of a circle, or 216 degrees, which is
    // beyond the half circle that can be told apart.
    const Variables line1200 = {{"OSTREL_SIM_DUT", "delayline"}, {"OSTREL_SIM_DUT_DELAY_NS", "1200"}};
    measure::MeasuredSweep coarse(swept(measure::Spacing::Linear, 5000000, 15000000, 21));
    ASSERT_TRUE(run_on(line1200, &coarse));
    // 1 / (2 x 500 kHz) = 1000 ns, the delay that turns the phase by 180 degrees in one step.
    EXPECT_DOUBLE_EQ(coarse.unambiguous_delay_ns(), 1000.0);
    EXPECT_EQ(coarse.unambiguous_delay_words(), "+/-1000 ns (1 / (2 x the 500 kHz step))");
    // 216 degrees a step read as -144: the delay folds back to -800 ns.
    EXPECT_NEAR(coarse.trace().groupDelayNs[10], -800.0, 1.0);
    // All 20 steps between the 21 points are too large, yet they make a single warning: it names
    // the first and counts the 19 others.
    ASSERT_EQ(coarse.warnings().size(), 1u);
    const std::string warning = coarse.warnings()[0];
    EXPECT_NE(warning.find("more than 90 degrees between neighbours from 5 MHz to 5.5 MHz (144 degrees) "
                           "and at 19 more steps up to 15 MHz"),
              std::string::npos)
        << warning;
    EXPECT_NE(warning.find("+/-1000 ns"), std::string::npos) << warning;
    EXPECT_NE(coarse.csv_text().find("# group_delay_ns: over 3 points in frequency order, unambiguous within "
                                     "+/-1000 ns"),
              std::string::npos);
    std::string text, why;
    ASSERT_TRUE(coarse.markers_text(&text, &why)) << why;
    EXPECT_NE(text.find("\nunambiguous group delay: +/-1000 ns (1 / (2 x the 500 kHz step))\n"), std::string::npos)
        << text;

    // Fine steps take the same line unambiguously: 5 kHz, +/-100 us.
    measure::MeasuredSweep fine(swept(measure::Spacing::Linear, 5000000, 5500000, 101));
    // 500 kHz in 100 steps is 5 kHz each; 1200 ns then turns the phase by 2.16 degrees, far below
    // the 90 that warn.
    ASSERT_TRUE(run_on(line1200, &fine));
    // The message after << is evaluated only when the check fails, so an empty list is not
    // indexed.
    EXPECT_TRUE(fine.warnings().empty()) << fine.warnings()[0];
    EXPECT_NEAR(fine.trace().groupDelayNs[50], 1200.0, 1.0);

    measure::MeasuredSweep shortLine(swept(measure::Spacing::Linear, 5000000, 15000000, 21));
    ASSERT_TRUE(run_on({{"OSTREL_SIM_DUT", "delayline"}}, &shortLine));  // 12.5 ns
    EXPECT_TRUE(shortLine.warnings().empty()) << shortLine.warnings()[0];
    // 12.5 ns is 2.25 degrees at this step. The first and last points are included, so the ends
    // must have a right delay as well.
    for (const double delay : shortLine.trace().groupDelayNs) EXPECT_NEAR(delay, 12.5, 0.5);
}

// A list in no order: each point's delay is the one the sorted list gives
// at its frequency, for each aperture, and rows wait for their neighbours.
TEST(GroupDelay, AnUnsortedListGivesTheDelayOfTheSortedOne) {
    // The steps are uneven, from 0.5 to 2 MHz, so a delay taken over the wrong neighbours or
    // divided by a constant step would differ.
    const std::vector<std::uint32_t> sorted = {5000000, 6000000, 7000000, 8000000, 8500000, 9000000, 9500000,
                                               10000000, 10500000, 11000000, 12000000, 13000000, 15000000};
    std::vector<std::uint32_t> shuffled = {9500000, 5000000, 13000000, 10000000, 7000000, 15000000, 8000000,
                                           12000000, 6000000, 10500000, 8500000, 11000000, 9000000};
    // Also protects the lookup below: a frequency missing from the map would be inserted as 0 and
    // compared as if it were expected.
    ASSERT_TRUE(std::is_permutation(sorted.begin(), sorted.end(), shuffled.begin()));
    for (const std::uint32_t aperture : {3u, 5u}) {
        SCOPED_TRACE(aperture);
        measure::SweepSettings inOrder = listed(sorted), outOfOrder = listed(shuffled);
        inOrder.groupDelayAperture = outOfOrder.groupDelayAperture = aperture;
        // Two runs without noise, so the order of measuring is the only difference between them.
        measure::MeasuredSweep a(inOrder), b(outOfOrder);
        ASSERT_TRUE(run_on({}, &a));
        ASSERT_TRUE(run_on({}, &b));
        std::map<std::uint32_t, double> expected;
        for (std::size_t i = 0; i < sorted.size(); ++i) expected[sorted[i]] = a.trace().groupDelayNs[i];
        for (std::size_t i = 0; i < shuffled.size(); ++i) {
            EXPECT_NEAR(b.trace().groupDelayNs[i], expected[shuffled[i]], 1e-9) << shuffled[i];
            // The lowest and highest frequencies have neighbours on one side only and still need a
            // delay.
            EXPECT_FALSE(std::isnan(b.trace().groupDelayNs[i])) << shuffled[i];
        }
    }
}

TEST(GroupDelay, ARowIsFinalOnceTheNeighboursOfItsApertureAreMeasured) {
    measure::SweepSettings settings = swept(measure::Spacing::Linear, 5000000, 15000000, 11);
    // An aperture of 5 reaches two points to each side, so row 0 can first settle when point 2 has
    // been measured.
    settings.groupDelayAperture = 5;
    measure::MeasuredSweep sweep(settings);
    std::vector<std::size_t> settled;
    // The instrument is opened here and not through run_on, which passes no callback to the sweep.
    clear_simulator_settings();
    setenv("OSTREL_SIM_TIME", "instant", 1);
    std::int32_t error = 0;
    VNADeviceHelper* instrument = OstrelOpen(0, 0, 0, &error);
    ASSERT_NE(instrument, nullptr) << error;
    std::vector<std::string> rowsWhenSettled;
    ASSERT_TRUE(sweep.run(instrument,
                          [&](const measure::PointResult&) {
                              settled.push_back(sweep.settled_rows());
                              // Takes at most one newly settled row per point, as text at that
                              // moment. The counts 1 to 8 give rows 0 to 7, and the jump to 11
                              // adds row 8.
                              if (settled.back() > rowsWhenSettled.size()) {
                                  rowsWhenSettled.push_back(sweep.csv_row(rowsWhenSettled.size()));
                              }
                              return true;
                          },
                          nullptr));
    OstrelClose(instrument);
    // Two points ahead of a row are needed; the last points settle at the end.
    EXPECT_EQ(settled, (std::vector<std::size_t>{0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 11}));
    // Compared with the text after the whole sweep: a row may be written out as soon as it is
    // settled only if later points leave it unchanged.
    for (std::size_t i = 0; i < rowsWhenSettled.size(); ++i) {
        EXPECT_EQ(rowsWhenSettled[i], sweep.csv_row(i)) << "a settled row changed: " << i;
    }
}

}  // namespace

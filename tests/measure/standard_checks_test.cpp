// Standards that cannot be right, presented by the simulated instrument (an
// open stored as the load, an attenuated thru, ...): each is stored and
// used as it is, with a warning naming the frequencies in the calibration
// file's comments, in the sweep it corrects and in that sweep's files; good
// standards warn nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measure/checks/standard_checks.h"
#include "sim_runs.h"

namespace {

using sim_runs::Variables;

const Variables kReflection = {{"OSTREL_SIM_PATH", "reflection"}};

// Puts the simulator on its reflection path with the given kind of device connected.
Variables one_port(const char* kind) { return sim_runs::with(kReflection, {{"OSTREL_SIM_DUT", kind}}); }

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A case goes through a calibration's whole life: measured on the simulator, checked for warnings,
// written as text, read back, then applied to a sweep with the same settings.
TEST(StandardChecks, WrongStandardsOnTheSimulatorAreNamedWithTheirFrequencies) {
    // Even the good thru is seen through 2 dB of fixture loss and 5 ns of delay, so the first case
    // also shows that ordinary cable loss stays clear of the 20 dB limit.
    const Variables cables = {{"OSTREL_SIM_FIXTURE_LOSS_DB", "2"}, {"OSTREL_SIM_FIXTURE_DELAY_NS", "5"}};
    const Variables thru = sim_runs::with(cables, {{"OSTREL_SIM_DUT", "thru"}, {"OSTREL_SIM_DUT_GAIN_DB", "0"}});
    // The refused cases have the same device stored under two names, so two of the three equations
    // coincide and the error model cannot be solved. The 10 ohm resistor differs from both the
    // open and the short, so its model can still be solved; it reflects (10 - 50) / (10 + 50) =
    // -0.67, about -3.5 dB, far from the 10 dB the load needs below the other two.
    const struct {
        const char* name;
        bool reflection;
        std::vector<std::pair<std::string, Variables>> standards;
        std::vector<std::string> expected;  // a piece of each warning, in order
        bool applies;  // false: refused, the error model being singular
    } cases[] = {
        {"good thru", false, {{"thru", thru}}, {}, true},
        {"good open, short and load", true,
         {{"open", one_port("open")}, {"short", one_port("short")}, {"load", one_port("load")}}, {}, true},
        {"thru behind 40 dB", false,
         {{"thru", sim_runs::with(cables, {{"OSTREL_SIM_DUT", "thru"}, {"OSTREL_SIM_DUT_GAIN_DB", "-40"}})}},
         {"the thru reads more than 20 dB below 0 dB"}, true},
        {"10 ohm resistor stored as the load", true,
         {{"open", one_port("open")}, {"short", one_port("short")},
          {"load", sim_runs::with(one_port("resistor"), {{"OSTREL_SIM_DUT_R", "10"}})}},
         {"the load does not lie 10 dB below both the open and the short",
          "the open and the short, each taken relative to the load, are not roughly opposite"},
         true},
        {"open stored as the load", true,
         {{"open", one_port("open")}, {"short", one_port("short")}, {"load", one_port("open")}},
         {"the load does not lie 10 dB below both the open and the short",
          "the open and the short, each taken relative to the load, are not roughly opposite"},
         false},
        {"load stored as the open", true,
         {{"open", one_port("load")}, {"short", one_port("short")}, {"load", one_port("load")}},
         {"the open reflects less than -10 dB", "the load does not lie 10 dB below both",
          "are not roughly opposite"},
         false},
        {"open stored as the short too", true,
         {{"open", one_port("open")}, {"short", one_port("open")}, {"load", one_port("load")}},
         {"are not roughly opposite"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const measure::SweepSettings settings = sim_runs::linear_settings(1000000, 60000000, 21, c.reflection);
        measure::Calibration calibration;
        std::string why;
        ASSERT_TRUE(sim_runs::measure_calibration(settings, c.standards, &calibration, &why)) << why;
        const std::vector<std::string> warnings = measure::standard_warnings_for_path(calibration, c.reflection);
        // The count is asserted first because the loop below indexes c.expected by the position in
        // warnings; it also makes an empty list mean that nothing may be warned of.
        ASSERT_EQ(warnings.size(), c.expected.size()) << joined(warnings);
        for (std::size_t i = 0; i < warnings.size(); ++i) {
            EXPECT_NE(warnings[i].find(c.expected[i]), std::string::npos) << warnings[i];
            // Every point is wrong here: the whole plan as one run.
            EXPECT_NE(warnings[i].find("at 1 MHz to 60 MHz (21 points)"), std::string::npos) << warnings[i];
        }

        // Kept in the file's comments, which a reader passes over.
        const std::string file = measure::format_calibration(calibration);
        for (const std::string& warning : warnings) {
            EXPECT_NE(file.find("# warning: " + warning + "\n"), std::string::npos) << warning;
        }
        measure::Calibration read;
        ASSERT_TRUE(measure::parse_calibration(file, &read, &why)) << why;

        // Applied as it is unless its error model is singular, and said in
        // the sweep it corrects and its files.
        measure::MeasuredSweep sweep(settings);
        // The calibration read back from the text is applied, not the one measured. As the reader
        // passes over the comments, warnings equal to the first ones have to come from the stored
        // standards themselves.
        ASSERT_EQ(sweep.apply_calibration(read, &why), c.applies) << why;
        if (!c.applies) continue;
        EXPECT_EQ(sweep.calibration_warnings(), warnings);
        const std::string head = joined(sweep.description("2026-12-19T00:00:00Z"));
        for (const std::string& warning : warnings) {
            EXPECT_NE(head.find("calibration warning: " + warning), std::string::npos) << head;
        }
    }
}

// The calibration is built by hand so that chosen points fail: a 10-point plan from 1 to 10 MHz
// puts index i at i + 1 MHz.
TEST(StandardChecks, OnlyTheFailingPointsAreNamedInRuns) {
    measure::Calibration calibration;
    std::string why;
    ASSERT_TRUE(measure::make_swept_plan(measure::Spacing::Linear, 1000000, 10000000, 10, 180000000,
                                         &calibration.settings.plan, &why));
    measure::CalibrationStandard thru{"thru", "2026-12-19T00:00:00Z", std::vector<double>(10, -1.0),
                                      std::vector<double>(10, 0.0)};
    // Indexes 1, 2 and 3 are neighbours and make one run, 2 to 4 MHz; index 6 stands alone at 7
    // MHz. The other readings stay at -1 dB, well inside the 20 dB limit.
    for (std::size_t i : {1, 2, 3, 6}) thru.db[i] = -25.0;
    thru.db[8] = NAN;  // no value: nothing to check
    // push_back stores a copy, so the readings have to be altered before this line.
    calibration.standards.push_back(thru);
    const std::vector<std::string> warnings = measure::thru_warnings(calibration);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(" at 2 MHz to 4 MHz (3 points), 7 MHz"), std::string::npos) << warnings[0];
    // No open, short or load is stored here, and the reflection check must then stay silent.
    EXPECT_TRUE(measure::reflection_standard_warnings(calibration).empty());

    // Up to four runs are written out and the rest are counted as runs, not as points: 0, 2, 4, 6,
    // 8, 9 leaves 9 MHz to 10 MHz over, which is two points but 1 more run.
    const struct {
        std::vector<std::size_t> points;
        const char* text;
    } runs[] = {
        {{0}, "1 MHz"},
        {{0, 1}, "1 MHz to 2 MHz (2 points)"},
        {{0, 2, 4, 6, 8}, "1 MHz, 3 MHz, 5 MHz, 7 MHz and 1 more run"},
        {{0, 2, 4, 6, 7, 9}, "1 MHz, 3 MHz, 5 MHz, 7 MHz to 8 MHz (2 points) and 1 more run"},
        {{0, 2, 4, 6, 8, 9}, "1 MHz, 3 MHz, 5 MHz, 7 MHz and 1 more run"},
    };
    for (const auto& r : runs) {
        EXPECT_EQ(measure::frequency_runs(calibration.settings.plan, r.points), r.text);
    }
}

}  // namespace

// ostrel-sweep's placed markers, deltas and bandwidth levels: what it
// refuses before measuring, and what it reads off the simulated band-pass,
// band-stop and parallel RLC.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "run_program.h"
#include "tool_output.h"

namespace tool_test {
namespace {

// Runs the sweep program through run_program, with the simulated instrument set by OSTREL_SIM_
// variables, and checks its exit code, its messages and its marker report. The refusal test
// expects exit code 2, a given message and empty standard output. The measuring tests first assert
// exit code 0, then pick figures out of the report with number_after and compare them with values
// worked out from the filter or resonator formula. The marker text is read from standard error, or
// from the file named by --markers-file. The last test looks for the marker labels in the plot
// instead.
const std::string kTool = OSTREL_SWEEP_PATH;
constexpr double kPi = 3.14159265358979323846;

// The number after `label` on the line that starts with `line`.
double number_after(const std::string& text, const std::string& line, const std::string& label) {
    // `line` is searched for anywhere in the text and the first match counts, so callers pass
    // wording that occurs first where they mean it. The label search begins at the same place, so
    // one string can serve as both line and label, as with "insertion loss: ".
    const std::size_t start = text.find(line);
    EXPECT_NE(start, std::string::npos) << line << " in\n" << text;
    // EXPECT_NEAR fails on NAN, so a missing line or label cannot pass as a value in the caller.
    if (start == std::string::npos) return NAN;
    const std::size_t at = text.find(label, start);
    // The label must come before the line's end. On a last line without a newline the search gives
    // npos, which is larger than any position, so the label still counts.
    if (at == std::string::npos || at > text.find('\n', start)) {
        ADD_FAILURE() << label << " on " << line << " in\n" << text;
        return NAN;
    }
    // strtod stops at the first character that is not part of a number, so a unit after the figure
    // does no harm.
    return std::strtod(text.c_str() + at + label.size(), nullptr);
}

TEST(MarkerTool, RefusesBeforeMeasuring) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Nine pairs, --marker 1M to --marker 9M: one more than the eight the message allows.
    std::vector<std::string> nine;
    for (int i = 1; i <= 9; ++i) nine.insert(nine.end(), {"--marker", std::to_string(i) + "M"});
    // Each message is matched as a substring, so an entry may quote only its middle. The level
    // lists put the bad value second to show that checking goes on after a good one: -3,6 is
    // refused for its 6.
    const Case cases[] = {
        {nine, "--marker: 9 markers were given; at most 8 can be placed"},
        {{"--marker", "1.5X"}, "--marker: '1.5X' is not a frequency"},
        {{"--bandwidth-level", "0"}, "--bandwidth-level: the bandwidth level 0 dB is not below the peak"},
        {{"--bandwidth-level=-3,6"}, "the bandwidth level 6 dB is not below the peak"},
        {{"--bandwidth-level=-3,minus"}, "--bandwidth-level: 'minus' is not a number"},
        {{"--bandwidth-level=-3,-3"}, "the bandwidth level -3 dB is given twice"},
        {{"--marker", "5M", "--marker", "6M", "--delta-to", "3"},
         "--delta-to: the delta is to marker 3, but the markers are numbered 1 to 2"},
        {{"--delta-to", "1"}, "--delta-to: the delta is to marker 1, but no marker is placed"},
        {{"--marker", "5M", "--delta-to", "0"}, "--delta-to: the markers are numbered from 1"},
        {{"--reflection", "--bandwidth-level=-3"}, "--bandwidth-level reads a transmission filter's shape"},
        {{"--marker", "5M", "--adc", "second"}, "--markers read the magnitude"},
    };
    for (const Case& c : cases) {
        const RunResult run = run_program(kTool, c.arguments, {{"OSTREL_SIM_PATH", "transmission"}});
        EXPECT_EQ(run.exitCode, 2) << c.message << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.message;
    }
}

TEST(MarkerTool, ReadsTheBandPassAtMarkersAndLevels) {
    // One section of Q 5 at 10 MHz, 1 dB of loss; points 50 kHz apart.
    const std::string markers = temporary_path("markers.txt");
    // 39 MHz over 780 intervals is 50 kHz, so 10 MHz and 11.05 MHz are themselves points of the
    // plan, and 45 MHz lies past its end.
    const RunResult run = run_program(
        kTool,
        {"--start", "1M", "--stop", "40M", "--points", "781", "--marker", "10M", "--marker", "11.05M",
         "--marker", "45M", "--delta-to", "1", "--bandwidth-level=-3,-6,-20", "--markers-file", markers},
        {{"OSTREL_SIM_NOISE", "0"}, {"OSTREL_SIM_DUT_STAGES", "1"}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string text = file_text(markers);
    std::remove(markers.c_str());
    // The fixed searches come first, as they always were.
    EXPECT_EQ(text.rfind("peak: ", 0), 0u) << text;
    EXPECT_NEAR(number_after(text, "marker 1: 10.000000 MHz", "|S21| "), -1.0, 0.02);
    // The same 1 dB with the other sign: the marker states a gain of -1 dB, the insertion loss a
    // loss of 1 dB.
    EXPECT_NEAR(number_after(text, "insertion loss: ", "insertion loss: "), 1.0, 0.02);
    const double q = 5.0;
    for (const double level : {-3.0, -6.0, -20.0}) {
        // With u = f/f0 - f0/f the section's power falls as 1 / (1 + (Qu)^2). Solving for u at the
        // level, then for f, gives the upper edge. At -3 dB u is 0.1995 and the edge 11.05 MHz.
        // The 1 dB of loss stays out of it because levels count from the peak.
        const double x = std::sqrt(std::pow(10.0, -level / 10.0) - 1.0) / q;
        const double high = 10.0 * (x + std::sqrt(x * x + 4.0)) / 2.0;
        char line[40];
        std::snprintf(line, sizeof line, "%g dB: ", level);
        EXPECT_NEAR(number_after(text, line, " to "), high, high * 0.01) << line;
    }
    // 11.05 MHz is where the section is 45 degrees and 3 dB down.
    EXPECT_NEAR(number_after(text, "marker 2 - marker 1: ", "MHz, "), -3.01, 0.05);
    // At 11.05 MHz u is 1.105 - 0.905 = 0.2, and Q times that is 1, so the section is 1 / (1 + j):
    // 0.707 in magnitude at -45 degrees.
    EXPECT_NEAR(number_after(text, "marker 2 - marker 1: ", "dB, "), -45.0, 0.5);
    // A marker outside the sweep is reported as not read and does not fail the run: the exit code
    // above is still 0.
    EXPECT_NE(text.find("marker 3: 45.000000 MHz: not read (outside the sweep"), std::string::npos) << text;
}

// 391 points put the plan 100 kHz apart with one at 10 MHz, so the notch may be off by one step at
// most.
TEST(MarkerTool, FindsTheNotchOfTheBandStop) {
    const RunResult run = run_program(kTool, {"--start", "1M", "--stop", "40M", "--points", "391", "--markers"},
                                      {{"OSTREL_SIM_NOISE", "0"}, {"OSTREL_SIM_DUT", "bandstop"},
                                       {"OSTREL_SIM_DUT_STAGES", "1"}, {"OSTREL_SIM_DUT_GAIN_DB", "0"}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NEAR(number_after(run.err, "notch: ", " at "), 10.0, 0.1) << run.err;
    // -3 dB where the band-pass is: 2 MHz wide (f0 / Q).
    EXPECT_NEAR(number_after(run.err, "notch: ", "-3 dB width "), 2.0, 0.02) << run.err;
}

// The inductance is not among the settings passed, so the expected figures rest on the simulator's
// own 1 uH.
TEST(MarkerTool, ReadsTheParallelRlcResonanceAndItsInductance) {
    // 500 ohm, 1 uH, 100 pF on an ideal bridge: resonant at 15.9155 MHz.
    const RunResult run = run_program(
        kTool, {"--reflection", "--start", "1M", "--stop", "40M", "--points", "391", "--marker", "3.3M"},
        {{"OSTREL_SIM_PATH", "reflection"}, {"OSTREL_SIM_DUT", "parallel-rlc"}, {"OSTREL_SIM_NOISE", "0"},
         {"OSTREL_SIM_BRIDGE", "0"}, {"OSTREL_SIM_DUT_R", "500"}, {"OSTREL_SIM_DUT_C", "100p"}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const double resonance = 1.0 / (2 * kPi * std::sqrt(1e-6 * 100e-12)) / 1e6;
    // The tolerance is about 1.6 kHz while the points are 100 kHz apart. The nearest one, 15.9
    // MHz, is 15.5 kHz off and would fail, so the tool has to find the resonance between points.
    EXPECT_NEAR(number_after(run.err, "parallel resonance: ", "parallel resonance: "), resonance, resonance * 1e-4)
        << run.err;
    // Well below resonance the inductor carries it: X = 1 / (1/(wL) - wC).
    const double w = 2 * kPi * 3.3e6;
    // The three admittances are added and inverted. At 3.3 MHz the reactance is about 21.6 ohm,
    // which reads as 1.043 uH: the capacitor raises it by more than the 1% allowed, so a plain 1
    // uH would not pass.
    const std::complex<double> z = 1.0 / std::complex<double>(1.0 / 500.0, w * 100e-12 - 1.0 / (w * 1e-6));
    EXPECT_NE(run.err.find(" uH, Q "), std::string::npos) << run.err;
    EXPECT_NEAR(number_after(run.err, "marker 1: ", ", L "), z.imag() / w * 1e6, z.imag() / w * 1e6 * 0.01)
        << run.err;
}

TEST(MarkerTool, DrawsThePlacedMarkersOnThePlot) {
    if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) GTEST_SKIP() << "gnuplot is not installed";
    for (const bool reflection : {false, true}) {
        const std::string plot = temporary_path(reflection ? "markers-s11.svg" : "markers-s21.svg");
        std::vector<std::string> arguments = {"--points", "51", "--marker", "10M", "--marker", "12M",
                                              "--plot", plot, "--output", temporary_path("markers.csv")};
        // The option and the simulator's path change together, so each pass measures the kind of
        // sweep it plots.
        if (reflection) arguments.push_back("--reflection");
        const RunResult run = run_program(kTool, arguments,
                                          {{"OSTREL_SIM_PATH", reflection ? "reflection" : "transmission"}});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string svg = file_text(plot);
        std::remove(plot.c_str());
        EXPECT_NE(svg.find("M1 10 MHz, "), std::string::npos) << reflection;
        EXPECT_NE(svg.find("M2 12 MHz, "), std::string::npos) << reflection;
    }
}

}  // namespace
}  // namespace tool_test

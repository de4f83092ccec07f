// ostrel-sweep against a reference (a CSV or Touchstone file it wrote),
// with trace maths and smoothing, and --merge of a reflection and a
// transmission file; on the simulated instrument without noise, so that
// the same sweep measured twice is the same.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "run_program.h"
#include "tool_output.h"
#include "touchstone_reader.h"

namespace tool_test {
namespace {

// Runs the sweep tool as a separate process and judges it by its exit code, its messages, its CSV
// and the files it writes. Most runs go through a helper that puts a shared plan before the case's
// own options and switches the simulator's noise off. The tests chain runs: a first run writes a
// file, a later one reads it back as a reference or as half of a merge, so the first must succeed
// before the second means anything. Runs that need another plan call the program directly.
const std::string kTool = OSTREL_SWEEP_PATH;
constexpr double kPi = 3.14159265358979323846;
// Sixty points over a 59 MHz span lie 1 MHz apart. The tests below count on these numbers: the 60
// rows, the refused 1 MHz point, the smoothing width and the 60 frequencies in the merge message.
const std::vector<std::string> kPlan = {"--start", "1M", "--stop", "60M", "--points", "60"};
// A device whose every point is within the converters' range.
const Environment kLine = {{"OSTREL_SIM_DUT", "delayline"}};

std::vector<std::string> with_plan(const std::vector<std::string>& more) {
    std::vector<std::string> arguments = kPlan;
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The noise setting comes first and the caller's variables are appended to it; a case that gives
// none still runs without noise, so two runs can be compared point by point.
RunResult sweep(const std::vector<std::string>& arguments, const Environment& extra = {}) {
    Environment environment = {{"OSTREL_SIM_NOISE", "0"}};
    environment.insert(environment.end(), extra.begin(), extra.end());
    return run_program(kTool, with_plan(arguments), environment);
}

TEST(TraceTool, ASweepAgainstItselfIsZeroDbAndZeroDegrees) {
    const Environment reflection = {{"OSTREL_SIM_PATH", "reflection"}, {"OSTREL_SIM_DUT", "series-rlc"},
                                    {"OSTREL_SIM_DUT_R", "30"}, {"OSTREL_SIM_DUT_L", "1u"},
                                    {"OSTREL_SIM_DUT_C", "100p"}};
    struct Case {
        const char* what;
        std::vector<std::string> path;
        Environment environment;
        const char* file;
        const char* column;
    };
    const std::vector<Case> cases = {
        {"transmission, CSV", {}, {}, "ref.csv", "s21_db"},
        {"transmission, Touchstone", {}, kLine, "ref.s2p", "s21_db"},
        {"reflection, CSV", {"--reflection"}, reflection, "ref.csv", "s11_db"},
        {"reflection, Touchstone", {"--reflection"}, reflection, "ref.s1p", "s11_db"},
    };
    for (const Case& c : cases) {
        // Two cases share the name ref.csv. Making the path deletes what an earlier case left
        // there, so a comparison can only read the reference its own first run stored.
        const std::string reference = temporary_path(c.file);
        std::vector<std::string> first = c.path;
        // The last letter picks the option: ref.csv ends in 'v' and is written with --output,
        // while ref.s2p and ref.s1p end in 'p' and go to --touchstone.
        first.insert(first.end(), {reference[reference.size() - 1] == 'v' ? "--output" : "--touchstone", reference});
        const RunResult stored = sweep(first, c.environment);
        ASSERT_EQ(stored.exitCode, 0) << c.what << ": " << stored.err;
        std::vector<std::string> again = c.path;
        again.insert(again.end(), {"--reference", reference, "--math", "data/reference"});
        const RunResult compared = sweep(again, c.environment);
        ASSERT_EQ(compared.exitCode, 0) << c.what << ": " << compared.err;
        const Csv csv = parse_csv(compared.out);
        ASSERT_EQ(csv.rows.size(), 60u) << c.what;
        EXPECT_EQ(csv.header.back(), "data_over_reference_deg") << c.what;
        std::size_t inRange = 0;
        // The CSV's six decimals, and a Touchstone file's frequencies (the
        // ones the words make, within a hertz of the plan's) on a delay of
        // a phase that turns a few degrees a megahertz: 1e-4 at most.
        for (const auto& row : csv.rows) {
            // A point without a value is printed as nan, which would fail any EXPECT_NEAR, so it
            // is left out here and the count after the loop makes sure that enough points remain.
            if (std::isnan(real(row.at(c.column)))) continue;
            ++inRange;
            EXPECT_NEAR(real(row.at("reference_db")), real(row.at(c.column)), 1e-4) << c.what;
            EXPECT_NEAR(real(row.at("data_over_reference_db")), 0.0, 1e-4) << c.what << " " << row.at("planned_hz");
            // The remainder folds whole turns away: 359.99995 degrees becomes -0.00005 and passes
            // as zero, where a plain comparison would fail.
            EXPECT_NEAR(std::remainder(real(row.at("data_over_reference_deg")), 360.0), 0.0, 1e-4) << c.what;
        }
        // Without this a sweep of nothing but nan would pass; at least 51 of the 60 points must
        // have been compared.
        EXPECT_GT(inRange, 50u) << c.what;
    }
}

TEST(TraceTool, ReferenceOutsideTheSpanAndBadOptionsAreRefused) {
    const std::string narrow = temporary_path("narrow.csv");
    // Called directly because sweep() would put the shared plan in front. This reference starts at
    // 2 MHz and the shared plan at 1 MHz, so the plan's first point already lies outside it.
    ASSERT_EQ(run_program(kTool, {"--start", "2M", "--stop", "50M", "--points", "5", "--output", narrow},
                          {{"OSTREL_SIM_NOISE", "0"}})
                  .exitCode,
              0);
    const std::string bad = temporary_path("bad.s2p");
    {
        std::FILE* file = std::fopen(bad.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("# MHZ S RI R 50\n1 0 0 1 0 1 0 0 0\n2 0 0 1\n", file);
        std::fclose(file);
    }
    const std::string output = temporary_path("never.csv");
    struct Case {
        std::vector<std::string> arguments;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {{"--reference", narrow, "--output", output},
         "1 MHz lies outside the reference's span (2 MHz to 50 MHz): a reference must cover every frequency of "
         "the plan; nothing was measured"},
        {{"--reference", bad}, "bad.s2p: line 3: the last record has 4 of its 9 numbers"},
        {{"--reference", narrow, "--reflection"}, "holds S21 (a transmission sweep), and this sweep measures S11"},
        {{"--math", "data/reference"}, "--math data/reference needs --reference FILE"},
        {{"--smooth", "0"}, "--smooth: the smoothing aperture is 0 % of the span"},
        {{"--smooth", "abc"}, "--smooth: 'abc' is not a number"},
        {{"--smooth", "5", "--standard", "thru", "--calibration", temporary_path("never.cal")},
         "a standard is stored as measured, without smoothing"},
        {{"--merge", narrow, bad, "--touchstone", temporary_path("m.s2p")}, "is a reflection sweep's .s1p"},
        {{"--merge", "a.s1p", "b.s2p"}, "--merge writes --touchstone FILE.s2p"},
    };
    for (const Case& c : cases) {
        const RunResult result = sweep(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.arguments[0] << ": " << result.err;
        EXPECT_NE(result.err.find(c.expected), std::string::npos) << result.err;
    }
    // file_text gives empty text for a file that does not exist, and temporary_path removed any
    // older one, so text here could only come from the refused run.
    EXPECT_TRUE(file_text(output).empty());  // nothing measured, nothing written
}

// Back from decibels and degrees to a complex number: -20 dB at 90 degrees gives 0.1i. Averages
// must be taken on these, since decibels and wrapped angles do not average to the same result.
std::complex<double> s21_of(const std::map<std::string, std::string>& row) {
    return std::polar(std::pow(10.0, real(row.at("s21_db")) / 20.0), real(row.at("s21_deg")) * kPi / 180.0);
}

TEST(TraceTool, SmoothingIsTheMovingAverageOfTheSweep) {
    // 60 points 1 MHz apart; 10 % of the 59 MHz span: the points within
    // 2.95 MHz, two each side, fewer near the ends.
    const RunResult raw = sweep({}, kLine);
    const RunResult smooth = sweep({"--smooth", "10"}, kLine);
    ASSERT_EQ(raw.exitCode, 0) << raw.err;
    ASSERT_EQ(smooth.exitCode, 0) << smooth.err;
    const Csv before = parse_csv(raw.out), after = parse_csv(smooth.out);
    ASSERT_EQ(after.rows.size(), 60u);
    EXPECT_EQ(after.header.back(), "smoothing_percent");
    const int n = 60;
    for (int i = 0; i < n; ++i) {
        // The window shrinks evenly on both sides so that it stays centred: point 0 is averaged
        // alone, point 1 over three points, points 2 to 57 over five.
        const int reach = std::min({2, i, n - 1 - i});
        std::complex<double> sum = 0.0;
        for (int j = i - reach; j <= i + reach; ++j) sum += s21_of(before.rows[j]);
        const std::complex<double> mean = sum / double(2 * reach + 1);
        // Dividing by the mean makes the limit a relative one that covers magnitude and phase
        // together.
        EXPECT_LT(std::abs(s21_of(after.rows[i]) / mean - 1.0), 1e-5) << i;
        EXPECT_EQ(after.rows[i].at("smoothing_percent"), "10");
    }
}

TEST(TraceTool, MergeMakesOneTwoPortFileOrRefusesOtherPlans) {
    const std::string s1p = temporary_path("merge.s1p"), s2p = temporary_path("merge.s2p"),
                      other = temporary_path("other.s2p"), merged = temporary_path("merged.s2p");
    const Environment bridge = {{"OSTREL_SIM_PATH", "reflection"}, {"OSTREL_SIM_DUT", "open"}};
    ASSERT_EQ(sweep({"--reflection", "--touchstone", s1p}, bridge).exitCode, 0);
    ASSERT_EQ(sweep({"--touchstone", s2p}, {{"OSTREL_SIM_DUT", "thru"}}).exitCode, 0);
    // Leaves out the shared plan, so this file holds 7 frequencies against the reflection file's
    // 60 and can serve as the mismatched half below.
    ASSERT_EQ(run_program(kTool, {"--points", "7", "--touchstone", other}, {{"OSTREL_SIM_DUT", "thru"}}).exitCode, 0);
    // No instrument is needed.
    const RunResult result =
        run_program(kTool, {"--merge", s1p, s2p, "--touchstone", merged}, {{"OSTREL_SIM_CONNECTED", "0"}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    TouchstoneFile reflection, transmission, both;
    std::string why;
    ASSERT_TRUE(read_touchstone(file_text(s1p), 1, &reflection, &why)) << why;
    ASSERT_TRUE(read_touchstone(file_text(s2p), 2, &transmission, &why)) << why;
    ASSERT_TRUE(read_touchstone(file_text(merged), 2, &both, &why)) << why;
    ASSERT_EQ(both.records.size(), transmission.records.size());
    for (std::size_t i = 0; i < both.records.size(); ++i) {
        EXPECT_EQ(both.records[i].frequencyHz, reflection.records[i].frequencyHz);
        // The first value must come from the reflection file and the second, S21 in Touchstone's
        // two-port order, from the transmission file; swapped inputs would show here.
        EXPECT_LT(std::abs(both.records[i].values[0] - reflection.records[i].values[0]), 1e-9);
        EXPECT_LT(std::abs(both.records[i].values[1] - transmission.records[i].values[1]), 1e-9);
    }
    const RunResult refused = run_program(kTool, {"--merge", s1p, other, "--touchstone", merged}, {});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("the sweeps are on different plans: the reflection file holds 60 frequencies, "
                               "the transmission file 7"),
              std::string::npos)
        << refused.err;
}

}  // namespace
}  // namespace tool_test

// ostrel-sweep's time domain on the simulated faulty cable: the
// time-domain CSV and its head, the gated response in the CSV and the
// Touchstone file (and said to be gated there), and the plans and settings
// refused before anything is measured.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "tool_output.h"

namespace tool_test {
namespace {

const std::string kTool = OSTREL_SWEEP_PATH;
const Environment kCable = {{"OSTREL_SIM_PATH", "reflection"}, {"OSTREL_SIM_DUT", "cable"},
                            {"OSTREL_SIM_BRIDGE", "0"},        {"OSTREL_SIM_DUT_LENGTH_M", "10"},
                            {"OSTREL_SIM_DUT_R", "100"},       {"OSTREL_SIM_DUT_FAULT_M", "6"},
                            {"OSTREL_SIM_DUT_FAULT_R", "200"}};
const std::vector<std::string> kHarmonic = {"--reflection", "--spacing", "harmonic", "--stop", "80M",
                                            "--points", "200"};

std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

TEST(TimeDomainTool, WritesTheViewAndTheGatedResponse) {
    const std::string view = temporary_path("tdr.csv"), s1p = temporary_path("gated.s1p");
    const RunResult run =
        run_program(kTool, with(kHarmonic, {"--time-domain", view, "--gate", "8.5m:11.5m", "--touchstone", s1p}), kCable);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("hold the response gated"), std::string::npos) << run.err;

    const std::string text = file_text(view);
    EXPECT_NE(text.find("# low-pass, kaiser:6 window, velocity factor 0.66"), std::string::npos);
    EXPECT_NE(text.find("# the gate (shown here ungated): gated "), std::string::npos);
    std::istringstream lines(text.substr(text.find("time_ns,")));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "time_ns,distance_m,impulse,step,step_ohm");
    // The fault's dip: the most negative impulse lies at 6 m.
    double lowest = 0, at = 0;
    while (std::getline(lines, line)) {
        double t = 0, d = 0, impulse = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf", &t, &d, &impulse), 3) << line;
        if (impulse < lowest) lowest = impulse, at = d;
    }
    EXPECT_NEAR(at, 6, 0.62);

    // Every CSV row is of the gated response: the load through the fault,
    // (400/450)^2 / 3, -11.59 dB, away from the band's ends (ungated the
    // rows swing from -8 to -17 dB; the layer's tests hold the accuracy).
    const Csv csv = parse_csv(run.out);
    ASSERT_EQ(csv.rows.size(), 200u);
    for (std::size_t i = 10; i + 10 < csv.rows.size(); ++i) {
        ASSERT_NEAR(std::stod(csv.rows[i].at("s11_db")), 20 * std::log10(400.0 * 400 / 450 / 450 / 3), 0.5) << i;
    }
    EXPECT_NE(file_text(s1p).find("! the response is gated "), std::string::npos);
}

TEST(TimeDomainTool, RefusesWhatItCannotTransformBeforeMeasuring) {
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"--reflection", "--start", "1M", "--stop", "80M", "--points", "50", "--time-domain", "x.csv"},
         "--spacing harmonic"},
        {with(kHarmonic, {"--start", "1M"}), "leave out --start"},
        {with(kHarmonic, {"--time-domain", "x.csv", "--window", "blackman"}), "--window: 'blackman' is no window"},
        {with(kHarmonic, {"--gate", "20:10"}), "--gate: '20:10': the gate's stop must lie after its start"},
        {with(kHarmonic, {"--time-domain", "x.csv", "--velocity-factor", "1.2"}), "--velocity-factor"},
        {{"--spacing", "harmonic", "--stop", "80M", "--points", "50", "--adc", "first", "--time-domain", "x.csv"},
         "needs magnitude and phase"},
    };
    for (const auto& c : cases) {
        const RunResult run = run_program(kTool, c.arguments, kCable);
        EXPECT_EQ(run.exitCode, 2) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.says;
    }
}

}  // namespace
}  // namespace tool_test

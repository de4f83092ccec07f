// ostrel-sweep measuring reflection on the simulated instrument's bridge:
// the open, short and load measured into a calibration file (beside a
// thru), a series RLC swept without and with it against its analytic S11,
// the .s1p file read back, the markers, the plot with its Smith chart, and
// the calibrations it refuses.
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

// Measures reflection with the sweep program on the simulated bridge and compares the result with
// the S11 worked out for a series RLC. The fixture keeps one calibration path and one set of
// simulator settings per test. measure_standards fills the calibration file, run sweeps a chosen
// device over the shared plan, and worst_against_rlc and expect_resonance judge the rows. The
// standards have to be stored before a calibrated sweep, and the last test checks the refusals
// when they are missing or contradict each other.
const std::string kTool = OSTREL_SWEEP_PATH;
constexpr double kPi = 3.14159265358979323846;
// These must agree with the OSTREL_SIM_DUT_R, _L and _C settings in SetUp, or the expected S11
// describes another circuit than the one simulated.
constexpr double kR = 30.0, kL = 1e-6, kC = 100e-12;
// The spacing of kPlan: 59 MHz over 118 intervals. It has to follow any change to the plan.
constexpr double kStepHz = 500000;

const std::vector<std::string> kPlan = {"--start", "1M", "--stop", "60M", "--points", "119"};

std::complex<double> series_rlc(double f) {
    const double w = 2 * kPi * f;
    // The reflection against 50 ohm. At resonance, 15.9 MHz, the reactances cancel and z is 30
    // ohm, so S11 is -20 / 80 = -0.25, or -12.04 dB.
    const std::complex<double> z(kR, w * kL - 1.0 / (w * kC));
    return (z - 50.0) / (z + 50.0);
}

double db(std::complex<double> value) { return 20 * std::log10(std::abs(value)); }

double degrees_off(double degrees, double truth) {
    // The remainder folds the difference into half a turn either way, so 179.9 against -179.9 is
    // 0.2 degrees off and not 359.8.
    return std::abs(std::remainder(degrees - truth, 360.0));
}

std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The settings shared by the tests: SetUp gives each one its own copy, which it may change before
// running the tool.
class ReflectionTool : public ::testing::Test {
protected:
    void SetUp() override {
        calibration_ = temporary_path("reflection.cal");
        // The order matters: the test with default noise removes the second entry by position, so
        // OSTREL_SIM_NOISE has to stay there.
        environment_ = {{"OSTREL_SIM_PATH", "reflection"}, {"OSTREL_SIM_NOISE", "0"},
                        {"OSTREL_SIM_DUT_R", "30"}, {"OSTREL_SIM_DUT_L", "1u"},
                        {"OSTREL_SIM_DUT_C", "100p"}};
    }

    RunResult run(const std::string& dut, const std::vector<std::string>& arguments) {
        // A copy, so the device chosen for one run does not stay in the settings for the next.
        // Putting kPlan in front of the arguments gives standards and sweeps the same points.
        Environment environment = environment_;
        environment.emplace_back("OSTREL_SIM_DUT", dut);
        return run_program(kTool, with(kPlan, arguments), environment);
    }

    void measure_standards(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            // The name is used twice: as the device the simulator connects and as the standard the
            // tool is told it measures. A failed ASSERT_EQ ends only this helper, not the test
            // that called it.
            const RunResult stored = run(name, {"--standard", name, "--calibration", calibration_});
            ASSERT_EQ(stored.exitCode, 0) << name << ": " << stored.err;
        }
    }

    // The two maxima are kept apart and may come from different rows.
    struct Worst {
        double db = 0, degrees = 0;
    };
    static Worst worst_against_rlc(const Csv& csv) {
        Worst worst;
        for (const auto& row : csv.rows) {
            // The truth is taken at the measured frequency and not the planned one, so tuning
            // rounding does not count as error.
            const std::complex<double> truth = series_rlc(real(row.at("frequency_hz")));
            worst.db = std::max(worst.db, std::abs(real(row.at("s11_db")) - db(truth)));
            worst.degrees = std::max(worst.degrees,
                                     degrees_off(real(row.at("s11_deg")), std::arg(truth) * 180 / kPi));
        }
        return worst;
    }

    // The minimum marker's frequency from the tool's words, and the row
    // measured there.
    static void expect_resonance(const RunResult& run, const Csv& csv, double ohms) {
        const std::string key = "minimum |S11|: ";
        const std::size_t at = run.err.find(key);
        ASSERT_NE(at, std::string::npos) << run.err;
        // The four characters of " at " are skipped to reach the frequency, which is printed in
        // MHz.
        const std::size_t mhz = run.err.find(" at ", at) + 4;
        const double markerHz = std::strtod(run.err.c_str() + mhz, nullptr) * 1e6;
        EXPECT_NEAR(markerHz, 1.0 / (2 * kPi * std::sqrt(kL * kC)), kStepHz) << run.err;
        EXPECT_NE(run.err.find("VSWR < 2: "), std::string::npos) << run.err;
        // The first row seeds the search, so the sweep must have at least one.
        const auto* nearest = &csv.rows.front();
        for (const auto& row : csv.rows) {
            if (std::abs(real(row.at("frequency_hz")) - markerHz) <
                std::abs(real(nearest->at("frequency_hz")) - markerHz)) {
                nearest = &row;
            }
        }
        // In a series circuit the real part of the impedance is R at every frequency, so it does
        // not matter that the nearest row is not exactly at resonance.
        EXPECT_NEAR(real(nearest->at("z_re_ohm")), kR, ohms);
    }

    std::string calibration_;
    Environment environment_;
};

TEST_F(ReflectionTool, CalibratedWithTheSimulatorsStandardsTheRlcReadsItsOwnS11) {
    // A thru first, on the transmission path, into the same file.
    Environment transmission = {{"OSTREL_SIM_DUT", "thru"}, {"OSTREL_SIM_NOISE", "0"}};
    // This run takes its own settings because the fixture's choose the reflection path. It keeps
    // kPlan so that its thru and the three reflection standards can share one file.
    const RunResult thru =
        run_program(kTool, with(kPlan, {"--standard", "thru", "--calibration", calibration_}), transmission);
    ASSERT_EQ(thru.exitCode, 0) << thru.err;
    measure_standards({"open", "short", "load"});
    // Read after all four measurements, so this shows that each standard was added beside the
    // earlier ones, the thru included.
    const std::string held = file_text(calibration_);
    for (const char* name : {"thru", "open", "short", "load"}) {
        EXPECT_NE(held.find(std::string("standard ") + name + " "), std::string::npos) << name;
    }

    const RunResult raw = run("series-rlc", {"--reflection"});
    ASSERT_EQ(raw.exitCode, 0) << raw.err;
    const Csv uncalibrated = parse_csv(raw.out);
    ASSERT_EQ(uncalibrated.rows.size(), 119u);
    EXPECT_EQ(uncalibrated.rows[0].at("calibrated"), "0");
    // Without a clear error in the uncorrected sweep, the small errors checked below would say
    // nothing about the calibration.
    EXPECT_GT(worst_against_rlc(uncalibrated).db, 1.0) << "the bridge and cable, uncorrected";

    const std::string s1p = temporary_path("rlc.s1p"), plot = temporary_path("rlc.png");
    const RunResult measured = run("series-rlc", {"--reflection", "--calibration", calibration_, "--markers",
                                                  "--touchstone", s1p, "--plot", plot});
    ASSERT_EQ(measured.exitCode, 0) << measured.err;
    const Csv csv = parse_csv(measured.out);
    ASSERT_EQ(csv.rows.size(), 119u);
    for (const char* column : {"s11_db", "s11_deg", "return_loss_db", "vswr", "z_re_ohm", "z_im_ohm"}) {
        EXPECT_EQ(csv.rows[0].count(column), 1u) << column;
    }
    EXPECT_EQ(csv.rows[0].count("s21_db"), 0u);
    EXPECT_EQ(csv.rows[0].at("calibrated"), "1");
    const Worst worst = worst_against_rlc(csv);
    EXPECT_LT(worst.db, 0.05);
    EXPECT_LT(worst.degrees, 0.5);
    expect_resonance(measured, csv, 0.5);

    TouchstoneFile file;
    std::string why;
    ASSERT_TRUE(read_touchstone(file_text(s1p), 1, &file, &why)) << why;
    // Equal counts come first because the loop uses one index for both lists.
    ASSERT_EQ(file.records.size(), csv.rows.size());
    for (std::size_t i = 0; i < csv.rows.size(); ++i) {
        const auto& row = csv.rows[i];
        EXPECT_EQ(file.records[i].frequencyHz, real(row.at("planned_hz")));
        // The CSV carries six decimals; the file nine significant digits.
        EXPECT_NEAR(db(file.records[i].values[0]), real(row.at("s11_db")), 1e-6);
        EXPECT_NEAR(degrees_off(std::arg(file.records[i].values[0]) * 180 / kPi, real(row.at("s11_deg"))),
                    0.0, 1e-6);
    }
    // The eight bytes that open every PNG file. The length is given so that exactly eight are
    // compared.
    EXPECT_EQ(file_text(plot).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

// With the simulator's default noise (0.04 dB and 0.16 degrees rms a
// reading at speed code 4, each one-port its own): within 0.3 dB and 1.5
// degrees, as the measurement layer's test on the simulator works out.
TEST_F(ReflectionTool, WithTheDefaultNoiseWithinTheNoisesLimits) {
    // Removing the setting brings back the default noise. This comes before the standards are
    // measured, so they are noisy as well as the sweep they correct.
    environment_.erase(environment_.begin() + 1);  // OSTREL_SIM_NOISE
    measure_standards({"open", "short", "load"});
    const RunResult measured = run("series-rlc", {"--reflection", "--calibration", calibration_, "--markers"});
    ASSERT_EQ(measured.exitCode, 0) << measured.err;
    const Csv csv = parse_csv(measured.out);
    const Worst worst = worst_against_rlc(csv);
    EXPECT_LT(worst.db, 0.3);
    EXPECT_LT(worst.degrees, 1.5);
    expect_resonance(measured, csv, 0.5);
}

TEST_F(ReflectionTool, RefusesWhatCannotCorrectAReflectionSweep) {
    measure_standards({"short"});
    RunResult run1 = run("series-rlc", {"--reflection", "--calibration", calibration_});
    EXPECT_EQ(run1.exitCode, 2);
    EXPECT_NE(run1.err.find("lacks the open and the load (measure them with --standard open, --standard load)"),
              std::string::npos)
        << run1.err;
    EXPECT_EQ(run1.out, "") << "nothing was measured";

    // The short measured again as the open: the two read alike.
    const RunResult asOpen = run("short", {"--standard", "open", "--calibration", calibration_});
    ASSERT_EQ(asOpen.exitCode, 0) << asOpen.err;
    // With the load added nothing is missing any more, so the refusal that follows is about the
    // open and the short reading alike.
    measure_standards({"load"});
    run1 = run("series-rlc", {"--reflection", "--calibration", calibration_});
    EXPECT_EQ(run1.exitCode, 2);
    // The first point is planned at 1 MHz, but the nearest tuning word gives 999999.98 Hz, shown
    // here without its fraction.
    EXPECT_NE(run1.err.find("at 999999 Hz the open and the short read alike"), std::string::npos) << run1.err;

    // The last two entries are a pair: the kind of sweep decides the file's extension, and a
    // mismatch is refused either way.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } bad[] = {
        {{"--standard", "thru", "--reflection", "--calibration", "x.cal"}, "--standard thru is a transmission standard"},
        {{"--reflection", "--adc", "first"}, "a reflection sweep reads magnitude and phase"},
        {{"--reflection", "--touchstone", "x.s2p"}, "a reflection sweep writes a one-port file, named .s1p"},
        {{"--touchstone", "x.s1p"}, "a .s1p file holds a one-port (reflection) sweep"},
    };
    for (const auto& c : bad) {
        const RunResult refused = run("series-rlc", c.arguments);
        EXPECT_EQ(refused.exitCode, 2) << c.message;
        EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
    }
}

}  // namespace
}  // namespace tool_test

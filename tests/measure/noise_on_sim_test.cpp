// Measurements on the simulated instrument with its default noise, each
// sweep drawing noise of its own: what the markers and a calibration give
// is as good as the noise allows, and no better than the noise allows
// either (a calibration that took out the noise of the sweep it corrects
// would read exactly right).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sim_runs.h"

namespace {

using sim_runs::Variables;

// The default band-pass (two sections of Q 5 at 10 MHz): its -3 dB points
// are 9.378315 and 10.662897 MHz (solved from the model).
constexpr double kBandwidthHz = 1284581.7;
constexpr double kQ = 10020605.6 / kBandwidthHz;

TEST(NoiseOnSim, BandwidthAndQWithinOnePercentWithoutAveraging) {
    const measure::SweepSettings settings = sim_runs::linear_settings(5000000, 15000000, 1001);
    for (const char* seed : {"1", "2", "3", "5", "8", "13", "21", "34"}) {
        SCOPED_TRACE(std::string("seed ") + seed);
        measure::MeasuredSweep sweep(settings);
        ASSERT_TRUE(sim_runs::run_on({{"OSTREL_SIM_SEED", seed}}, &sweep));
        const measure::Markers markers = sweep.markers();
        ASSERT_TRUE(markers.bandFound);
        EXPECT_TRUE(markers.reference.fitted);
        EXPECT_NEAR(markers.reference.db, -1.0, 0.02);
        EXPECT_NEAR(markers.bandwidthHz / kBandwidthHz, 1.0, 0.01);
        EXPECT_NEAR(markers.loadedQ / kQ, 1.0, 0.01);
        EXPECT_NEAR(markers.reference.frequencyHz, 10e6, 30e3) << "the peak frequency";
    }
}

// The rms errors of the 12.5 ns delay line behind the simulator's cables,
// corrected by a thru of the cables, both measured with `averages` readings
// a point.
struct LineErrors {
    double db = 0.0;
    double ns = 0.0;
};

LineErrors delay_line_errors(std::uint32_t averages) {
    const measure::SweepSettings settings = sim_runs::linear_settings(1000000, 60000000, 60, false, averages);
    const Variables cables = {{"OSTREL_SIM_FIXTURE_LOSS_DB", "2"}, {"OSTREL_SIM_FIXTURE_DELAY_NS", "5"}};
    measure::Calibration calibration;
    std::string why;
    EXPECT_TRUE(sim_runs::measure_calibration(
        settings, {{"thru", sim_runs::with(cables, {{"OSTREL_SIM_DUT", "thru"}, {"OSTREL_SIM_DUT_GAIN_DB", "0"}})}},
        &calibration, &why))
        << why;
    measure::MeasuredSweep line(settings);
    EXPECT_TRUE(line.apply_calibration(calibration, &why)) << why;
    EXPECT_TRUE(sim_runs::run_on(sim_runs::with(cables, {{"OSTREL_SIM_DUT", "delayline"}}), &line));
    LineErrors errors;
    const std::size_t n = line.trace().s21Db.size();
    for (std::size_t i = 0; i < n; ++i) {
        errors.db += std::pow(line.trace().s21Db[i], 2);
        errors.ns += std::pow(line.trace().groupDelayNs[i] - 12.5, 2);
    }
    errors.db = std::sqrt(errors.db / static_cast<double>(n));
    errors.ns = std::sqrt(errors.ns / static_cast<double>(n));
    return errors;
}

TEST(NoiseOnSim, ThruCalibrationLeavesTheNoiseOfBothSweepsAndAveragingShrinksIt) {
    // 0.04 dB rms on each reading at the default speed code, in the line
    // and in the thru: sqrt(2) times that after the division.
    const double expectedDb = std::sqrt(2.0) * 0.04;
    const LineErrors single = delay_line_errors(1);
    EXPECT_GT(single.db, expectedDb / 1.5) << "the calibration took the noise out";
    EXPECT_LT(single.db, expectedDb * 1.5);
    EXPECT_GT(single.ns, 0.1);
    // Sixteen readings a point: a quarter of the noise, give or take the
    // spread of an rms over 60 points.
    const LineErrors sixteen = delay_line_errors(16);
    EXPECT_NEAR(single.db / sixteen.db, 4.0, 1.5);
    EXPECT_NEAR(single.ns / sixteen.ns, 4.0, 1.5);
}

}  // namespace

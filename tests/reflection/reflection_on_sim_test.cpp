// Reflection measured on the simulated instrument through the library:
// the standards and a series RLC swept through the simulator's bridge and
// cable, the error terms solved from the standards, and the corrected S11
// against the RLC's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "measure/calibration/calibration.h"
#include "measure/readouts/reflection_markers.h"
#include "measure/readouts/reflection_readouts.h"
#include "measure/calibration/reflection_calibration.h"
#include "measure/traces/trace_from_loop.h"
#include "measure/loop/measuring_loop.h"
#include "ostrel.h"
#include "sim_environment.h"

namespace {

using measure::Complex;
using sim_test::set;

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint32_t kClock = 180000000;
constexpr double kR = 30.0, kL = 1e-6, kC = 100e-12;
constexpr double kStepHz = 500000;

Complex series_rlc(double f) {
    const double w = 2 * kPi * f;
    const Complex z(kR, w * kL - 1.0 / (w * kC));
    return (z - 50.0) / (z + 50.0);
}

double db(Complex value) { return 20 * std::log10(std::abs(value)); }

double degrees_between(Complex a, Complex b) { return std::abs(std::arg(a / b)) * 180.0 / kPi; }

class ReflectionOnSim : public sim_test::SimEnvironment {
protected:
    void SetUp() override {
        SimEnvironment::SetUp();
        set("OSTREL_SIM_PATH", "reflection");
        set("OSTREL_SIM_DUT_R", "30");
        set("OSTREL_SIM_DUT_L", "1e-6");
        set("OSTREL_SIM_DUT_C", "100e-12");
        std::string why;
        ASSERT_TRUE(measure::make_swept_plan(measure::Spacing::Linear, 1000000, 60000000, 119, kClock,
                                             &calibration_.settings.plan, &why))
            << why;
    }

    // One sweep of `dut` over the plan, in the layer's terms: the trace
    // holds the bridge's readings.
    measure::Trace sweep(const std::string& dut) {
        set("OSTREL_SIM_DUT", dut);
        std::int32_t error = 0;
        VNADeviceHelper* instrument = OstrelOpen(0, 0, 0, &error);
        EXPECT_NE(instrument, nullptr) << error;
        measure::Trace trace;
        if (instrument == nullptr) return trace;
        const measure::LoopSettings loop;
        const measure::CalibrationSettings& settings = calibration_.settings;
        measure::Failure failure;
        const bool done = measure::run_sweep_loop(
            instrument, loop, measure::loop_points(settings.plan),
            [&](const measure::PointResult& point) {
                measure::add_loop_point(&trace, settings.plan, point, loop.selector, settings.detector,
                                        settings.attenuationCode, nullptr);
                EXPECT_EQ(measure::missing_reason(trace, point.index), "") << dut;
                return true;
            },
            nullptr, &failure);
        EXPECT_TRUE(done) << failure.call << " " << failure.code;
        OstrelClose(instrument);
        return trace;
    }

    // The series RLC corrected by a calibration with the simulator's
    // standards; `raw` gets its uncorrected trace.
    std::vector<Complex> calibrated_rlc(measure::Trace* raw) {
        for (const char* name : {"open", "short", "load"}) {
            measure::store_standard(&calibration_, measure::standard_from_trace(name, "now", sweep(name)));
        }
        std::vector<measure::OnePortErrorTerms> terms;
        std::string why;
        EXPECT_TRUE(measure::reflection_terms(calibration_, &terms, &why)) << why;
        *raw = sweep("series-rlc");
        std::vector<Complex> corrected;
        for (std::size_t i = 0; i < terms.size(); ++i) {
            corrected.push_back(measure::reflection_at(*raw, i, &terms));
        }
        return corrected;
    }

    static std::vector<Complex> uncorrected(const measure::Trace& raw) {
        std::vector<Complex> readings;
        for (std::size_t i = 0; i < raw.frequencyHz.size(); ++i) {
            readings.push_back(measure::reflection_at(raw, i, nullptr));
        }
        return readings;
    }

    struct Errors {
        double db = 0, degrees = 0;
    };
    static Errors worst(const std::vector<std::uint32_t>& frequencies, const std::vector<Complex>& s11) {
        Errors e;
        for (std::size_t i = 0; i < s11.size(); ++i) {
            const Complex truth = series_rlc(frequencies[i]);
            e.db = std::max(e.db, std::abs(db(s11[i]) - db(truth)));
            e.degrees = std::max(e.degrees, degrees_between(s11[i], truth));
        }
        return e;
    }

    // The resonance by the minimum marker, within one step, and the
    // resistance there.
    static void expect_resonance(const std::vector<std::uint32_t>& hz, const std::vector<Complex>& s11,
                                 double ohmTolerance) {
        const std::vector<double> frequencies(hz.begin(), hz.end());
        const measure::ReflectionMarkers markers = measure::find_reflection_markers(frequencies, s11);
        ASSERT_TRUE(markers.minimumFound);
        EXPECT_NEAR(markers.minimumHz, 1.0 / (2 * kPi * std::sqrt(kL * kC)), kStepHz);  // one step
        EXPECT_NEAR(measure::reflection_readout(s11[markers.minimumIndex]).resistanceOhm, kR,
                    ohmTolerance);
    }

    measure::Calibration calibration_;
};

TEST_F(ReflectionOnSim, CalibrationRemovesTheFixtureWithoutNoise) {
    measure::Trace raw;
    const std::vector<Complex> s11 = calibrated_rlc(&raw);
    ASSERT_EQ(s11.size(), 119u);
    EXPECT_GT(worst(raw.frequencyHz, uncorrected(raw)).db, 1.0) << "uncalibrated";
    const Errors calibrated = worst(raw.frequencyHz, s11);
    EXPECT_LT(calibrated.db, 0.05);
    EXPECT_LT(calibrated.degrees, 0.5);
    expect_resonance(raw.frequencyHz, s11, 0.5);
}

// The simulator's default noise: 200 uV rms at speed code 0, so 800 uV at
// the sweep's code 4, 0.04 dB and 0.16 degrees on each reading (each
// one-port draws its own). Through the standards' readings and the RLC's
// own that is about 0.06 dB and 0.25 degrees rms on the corrected S11 where
// it is least (-12 dB at the resonance); over 119 points the worst is some
// three times that. The limits are 0.3 dB and 1.5 degrees: seeds 1 to 200,
// every sweep drawing noise of its own, gave at worst 0.22 dB and 0.89
// degrees (medians 0.15 dB and 0.62 degrees), the resistance at the least
// |S11| within 0.31 ohm (tests/measure/accuracy_figures.cpp).
TEST_F(ReflectionOnSim, CalibrationRemovesTheFixtureWithDefaultNoise) {
    set("OSTREL_SIM_NOISE", "200");
    measure::Trace raw;
    const std::vector<Complex> s11 = calibrated_rlc(&raw);
    ASSERT_EQ(s11.size(), 119u);
    const Errors calibrated = worst(raw.frequencyHz, s11);
    EXPECT_LT(calibrated.db, 0.3);
    EXPECT_LT(calibrated.degrees, 1.5);
    expect_resonance(raw.frequencyHz, s11, 0.5);
}

}  // namespace

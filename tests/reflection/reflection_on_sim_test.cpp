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

#include "measure/one_port_calibration.h"
#include "measure/reflection_markers.h"
#include "measure/reflection_readouts.h"
#include "measure/sweep_loop.h"
#include "ostrel.h"
#include "sim_environment.h"

namespace {

using measure::Complex;
using sim_test::set;

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint32_t kClock = 180000000;
constexpr double kR = 30.0, kL = 1e-6, kC = 100e-12;
constexpr std::uint32_t kStepHz = 500000;

Complex series_rlc(double f) {
    const double w = 2 * kPi * f;
    const Complex z(kR, w * kL - 1.0 / (w * kC));
    return (z - 50.0) / (z + 50.0);
}

double db(Complex value) { return 20 * std::log10(std::abs(value)); }

double degrees_between(Complex a, Complex b) { return std::abs(std::arg(a / b)) * 180.0 / kPi; }

struct Sweep {
    std::vector<double> frequencies;  // what the synthesisers produce
    std::vector<Complex> readings;
};

class ReflectionOnSim : public sim_test::SimEnvironment {
protected:
    void SetUp() override {
        SimEnvironment::SetUp();
        set("OSTREL_SIM_PATH", "reflection");
        set("OSTREL_SIM_DUT_R", "30");
        set("OSTREL_SIM_DUT_L", "1e-6");
        set("OSTREL_SIM_DUT_C", "100e-12");
        for (std::uint32_t f = 1000000; f <= 60000000; f += kStepHz) {
            plan_.push_back(measure::PlannedPoint{f, OstrelFreqToTW(kClock, f)});
        }
    }

    // One sweep of `dut` from 1 to 60 MHz, the readings as complex numbers
    // by the simulated detectors' slopes (-20 mV per dB, -5 mV per degree).
    Sweep sweep(const std::string& dut) {
        set("OSTREL_SIM_DUT", dut);
        std::int32_t error = 0;
        VNADeviceHelper* instrument = OstrelOpen(0, 0, 0, &error);
        EXPECT_NE(instrument, nullptr) << error;
        Sweep out;
        if (instrument == nullptr) return out;
        const measure::LoopSettings settings;
        measure::Failure failure;
        const bool done = measure::run_sweep_loop(
            instrument, settings, plan_,
            [&](const measure::PointResult& point) {
                EXPECT_EQ(point.magnitude.range, 0) << dut << " at " << point.frequencyHz;
                EXPECT_EQ(point.phase.range, 0) << dut << " at " << point.frequencyHz;
                const double magnitudeDb = point.magnitude.microvolts / -20000.0;
                const double phaseDeg = point.phase.microvolts / -5000.0;
                out.frequencies.push_back(OstrelTWToFreq(kClock, point.tuningWord));
                out.readings.push_back(
                    std::polar(std::pow(10.0, magnitudeDb / 20), phaseDeg * kPi / 180));
                return true;
            },
            nullptr, &failure);
        EXPECT_TRUE(done) << failure.call << " " << failure.code;
        OstrelClose(instrument);
        return out;
    }

    // The series RLC corrected by a calibration with the simulator's
    // standards.
    std::vector<Complex> calibrated_rlc(Sweep* raw) {
        const Sweep open = sweep("open"), shorted = sweep("short"), load = sweep("load");
        std::vector<measure::ReflectionStandards> readings;
        for (std::size_t i = 0; i < open.readings.size(); ++i) {
            readings.push_back({open.readings[i], shorted.readings[i], load.readings[i]});
        }
        std::vector<measure::OnePortErrorTerms> terms;
        EXPECT_EQ(measure::solve_one_port_calibration(open.frequencies, readings, &terms), "");
        *raw = sweep("series-rlc");
        std::vector<Complex> corrected;
        for (std::size_t i = 0; i < terms.size(); ++i) {
            corrected.push_back(measure::corrected_reflection(terms[i], raw->readings[i]));
        }
        return corrected;
    }

    struct Errors {
        double db = 0, degrees = 0;
    };
    static Errors worst(const std::vector<double>& frequencies, const std::vector<Complex>& s11) {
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
    static void expect_resonance(const std::vector<double>& frequencies, const std::vector<Complex>& s11,
                                 double ohmTolerance) {
        const measure::ReflectionMarkers markers = measure::find_reflection_markers(frequencies, s11);
        ASSERT_TRUE(markers.minimumFound);
        EXPECT_NEAR(markers.minimumHz, 1.0 / (2 * kPi * std::sqrt(kL * kC)), kStepHz);
        EXPECT_NEAR(measure::reflection_readout(s11[markers.minimumIndex]).resistanceOhm, kR,
                    ohmTolerance);
    }

    std::vector<measure::PlannedPoint> plan_;
};

TEST_F(ReflectionOnSim, CalibrationRemovesTheFixtureWithoutNoise) {
    Sweep raw;
    const std::vector<Complex> s11 = calibrated_rlc(&raw);
    ASSERT_EQ(s11.size(), plan_.size());
    EXPECT_GT(worst(raw.frequencies, raw.readings).db, 1.0) << "uncalibrated";
    const Errors calibrated = worst(raw.frequencies, s11);
    EXPECT_LT(calibrated.db, 0.05);
    EXPECT_LT(calibrated.degrees, 0.5);
    expect_resonance(raw.frequencies, s11, 0.5);
}

// The simulator's default noise: 200 uV rms at speed code 0, so 800 uV at
// the sweep's code 4, 0.04 dB and 0.16 degrees on each reading (each
// one-port draws its own). Through the standards' readings and the RLC's
// own that is about 0.06 dB and 0.25 degrees rms on the corrected S11 where
// it is least (-12 dB at the resonance); over 119 points the worst is some
// three times that. The limits are 0.3 dB and 1.5 degrees: seeds 1 to 200
// gave at worst 0.25 dB and 1.09 degrees (0.15 dB and 0.62 degrees on
// average), the resonance always at the nearest point and the resistance
// there within 0.31 ohm.
TEST_F(ReflectionOnSim, CalibrationRemovesTheFixtureWithDefaultNoise) {
    set("OSTREL_SIM_NOISE", "200");
    Sweep raw;
    const std::vector<Complex> s11 = calibrated_rlc(&raw);
    ASSERT_EQ(s11.size(), plan_.size());
    const Errors calibrated = worst(raw.frequencies, s11);
    EXPECT_LT(calibrated.db, 0.3);
    EXPECT_LT(calibrated.degrees, 1.5);
    expect_resonance(raw.frequencies, s11, 0.5);
}

}  // namespace

// The time-domain view of the simulated cable (OSTREL_SIM_DUT=cable, an
// ideal bridge, the simulator's detector noise as it is): the fault's
// distance within one resolution cell, the step's impedance levels within
// 2 ohm of the line's and the load's, and gating the fault away leaving the
// load's reflection, as the line carries it past the fault, within 0.02.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "measure/measured_sweep.h"
#include "measure/plans/frequency_plan.h"
#include "ostrel.h"

namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;
constexpr double kPi = 3.14159265358979323846;

// 200 points of a harmonic plan to 80 MHz: 0.4 MHz steps, a resolution of
// 6.25 ns (0.62 m at 0.66 of c), an alias-free range of 2.5 us.
measure::MeasuredSweep measured(const Variables& variables) {
    for (const char* name : {"OSTREL_SIM_DUT_FAULT_M", "OSTREL_SIM_DUT_FAULT_R", "OSTREL_SIM_DUT_Z0"}) unsetenv(name);
    setenv("OSTREL_SIM_TIME", "instant", 1);
    setenv("OSTREL_SIM_PATH", "reflection", 1);
    setenv("OSTREL_SIM_DUT", "cable", 1);
    setenv("OSTREL_SIM_BRIDGE", "0", 1);
    setenv("OSTREL_SIM_DUT_LENGTH_M", "10", 1);
    setenv("OSTREL_SIM_DUT_VF", "0.66", 1);
    for (const auto& [name, value] : variables) setenv(name.c_str(), value.c_str(), 1);
    measure::SweepSettings settings;
    settings.reflection = true;
    std::string why;
    EXPECT_TRUE(measure::make_swept_plan(measure::Spacing::Harmonic, 0, 80000000, 200, 180000000, &settings.plan, &why));
    measure::MeasuredSweep sweep(settings);
    std::int32_t error = 0;
    VNADeviceHelper* instrument = OstrelOpen(0, 0, 0, &error);
    EXPECT_NE(instrument, nullptr) << error;
    if (instrument != nullptr) {
        EXPECT_TRUE(sweep.run(instrument, {}, nullptr));
        OstrelClose(instrument);
    }
    // The other tests of this program take the simulator's defaults.
    for (const char* name : {"OSTREL_SIM_PATH", "OSTREL_SIM_DUT", "OSTREL_SIM_BRIDGE", "OSTREL_SIM_DUT_LENGTH_M",
                             "OSTREL_SIM_DUT_VF", "OSTREL_SIM_DUT_R"}) {
        unsetenv(name);
    }
    for (const auto& variable : variables) unsetenv(variable.first.c_str());
    return sweep;
}

// The step's impedance, averaged over the rows between two distances.
double level_ohm(const measure::TimeDomainResponse& response, double fromM, double toM) {
    double sum = 0;
    int rows = 0;
    for (std::size_t i = 0; i < response.distanceM.size(); ++i) {
        if (response.distanceM[i] < fromM || response.distanceM[i] > toM) continue;
        sum += response.stepOhm[i];
        ++rows;
    }
    EXPECT_GT(rows, 0);
    return sum / rows;
}

TEST(CableTimeDomain, TheStepReadsTheLineAndTheLoad) {
    const measure::MeasuredSweep sweep = measured({{"OSTREL_SIM_DUT_Z0", "75"}, {"OSTREL_SIM_DUT_R", "100"}});
    measure::TimeDomainResponse response;
    std::string why;
    ASSERT_TRUE(sweep.time_domain({}, &response, &why)) << why;
    EXPECT_NEAR(response.resolutionM, 0.618, 0.001);
    EXPECT_NEAR(level_ohm(response, 2, 8), 75, 2);
    EXPECT_NEAR(level_ohm(response, 12, 30), 100, 2);
}

TEST(CableTimeDomain, FindsTheFaultAndGatesItAway) {
    const Variables faulty = {{"OSTREL_SIM_DUT_R", "100"}, {"OSTREL_SIM_DUT_FAULT_M", "6"},
                              {"OSTREL_SIM_DUT_FAULT_R", "200"}};
    measure::MeasuredSweep sweep = measured(faulty);
    for (const measure::TimeDomainMode mode : {measure::TimeDomainMode::LowPass, measure::TimeDomainMode::BandPass}) {
        SCOPED_TRACE(measure::time_domain_mode_name(mode));
        measure::TimeDomainSettings settings;
        settings.mode = mode;
        measure::TimeDomainResponse response;
        std::string why;
        ASSERT_TRUE(sweep.time_domain(settings, &response, &why)) << why;
        // The largest response before 8 m is the fault's.
        double largest = 0, at = 0;
        for (std::size_t i = 0; i < response.distanceM.size(); ++i) {
            if (response.distanceM[i] < 1 || response.distanceM[i] > 8) continue;
            if (std::fabs(response.impulse[i]) > largest) largest = std::fabs(response.impulse[i]), at = response.distanceM[i];
        }
        EXPECT_NEAR(at, 6, response.resolutionM);
    }

    measure::TimeDomainSettings settings;
    measure::TimeGate gate;
    std::string why;
    ASSERT_TRUE(measure::parse_gate("8.5m:11.5m", settings, &gate, &why)) << why;
    ASSERT_TRUE(sweep.apply_gate(settings, gate, &why)) << why;
    EXPECT_NE(sweep.title("now").find("gated"), std::string::npos);
    EXPECT_FALSE(sweep.apply_gate(settings, gate, &why));
    std::string text;
    EXPECT_FALSE(sweep.calibration_text("load", "", "now", &text, &why));
    // What is left is the load (1/3 against the line) through the fault
    // there and back: a shunt of 200 ohm across 50 passes 2R / (2R + 50).
    const double through = 400.0 / 450.0;
    double worst = 0;
    for (std::size_t i = 10; i + 10 < sweep.s11().size(); ++i) {
        const double f = sweep.settings().plan.plannedHz[i];
        const double turns = 2 * 2 * kPi * f * 10 / (0.66 * 299792458.0);
        const std::complex<double> wanted = through * through / 3.0 * std::polar(1.0, -turns);
        worst = std::max(worst, std::abs(sweep.s11()[i] - wanted));
    }
    EXPECT_LT(worst, 0.02);
}

}  // namespace

// Measured sweeps on the simulated instrument, in-process: the simulator's
// variables set for one sweep, the instrument opened, measured and closed.
// Shared by the tests that measure on the simulator and by the program that
// measures the accuracy figures the docs give (accuracy_figures.cpp).
#ifndef OSTREL_TESTS_SIM_RUNS_H
#define OSTREL_TESTS_SIM_RUNS_H

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "measure/calibration/calibration.h"
#include "measure/measured_sweep.h"
#include "measure/plans/frequency_plan.h"
#include "ostrel.h"

namespace sim_runs {

using Variables = std::vector<std::pair<std::string, std::string>>;

inline const char* const kSimVariables[] = {
    "OSTREL_SIM_PATH", "OSTREL_SIM_DUT", "OSTREL_SIM_DUT_GAIN_DB", "OSTREL_SIM_DUT_DELAY_NS", "OSTREL_SIM_DUT_R",
    "OSTREL_SIM_DUT_L", "OSTREL_SIM_DUT_C", "OSTREL_SIM_DUT_Q", "OSTREL_SIM_DUT_STAGES", "OSTREL_SIM_DUT_FREQ",
    "OSTREL_SIM_FIXTURE_LOSS_DB", "OSTREL_SIM_FIXTURE_DELAY_NS", "OSTREL_SIM_BRIDGE", "OSTREL_SIM_SEED",
    "OSTREL_SIM_NOISE", "OSTREL_SIM_FAIL_READ_AT"};

inline measure::SweepSettings linear_settings(std::uint32_t startHz, std::uint32_t stopHz, std::uint32_t points,
                                              bool reflection = false, std::uint32_t averages = 1) {
    measure::SweepSettings made;
    std::string why;
    measure::make_swept_plan(measure::Spacing::Linear, startHz, stopHz, points, 180000000, &made.plan, &why);
    made.reflection = reflection;
    made.loop.averages = averages;
    return made;
}

// Runs `sweep` on a simulated instrument of these variables (the others at
// their defaults) in instant time; false when it could not be opened or
// the sweep did not complete. The variables are unset again afterwards.
inline bool run_on(const Variables& variables, measure::MeasuredSweep* sweep) {
    for (const char* name : kSimVariables) unsetenv(name);
    setenv("OSTREL_SIM_TIME", "instant", 1);
    for (const auto& [name, value] : variables) setenv(name.c_str(), value.c_str(), 1);
    std::int32_t error = 0;
    VNADeviceHelper* instrument = OstrelOpen(0, 0, 0, &error);
    for (const auto& variable : variables) unsetenv(variable.first.c_str());
    if (instrument == nullptr) return false;
    const bool complete = sweep->run(instrument, measure::PointSink(), nullptr);
    OstrelClose(instrument);
    return complete;
}

// Measures the standards (name, variables of the simulator presenting it)
// one after the other into one calibration; false with *why on failure.
inline bool measure_calibration(const measure::SweepSettings& settings,
                                const std::vector<std::pair<std::string, Variables>>& standards,
                                measure::Calibration* calibration, std::string* why) {
    std::string text;
    for (const auto& [name, variables] : standards) {
        measure::MeasuredSweep sweep(settings);
        if (!run_on(variables, &sweep)) {
            *why = "the " + name + " was not measured whole";
            return false;
        }
        std::string next;
        if (!sweep.calibration_text(name, text, "2026-12-19T00:00:00Z", &next, why)) return false;
        text = next;
    }
    return measure::parse_calibration(text, calibration, why);
}

inline Variables with(Variables variables, const Variables& more) {
    variables.insert(variables.end(), more.begin(), more.end());
    return variables;
}

}  // namespace sim_runs

#endif

/*
 * Derives the measuring loop's settings and points from the options afresh on each call, so a
 * later change to the options shows in the next result.
 */
#include "loop_input.h"

#include "measure/rf_sweep.h"

namespace sweep {

measure::LoopSettings loop_settings(const Options& options) {
    measure::LoopSettings settings;
    settings.speedCode = options.speedCode;
    settings.settleMicroseconds = options.settleMicroseconds;
    settings.selector = options.selector;
    settings.attenuation = options.attenuation;
    settings.averages = options.averages;
    settings.timeoutMilliseconds = options.timeoutMilliseconds;
    settings.retries = options.retries;
    return settings;
}

measure::FrequencyPlan plan_of(const Options& options) {
    // A list read from a file wins; start, stop, points and spacing are then not looked at.
    if (!options.frequenciesPath.empty()) return options.plan;
    measure::FrequencyPlan plan;
    std::string why;
    measure::make_swept_plan(options.spacing, options.startHz, options.stopHz, options.points,
                             options.referenceClockHz, &plan, &why);
    // The reason for a refusal stays in the local `why`; callers have only the plan to go by.
    return plan;
}

std::vector<measure::PlannedPoint> planned_points(const Options& options) {
    return measure::loop_points(plan_of(options));
}

}  // namespace sweep

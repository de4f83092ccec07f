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

std::vector<measure::PlannedPoint> planned_points(const Options& options) {
    return measure::loop_points(options.plan);
}

}  // namespace sweep

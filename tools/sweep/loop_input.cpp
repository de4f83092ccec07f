#include "loop_input.h"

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
    std::vector<measure::PlannedPoint> points(options.points);
    for (std::uint32_t index = 0; index < options.points; ++index) {
        points[index].frequencyHz = point_frequency(options, index);
        points[index].tuningWord = OstrelFreqToTW(options.referenceClockHz, points[index].frequencyHz);
    }
    return points;
}

}  // namespace sweep

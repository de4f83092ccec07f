/*
 * Bridges a frequency plan and the measuring loop: the plan becomes the points to measure, and
 * each result becomes one more entry of the trace. A result finds its frequencies, and its place
 * in the calibration, through its plan index, while the trace simply grows in the order the
 * results arrive.
 */
#include "measure/traces/trace_from_loop.h"

namespace measure {
namespace {

ConverterReading reading_of(const AdcPoint& adc, bool read) {
    ConverterReading reading;
    reading.read = read;
    reading.microvolts = adc.microvolts;
    reading.range = adc.range;
    return reading;
}

}  // namespace

// The tuning words set the number of points, so plannedHz must be at least as long.
std::vector<PlannedPoint> loop_points(const FrequencyPlan& plan) {
    std::vector<PlannedPoint> points(plan.tuningWords.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // What a person reads of a point (a failure's place): its plan.
        points[i].frequencyHz = plan.plannedHz[i];
        points[i].tuningWord = plan.tuningWords[i];
    }
    return points;
}

void add_loop_point(Trace* trace, const FrequencyPlan& plan, const PointResult& point,
                    int selector, const DetectorModel& model, int attenuationCode,
                    const CalibrationStandard* thru) {
    // Each converter counts as read unless the selector names the other one alone; any other
    // selector value means both.
    const bool magnitude = selector != OSTREL_ADC_SECOND;
    const bool phase = selector != OSTREL_ADC_FIRST;
    add_point(trace, plan.plannedHz[point.index], plan.frequencyHz[point.index],
              reading_of(point.magnitude, magnitude), reading_of(point.phase, phase), model,
              attenuationCode);
    // Without an exact frequency in the plan, the whole-hertz value stored by add_point stays.
    if (point.index < plan.synthesisedHz.size()) {
        trace->synthesisedHz.back() = plan.synthesisedHz[point.index];
    }
    if (thru != nullptr) {
        // Works in place on the entry just appended, so it must follow add_point.
        divide_by_thru(*thru, point.index, &trace->s21Db.back(), &trace->s21Deg.back());
        trace->calibrated = true;
    }
}

}  // namespace measure

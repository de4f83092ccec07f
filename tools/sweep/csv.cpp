/*
 * Wraps a measured point in a frequency plan and a trace of length one, so that the measurement
 * layer's own conversion and row writer work on it without the rest of the sweep.
 */
#include "csv.h"

#include "measure/csv_format.h"
#include "measure/rf_sweep.h"

namespace sweep {

std::string csv_header(const Options& options) { return measure::csv_header(options.selector); }

std::string csv_row(const Options& options, const PointResult& point) {
    measure::FrequencyPlan one;
    one.referenceClockHz = options.referenceClockHz;
    // The listed frequency is used only while the index lies inside the list; otherwise it is
    // computed from the span.
    const bool listed = !options.frequenciesPath.empty() && point.index < options.plan.plannedHz.size();
    one.plannedHz = {listed ? options.plan.plannedHz[point.index]
                            : measure::swept_frequency(options.spacing, options.startHz, options.stopHz,
                                                       options.points, point.index)};
    one.tuningWords = {point.tuningWord};
    one.frequencyHz = {point.frequencyHz};
    measure::PointResult alone = point;
    // The plan above holds only entry 0, so the copy is renumbered to match it.
    alone.index = 0;
    measure::Trace trace;
    measure::add_loop_point(&trace, one, alone, options.selector, options.detector, options.attenuation,
                            nullptr);
    return measure::csv_row(options.selector, alone, trace);
}

}  // namespace sweep

// The measuring loop's points into a trace, point by point, as the measured
// sweep (measured_sweep.h) takes them:
//
//   plan      -> loop_points()            the loop's points
//   a point   -> add_loop_point()         converted, calibrated, appended
#ifndef OSTREL_MEASURE_TRACE_FROM_LOOP_H
#define OSTREL_MEASURE_TRACE_FROM_LOOP_H

#include <vector>

#include "measure/calibration/calibration.h"
#include "measure/plans/frequency_plan.h"
#include "measure/loop/measuring_loop.h"
#include "measure/traces/trace.h"

namespace measure {

// The plan's points for the measuring loop, each with its tuning word and
// its planned frequency.
std::vector<PlannedPoint> loop_points(const FrequencyPlan& plan);

// Converts a point of the loop (its index is its place in the plan) by the
// detector model and appends it to `trace`; `thru`, when not null, divides
// it (the trace is then marked calibrated). Group delay is not touched.
void add_loop_point(Trace* trace, const FrequencyPlan& plan, const PointResult& point,
                    int selector, const DetectorModel& model, int attenuationCode,
                    const CalibrationStandard* thru);

}  // namespace measure

#endif

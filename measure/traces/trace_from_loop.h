// A sweep in RF terms, point by point: what every front end (the sweep
// tool, the Python package, the live view) does with the measuring loop's
// points, so that all of them give the same numbers.
//
//   plan      -> loop_points()            the loop's points
//   a point   -> add_loop_point()         converted, calibrated, appended
//   the trace -> group delay, markers, CSV rows, Touchstone
#ifndef OSTREL_MEASURE_RF_SWEEP_H
#define OSTREL_MEASURE_RF_SWEEP_H

#include <vector>

#include "measure/calibration/calibration.h"
#include "measure/plans/frequency_plan.h"
#include "measure/loop/measuring_loop.h"
#include "measure/traces/trace.h"

namespace measure {

// The plan's points for the measuring loop, each with the frequency the
// synthesisers produce.
std::vector<PlannedPoint> loop_points(const FrequencyPlan& plan);

// Converts a point of the loop (its index is its place in the plan) by the
// detector model and appends it to `trace`; `thru`, when not null, divides
// it (the trace is then marked calibrated). Group delay is not touched.
void add_loop_point(Trace* trace, const FrequencyPlan& plan, const PointResult& point,
                    int selector, const DetectorModel& model, int attenuationCode,
                    const CalibrationStandard* thru);

}  // namespace measure

#endif

// What the measuring loop is given for a run of ostrel-sweep: its settings
// and the points, from the command line's options.
#ifndef OSTREL_SWEEP_LOOP_INPUT_H
#define OSTREL_SWEEP_LOOP_INPUT_H

#include <vector>

#include "measure/sweep_loop.h"
#include "options.h"

namespace sweep {

using measure::AdcPoint;
using measure::PointResult;

measure::LoopSettings loop_settings(const Options& options);

// The plan of the options: the list read from --frequencies, or the swept
// plan of --start, --stop, --points and --spacing as they are now (empty
// when those cannot make one).
measure::FrequencyPlan plan_of(const Options& options);

// Every point of the plan, with the frequency its tuning word makes.
std::vector<measure::PlannedPoint> planned_points(const Options& options);

}  // namespace sweep

#endif

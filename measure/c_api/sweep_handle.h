// The C interface's sweep handle: one measured sweep of the layer, shared
// by the files that implement the interface.
#ifndef OSTREL_MEASURE_C_API_SWEEP_HANDLE_H
#define OSTREL_MEASURE_C_API_SWEEP_HANDLE_H

#include "measure/measured_sweep.h"

struct OstrelMeasureSweep {
    measure::MeasuredSweep sweep;
};

#endif

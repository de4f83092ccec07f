// The calibration ostrel-live starts with (--calibration FILE): the file
// that corrects every sweep, and the one the page's Save writes. Beyond
// the sweep tool's rule (a whole calibration of the sweep's settings), the
// live view also starts from a file not made yet (when it can be written)
// and from one that lacks standards (the page measures them): either way
// the sweeps are uncalibrated until the page applies a whole calibration.
#ifndef OSTREL_LIVE_START_CALIBRATION_H
#define OSTREL_LIVE_START_CALIBRATION_H

#include <string>

#include "measure/calibration/calibration.h"
#include "options.h"

namespace live {

struct StartCalibration {
    bool applied = false;             // `calibration` corrects the sweeps from the start
    measure::Calibration calibration;
    std::string benchText;            // a file that lacks standards, for the page to go on with
};

// -1 to go on, or the exit code to stop with, having said why (a note on
// stderr when the sweeps start uncalibrated).
int read_start_calibration(const common::Options& options, StartCalibration* out);

}  // namespace live

#endif

// The calibration of a run: the file whose standards correct the sweep
// (--calibration), or the file a standard is measured into (--standard
// with --calibration). Both are checked before anything is measured, so
// that no sweep is made in vain.
#ifndef OSTREL_TOOLS_CALIBRATION_USE_H
#define OSTREL_TOOLS_CALIBRATION_USE_H

#include <string>

#include "measure/calibration/calibration.h"
#include "measure/measured_sweep.h"
#include "options.h"

namespace common {

// With --standard: checks that the file the standard goes into can take it
// (it is new, or a calibration of the same settings). Otherwise reads the
// calibration to apply into *applied and checks that it corrects the
// options' sweep (its settings, and the thru, or the open, short and load
// that give error terms at every point). -1 to go on, or the exit code,
// having said why on stderr.
int prepare_calibration(const Options& options, measure::Calibration* applied);

// Stores the measured standard in its file (made, or updated through a
// file beside it and renamed into place). False, with *why, otherwise; the
// file is then as it was. What the file's standards then show that such
// standards cannot is said on stderr (and kept in the file's comments).
bool store_measured_standard(const Options& options, const measure::MeasuredSweep& sweep,
                             const std::string& date, std::string* why);

// Says on stderr each warning of the calibration applied to `sweep`
// (measure/checks/standard_checks.h), one a line.
void say_calibration_warnings(const measure::MeasuredSweep& sweep);

}  // namespace common

#endif

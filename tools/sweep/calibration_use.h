// The calibration of a run of ostrel-sweep: the file whose thru is applied
// (--calibration), or the file a standard is measured into (--standard
// with --calibration). Both are checked before anything is measured, so
// that no sweep is made in vain.
#ifndef OSTREL_SWEEP_CALIBRATION_USE_H
#define OSTREL_SWEEP_CALIBRATION_USE_H

#include <string>
#include <vector>

#include "measure/calibration.h"
#include "measure/reflection_sweep.h"
#include "options.h"

namespace sweep {

// What a calibration must share with this run's sweep.
measure::CalibrationSettings calibration_settings(const Options& options);

// Reads the calibration to apply into *applied, or checks that the file a
// standard goes into can take it (it is new, or a calibration of the same
// settings). A reflection sweep's calibration must hold the open, short
// and load, a transmission sweep's the thru. -1 to go on, or the exit
// code, having said why on stderr.
int prepare_calibration(const Options& options, measure::Calibration* applied);

// The error terms a reflection sweep is corrected with, solved from the
// applied calibration's open, short and load before anything is measured.
// -1 to go on, or the exit code, having said why (a frequency where the
// standards give no terms) on stderr.
int prepare_reflection_terms(const Options& options, const measure::Calibration& applied,
                             std::vector<measure::OnePortErrorTerms>* terms);

// Stores the measured standard in its file (made, or updated through a
// file beside it and renamed into place). False, with *why, otherwise; the
// file is then as it was.
bool store_measured_standard(const Options& options, const measure::Trace& trace,
                             const std::string& date, std::string* why);

}  // namespace sweep

#endif

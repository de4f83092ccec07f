// Checks of measured standards against what such a standard must look like.
// A standard that fails one is still used (a real fixture may be odd), but
// the calibration says so wherever it is stored or applied, naming the
// frequencies, since a wrong standard (an open stored as the load, a thru
// behind an attenuator) otherwise corrects every later sweep silently.
//
//   thru             more than 20 dB below 0 dB
//   open, short      a raw reflection below -10 dB
//   load             not at least 10 dB below both the open and the short
//   open and short   taken relative to the load's reading, not roughly
//                    opposite: more than 45 degrees from 180 apart, or more
//                    than 6 dB apart in size
//
// Each check looks only at the standards present and at points where they
// have values, so that a calibration measured one standard at a time warns
// as each arrives.
#ifndef OSTREL_MEASURE_STANDARD_CHECKS_H
#define OSTREL_MEASURE_STANDARD_CHECKS_H

#include <cstddef>
#include <string>
#include <vector>

#include "measure/calibration/calibration.h"
#include "measure/plans/frequency_plan.h"

namespace measure {

constexpr double kThruLowestDb = -20.0;
constexpr double kOpenShortLowestDb = -10.0;
constexpr double kLoadBelowDb = 10.0;
constexpr double kOppositeWithinDegrees = 45.0;
constexpr double kOppositeWithinDb = 6.0;

// The warnings about the thru, and about the open, short and load.
std::vector<std::string> thru_warnings(const Calibration& calibration);
std::vector<std::string> reflection_standard_warnings(const Calibration& calibration);
// Both of the above.
std::vector<std::string> standard_warnings(const Calibration& calibration);
// The ones that matter to a sweep on that path: the thru's for
// transmission, the open's, short's and load's for reflection.
std::vector<std::string> standard_warnings_for_path(const Calibration& calibration, bool reflection);

// The planned frequencies of the points `indices` (rising) of `plan`, runs
// of neighbouring points written as one range: "1 MHz to 5 MHz (12 points),
// 30 MHz"; past a few runs, how many more.
std::string frequency_runs(const FrequencyPlan& plan, const std::vector<std::size_t>& indices);

}  // namespace measure

#endif

// Words about a sweep for the heads of its files and its plot: when it was
// measured, the plan, the settings and whether it is calibrated.
#ifndef OSTREL_MEASURE_FILE_HEAD_H
#define OSTREL_MEASURE_FILE_HEAD_H

#include <cstdint>
#include <string>
#include <vector>

#include "measure/calibration/calibration.h"

namespace measure {

// Seconds since 1970 (UTC) to stamp a sweep with: now, or the value of
// SOURCE_DATE_EPOCH when it is set to a whole number (for files that must
// come out the same on every run).
std::int64_t sweep_time();

// "2026-12-18T17:40:00Z".
std::string utc_timestamp(std::int64_t secondsSinceEpoch);

// "5 MHz to 15 MHz, 101 points, lin" (a single point: "10 MHz, 1 point").
std::string plan_summary(const FrequencyPlan& plan);

// "uncalibrated", or "calibrated with the thru of 2026-12-18T17:40:00Z".
std::string calibration_state(const CalibrationStandard* thru);

// Comment lines for a file's head: instrument, plan, settings,
// calibration, date.
std::vector<std::string> describe_sweep(const CalibrationSettings& settings,
                                        const CalibrationStandard* thru, const std::string& date);

// The same with the calibration's state in words (as calibration_state or
// reflection_calibration_state say it).
std::vector<std::string> describe_sweep(const CalibrationSettings& settings,
                                        const std::string& calibrationState, const std::string& date);

}  // namespace measure

#endif

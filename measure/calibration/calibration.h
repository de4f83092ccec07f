// Calibration: measurements of known standards over a plan, kept in a text
// file, and the correction they give.
//
// A calibration holds the settings it was measured with (the plan, the
// reference clock, the detector model and the attenuation code) and one or
// more named standards, each the measured S-parameter at every point of
// the plan with the date it was measured. Today's correction is the
// response (thru) calibration: S21 = measured / thru as complex ratios
// (dB subtract, phases subtract).
//
// The file, line by line (a keyword, then its values; '#' starts a comment):
//   ostrel-calibration 1
//   updated 2026-12-18T17:40:00Z
//   reference_clock_hz 180000000
//   attenuation_code 0
//   magnitude_uv_per_db -20000
//   magnitude_uv_at_0_db 0
//   phase_uv_per_degree -5000
//   phase_uv_at_0_degrees 0
//   attenuation_step_db 10
//   spacing lin
//   points 3
//   point 0 5000000 119304648 5000000     index, planned Hz, word, Hz
//   ...                                   one line a point
//   kit name lab-kit-3                    the reflection standards' kit, when
//   kit open_c0_ff 49.4                   one was given (kit_file.h): its
//   ...                                   keys, each after "kit"; none: ideal
//   standard thru 2026-12-18T17:40:00Z    a name and when it was measured
//   value 0 -1.25 12.5                    index, dB, degrees ("nan": none)
//   ...                                   one line a point
// and further standard blocks, one a name.
#ifndef OSTREL_MEASURE_CALIBRATION_H
#define OSTREL_MEASURE_CALIBRATION_H

#include <string>
#include <vector>

#include "measure/calibration/calibration_kit.h"
#include "measure/traces/detector_model.h"
#include "measure/plans/frequency_plan.h"
#include "measure/traces/trace.h"

namespace measure {

// What a calibration must share with a sweep that it corrects.
struct CalibrationSettings {
    FrequencyPlan plan;
    DetectorModel detector;
    int attenuationCode = 0;
};

struct CalibrationStandard {
    std::string name;        // "thru"
    std::string measuredAt;  // UTC, as in the file
    std::vector<double> db;  // one a point of the plan; NaN where unknown
    std::vector<double> degrees;
};

struct Calibration {
    std::string updatedAt;
    CalibrationSettings settings;
    bool hasKit = false;  // false: the standards are ideal
    CalibrationKit kit;
    std::vector<CalibrationStandard> standards;
};

std::string format_calibration(const Calibration& calibration);

// False, with *why naming the line ("line 12: ..."), when `text` is not a
// whole calibration.
bool parse_calibration(const std::string& text, Calibration* calibration, std::string* why);

// Empty when a calibration made with `made` applies to a sweep with
// `sweep`; otherwise the first difference, e.g. "the reference clock is
// 180 MHz in the calibration and 100 MHz in this sweep".
std::string first_difference(const CalibrationSettings& made, const CalibrationSettings& sweep);

// The standard of that name, or null.
const CalibrationStandard* find_standard(const Calibration& calibration, const std::string& name);

// Adds the standard, or replaces the one of the same name.
void store_standard(Calibration* calibration, const CalibrationStandard& standard);

// The text of a calibration file after a standard was measured: `existing`
// (the file's text; empty for a new file) with `standard` stored in it, the
// file's date set to `date`; `kit` (may be null: the file's own, or
// ideal) recorded as the kit it is made with. False, with *why, when `existing` is not a
// calibration or was made with other settings (its first difference named):
// the file is then to be left as it is.
bool calibration_with_standard(const std::string& existing, const CalibrationSettings& settings,
                               const CalibrationStandard& standard, const std::string& date,
                               std::string* text, std::string* why, const CalibrationKit* kit = nullptr);

// A standard made from a measured trace (its S21 at every point).
CalibrationStandard standard_from_trace(const std::string& name, const std::string& measuredAt,
                                        const Trace& trace);

// Divides one point's S21 (dB and degrees, NaN where unknown) by the thru's
// at the same index of the plan.
void divide_by_thru(const CalibrationStandard& thru, std::size_t index, double* db, double* degrees);

// Divides the trace by the calibration's thru and marks it calibrated.
// False, with *why, when the calibration has no thru or another number of
// points; the trace is then unchanged. Check first_difference first.
bool apply_thru(const Calibration& calibration, Trace* trace, std::string* why);

}  // namespace measure

#endif

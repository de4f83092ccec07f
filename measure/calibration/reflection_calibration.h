// The calibration of reflection sweeps: the bridge's readings in a trace,
// the open, short and load of a calibration file, and the S11 they give.
//
// A reflection sweep measures with the same loop, plan and detector model
// as a transmission sweep; its trace's S21 values hold what the detectors
// read through the bridge (the reflected wave relative to the incident
// one). A calibration holding the three reflection standards, measured
// over the same plan and settings, turns those readings into the device's
// S11 (one_port_calibration.h); without one S11 is the reading itself.
#ifndef OSTREL_MEASURE_REFLECTION_CALIBRATION_H
#define OSTREL_MEASURE_REFLECTION_CALIBRATION_H

#include <string>
#include <vector>

#include "measure/calibration/calibration.h"
#include "measure/calibration/one_port_calibration.h"
#include "measure/traces/trace.h"

namespace measure {

// "open", "short" and "load": the names of the standards in a calibration.
bool is_reflection_standard(const std::string& name);

// The reflection standards `calibration` lacks, in the order open, short,
// load; empty when it holds all three.
std::vector<std::string> missing_reflection_standards(const Calibration& calibration);

// The error terms at every point of the calibration's plan, from its open,
// short and load as `kit` defines them (null: the calibration's own kit,
// ideal standards when it names none). False, with *why, when a standard is
// missing ("the calibration lacks the short and the load") or the standards
// give no terms at a point ("at 12500000 Hz the open and the short read
// alike").
bool reflection_terms(const Calibration& calibration, std::vector<OnePortErrorTerms>* terms,
                      std::string* why, const CalibrationKit* kit = nullptr);

// "uncalibrated" (null), or "calibrated with the open of
// 2026-12-18T18:00:00Z, the short of ... and the load of ..." ("with the
// open, short and load of ..." when all three were measured at once).
std::string reflection_calibration_state(const Calibration* calibration);

// S11 at point `index` of a reflection sweep's trace: its reading,
// corrected by `terms` when they are given (one per point of the plan).
// NaN when the reading is not whole.
Complex reflection_at(const Trace& trace, std::size_t index,
                      const std::vector<OnePortErrorTerms>* terms);

}  // namespace measure

#endif

// A sweep in RF terms: S21 at every point of a plan, as arrays that share
// their index with the frequencies.
//
// A value that could not be measured is NaN, never a number: a converter
// out of its range (the magnitude's out of range takes the phase with it:
// the phase detector has no usable signal then), a converter the sweep did
// not read, or (calibrated) a calibration without a value at the point. The converters' range flags are
// kept, so that the reason can be told.
#ifndef OSTREL_MEASURE_TRACE_H
#define OSTREL_MEASURE_TRACE_H

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "measure/traces/detector_model.h"

namespace measure {

struct Trace {
    std::vector<std::uint32_t> plannedHz;
    std::vector<std::uint32_t> frequencyHz;  // the whole hertz the library reports for the word
    std::vector<double> synthesisedHz;       // what the synthesisers produce, exactly
    std::vector<double> s21Db;
    std::vector<double> s21Deg;              // (-180, 180]
    std::vector<double> groupDelayNs;        // see update_group_delay
    std::vector<std::int32_t> magnitudeRange;  // the converters' flags
    std::vector<std::int32_t> phaseRange;
    bool calibrated = false;
};

// Appends one measured point, converted by the detector model; its
// synthesised frequency is frequencyHz until the caller sets it.
void add_point(Trace* trace, std::uint32_t plannedHz, std::uint32_t frequencyHz,
               const ConverterReading& magnitude, const ConverterReading& phase,
               const DetectorModel& model, int attenuationCode);

// S21 at point `index` as a complex ratio; NaN unless both its magnitude
// and its phase are known.
std::complex<double> s21_at(const Trace& trace, std::size_t index);

// The complex value of a magnitude in dB and a phase in degrees; NaN when
// either is NaN (a point without a value).
std::complex<double> complex_from_db(double db, double degrees);

// Empty when point `index` has both magnitude and phase; otherwise why not,
// e.g. "the magnitude converter read below its range".
std::string missing_reason(const Trace& trace, std::size_t index);

// Fills groupDelayNs from the phase (group_delay.h), by central
// differences between neighbours in the trace's order.
void update_group_delay(Trace* trace);

}  // namespace measure

#endif

/*
 * Grows a sweep's parallel arrays one point at a time and derives complex values, group delay and
 * reasons for gaps from them. add_point appends to every array, so one index stays valid across
 * them all. Unknown values go in as NaN, while the range flags are stored separately, and
 * missing_reason later combines the two. Group delay holds only placeholders until
 * update_group_delay runs over the phases gathered so far.
 */
#include "measure/traces/trace.h"

#include <cmath>
#include <limits>

#include "measure/traces/group_delay.h"

namespace measure {
namespace {

constexpr double kPi = 3.14159265358979323846;

// In the converters' terms, as their range flags in the raw columns say.
std::string range_words(const char* detector, std::int32_t flag) {
    return std::string("the ") + detector + " converter read " + (flag < 0 ? "below" : "above") +
           " its range";
}

}  // namespace

void add_point(Trace* trace, std::uint32_t plannedHz, std::uint32_t frequencyHz,
               const ConverterReading& magnitude, const ConverterReading& phase,
               const DetectorModel& model, int attenuationCode) {
    trace->plannedHz.push_back(plannedHz);
    trace->frequencyHz.push_back(frequencyHz);
    trace->synthesisedHz.push_back(static_cast<double>(frequencyHz));
    trace->s21Db.push_back(magnitude_db(model, magnitude, attenuationCode));
    // A signal the magnitude converter cannot read is no signal the phase
    // detector can be trusted with.
    const bool noSignal = magnitude.read && magnitude.range != 0;
    trace->s21Deg.push_back(noSignal ? std::numeric_limits<double>::quiet_NaN()
                                     : phase_degrees(model, phase));
    // Keeps this array as long as the others until the delays are computed.
    trace->groupDelayNs.push_back(std::numeric_limits<double>::quiet_NaN());
    trace->magnitudeRange.push_back(magnitude.read ? magnitude.range : 0);
    trace->phaseRange.push_back(phase.read ? phase.range : 0);
}

std::complex<double> s21_at(const Trace& trace, std::size_t index) {
    return complex_from_db(trace.s21Db[index], trace.s21Deg[index]);
}

std::complex<double> complex_from_db(double db, double degrees) {
    if (std::isnan(db) || std::isnan(degrees)) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan};
    }
    // Decibels of an amplitude ratio, hence the 20: -20 dB at 90 degrees becomes 0.1j.
    return std::polar(std::pow(10.0, db / 20.0), degrees * kPi / 180.0);
}

std::string missing_reason(const Trace& trace, std::size_t index) {
    // The magnitude's flag is tested first because add_point also blanks the phase when it is set,
    // so the cause is named rather than its consequence.
    if (trace.magnitudeRange[index] != 0) return range_words("magnitude", trace.magnitudeRange[index]);
    if (trace.phaseRange[index] != 0) return range_words("phase", trace.phaseRange[index]);
    const bool noDb = std::isnan(trace.s21Db[index]);
    const bool noDeg = std::isnan(trace.s21Deg[index]);
    if (!noDb && !noDeg) return "";
    // Tested before the unread detectors: once a trace is calibrated, a NaN without a range flag
    // is put down to the calibration.
    if (trace.calibrated) return "the calibration has no value at this frequency";
    return noDb ? "the magnitude detector was not read" : "the phase detector was not read";
}

// Replaces the whole array, so it has to run again after points are added or their phases change.
void update_group_delay(Trace* trace) {
    trace->groupDelayNs = group_delay_ns(trace->frequencyHz, trace->s21Deg);
}

}  // namespace measure

// Markers placed at chosen frequencies, each read by interpolating between
// the two measured points around it (a marker on a point reads the point).
//
// Transmission reads |S21| dB, its phase and the group delay (each
// interpolated linearly, the phase along the shorter way round). Reflection
// interpolates S11 itself (its real and imaginary parts) and reads from it
// the return loss, |S11|, its phase, the VSWR, Z = R + jX, |Z|, the
// equivalent series inductance (X > 0: L = X / 2 pi f) or capacitance
// (X < 0: C = -1 / (2 pi f X)) and Q = |X| / R.
//
// A marker outside the measured frequencies, or next to a point without a
// value (a converter out of its range), is not read and says why.
#ifndef OSTREL_MEASURE_PLACED_MARKERS_H
#define OSTREL_MEASURE_PLACED_MARKERS_H

#include <complex>
#include <string>
#include <vector>

#include "measure/readouts/reflection_readouts.h"

namespace measure {

struct PlacedMarker {
    double frequencyHz = 0.0;
    bool read = false;
    std::string missing;  // why not read

    // Both paths: the magnitude in dB (|S21| or |S11|) and the phase.
    double db = 0.0;
    double degrees = 0.0;  // (-180, 180]

    // Transmission: NaN where the points around lack a delay.
    double groupDelayNs = 0.0;

    // Reflection.
    std::complex<double> s11;
    ReflectionReadout readout{};
    double impedanceMagnitudeOhm = 0.0;
    double inductanceHenry = 0.0;   // NaN unless X > 0
    double capacitanceFarad = 0.0;  // NaN unless X < 0
    double q = 0.0;                 // |X| / R; NaN for R <= 0
};

// A marker read against another: the differences of frequency, dB and
// phase (wrapped into (-180, 180]); not read unless both markers are.
struct MarkerDelta {
    bool read = false;
    double hz = 0.0;
    double db = 0.0;
    double degrees = 0.0;
};

// The points in any order (a listed plan may fall or repeat); NaN for a
// value that was not measured. `groupDelayNs` may be shorter (no delay).
PlacedMarker transmission_marker(const std::vector<double>& frequencyHz, const std::vector<double>& db,
                                 const std::vector<double>& degrees, const std::vector<double>& groupDelayNs,
                                 double atHz);
// `referenceOhm` is the impedance S11 is referred to.
PlacedMarker reflection_marker(const std::vector<double>& frequencyHz,
                               const std::vector<std::complex<double>>& s11, double atHz,
                               double referenceOhm = kReferenceImpedanceOhm);

MarkerDelta marker_delta(const PlacedMarker& marker, const PlacedMarker& reference);

}  // namespace measure

#endif

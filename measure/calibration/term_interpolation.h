// A calibration made over a wide span, used on a plan inside it.
//
// A calibration fits a sweep exactly when both share every setting and
// every point (calibration.h: first_difference); its values are then used
// as they are. Otherwise it still fits when the reference clock, the
// detector model and the attenuation agree and every frequency of the
// sweep lies within the calibration's first and last frequency: its values
// are then interpolated to the sweep's frequencies, never extrapolated.
//
// Values are complex and interpolated linearly in frequency between the
// two calibration points around each frequency, in one of two forms:
//   Polar      the logarithm of the magnitude and the unwrapped phase: for
//              a response dominated by a delay and a cable's loss (the
//              thru, the reflection tracking), whose phase turns steadily
//              and whose magnitude changes slowly, this is close to exact;
//              real and imaginary parts would cut the chord of the turning
//              phasor and lose magnitude between the points.
//   Cartesian  the real and imaginary parts: for small terms that may pass
//              near zero (the directivity, the source match, a leakage),
//              where the phase of a tiny value is not smooth at all.
#ifndef OSTREL_MEASURE_TERM_INTERPOLATION_H
#define OSTREL_MEASURE_TERM_INTERPOLATION_H

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "measure/calibration/calibration.h"

namespace measure {

enum class InterpolationForm { Polar, Cartesian };

// Empty when a calibration made with `made` can be interpolated to a sweep
// with `sweep`; otherwise why not: the first setting that differs (other
// than the plan), calibration frequencies that do not rise, or the first
// frequency of the sweep outside the calibration's span, e.g. "70 MHz
// (point 12) lies outside the calibration's span, 1 MHz to 60 MHz".
std::string interpolation_problem(const CalibrationSettings& made, const CalibrationSettings& sweep);

// Complex values at rising frequencies, ready to be read between them.
struct ComplexTable {
    InterpolationForm form = InterpolationForm::Cartesian;
    std::vector<double> hz;
    std::vector<std::complex<double>> values;
    std::vector<double> logMagnitude;   // polar form only
    std::vector<double> unwrappedPhase;  // radians, polar form only
};

// `hz` must rise; a value that is not a number stays one between its
// neighbours.
ComplexTable make_complex_table(const std::vector<double>& hz,
                                const std::vector<std::complex<double>>& values, InterpolationForm form);

// The value at `frequencyHz`, which must lie within the table's span: the
// table's own at one of its frequencies, interpolated between them.
std::complex<double> value_at(const ComplexTable& table, double frequencyHz);

// The same at each frequency.
std::vector<std::complex<double>> values_at(const ComplexTable& table,
                                            const std::vector<std::uint32_t>& frequencyHz);

}  // namespace measure

#endif

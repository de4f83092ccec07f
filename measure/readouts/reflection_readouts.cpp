/*
 * Converts a complex reflection coefficient into decibels, phase, VSWR and impedance.
 * reflection_readout combines vswr_of and impedance_of, which can also be called alone, and no
 * state is kept between calls.
 */
#include "measure/readouts/reflection_readouts.h"

#include <cmath>
#include <limits>

namespace measure {
namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

double vswr_of(double magnitude) {
    if (std::isnan(magnitude)) return magnitude;
    // At 1 the formula would divide by zero, and above 1 it would turn negative: 1.5 would give
    // 2.5 / -0.5 = -5.
    if (magnitude >= 1.0) return std::numeric_limits<double>::infinity();
    return (1.0 + magnitude) / (1.0 - magnitude);
}

std::complex<double> impedance_of(std::complex<double> s11, double referenceOhm) {
    const std::complex<double> below = 1.0 - s11;
    if (below == 0.0) {
        const double infinity = std::numeric_limits<double>::infinity();
        return {infinity, infinity};
    }
    return referenceOhm * (1.0 + s11) / below;
}

ReflectionReadout reflection_readout(std::complex<double> s11, double referenceOhm) {
    ReflectionReadout out{};
    if (std::isnan(s11.real()) || std::isnan(s11.imag())) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return ReflectionReadout{nan, nan, nan, nan, nan, nan};
    }
    const double magnitude = std::abs(s11);
    out.s11Db = 20.0 * std::log10(magnitude);
    double degrees = std::arg(s11) * 180.0 / kPi;
    // std::arg can return exactly -pi when the imaginary part is a negative zero; the shift makes
    // that +180, so the range stays (-180, 180].
    if (degrees <= -180.0) degrees += 360.0;
    out.s11Degrees = degrees;
    out.returnLossDb = -out.s11Db;
    out.vswr = vswr_of(magnitude);
    const std::complex<double> z = impedance_of(s11, referenceOhm);
    out.resistanceOhm = z.real();
    out.reactanceOhm = z.imag();
    return out;
}

}  // namespace measure

// Synthetic readings for the layer's tests: what the converters would read
// for a known S21, through a detector model. Independent of the layer's
// conversion: it runs the model forwards, the layer backwards.
#ifndef OSTREL_TESTS_MEASURE_SYNTHETIC_H
#define OSTREL_TESTS_MEASURE_SYNTHETIC_H

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "measure/traces/detector_model.h"
#include "measure/traces/trace.h"

namespace synthetic {

constexpr double kPi = 3.14159265358979323846;
constexpr double kConverterLimitMicrovolts = 1250000.0;

inline measure::ConverterReading reading(double microvolts) {
    measure::ConverterReading r;
    r.read = true;
    if (microvolts > kConverterLimitMicrovolts) r.range = 1;
    else if (microvolts < -kConverterLimitMicrovolts) r.range = -1;
    else r.microvolts = static_cast<std::int32_t>(std::lround(microvolts));
    return r;
}

// The trace the layer makes of `s21` (one a frequency) measured with the
// attenuation code.
inline measure::Trace measured(const std::vector<std::uint32_t>& frequencyHz,
                               const std::vector<std::complex<double>>& s21,
                               const measure::DetectorModel& model, int attenuationCode) {
    measure::Trace trace;
    for (std::size_t i = 0; i < s21.size(); ++i) {
        const double level = 20.0 * std::log10(std::abs(s21[i])) - model.attenuationStepDb * attenuationCode;
        const double degrees = std::arg(s21[i]) * 180.0 / kPi;
        measure::add_point(&trace, frequencyHz[i], frequencyHz[i],
                           reading(model.magnitudeMicrovoltsAt0Db + model.magnitudeMicrovoltsPerDb * level),
                           reading(model.phaseMicrovoltsAt0Degrees + model.phaseMicrovoltsPerDegree * degrees),
                           model, attenuationCode);
    }
    return trace;
}

// One band-pass resonator section: 1 / (1 + jQ(f/f0 - f0/f)).
inline std::complex<double> band_pass(double f, double f0, double q) {
    return 1.0 / std::complex<double>(1.0, q * (f / f0 - f0 / f));
}

inline std::complex<double> delay(double f, double seconds) {
    return std::polar(1.0, -2.0 * kPi * f * seconds);
}

inline std::vector<std::uint32_t> evenly(std::uint32_t start, std::uint32_t stop, std::uint32_t n) {
    std::vector<std::uint32_t> f;
    for (std::uint32_t i = 0; i < n; ++i) f.push_back(start + (stop - start) / (n - 1) * i);
    return f;
}

}  // namespace synthetic

#endif

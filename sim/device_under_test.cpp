/*
 * Models how a device and its test fixture change a wave's gain and phase at one frequency. A
 * single filter section is computed as a complex ratio, then dut_response cascades it, adds gain
 * and delay, and returns decibels and wrapped degrees. through_fixture takes that result, applies
 * cable loss and delay, and may add a leakage wave. Minus infinity decibels stands for no
 * transmission throughout.
 */
#include "device_under_test.h"

#include <cmath>
#include <complex>

namespace sim {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The leakage's path: its phase at 0 Hz and its delay.
constexpr double kLeakageDegrees = 90.0;
constexpr double kLeakageDelayNs = 3.0;

// Frequencies are relative to the device's own: a low-pass at ratio 1 gives 1/(1+j), about -3 dB
// and -45 degrees.
std::complex<double> section(const DutSettings& dut, double frequencyHz) {
    const double ratio = frequencyHz / dut.frequencyHz;
    const std::complex<double> j(0.0, 1.0);
    switch (dut.kind) {
        case DutKind::BandPass:
            // The limit at zero frequency, returned directly because 1/ratio would divide by zero.
            if (ratio <= 0.0) return 0.0;
            return 1.0 / (1.0 + j * dut.q * (ratio - 1.0 / ratio));
        case DutKind::BandStop: {
            if (ratio <= 0.0) return 1.0;
            const std::complex<double> x = j * dut.q * (ratio - 1.0 / ratio);
            return x / (1.0 + x);
        }
        case DutKind::LowPass:
            return 1.0 / (1.0 + j * ratio);
        case DutKind::HighPass:
            return j * ratio / (1.0 + j * ratio);
        case DutKind::Isolation:
            return 0.0;
        case DutKind::Thru:
        case DutKind::DelayLine:
            // Both are flat here; the delay is applied in dut_response.
            break;
    }
    return 1.0;
}

}  // namespace

double wrap_degrees(double degrees) {
    double wrapped = std::fmod(degrees, 360.0);
    // fmod keeps the sign, so the remainder lies between -360 and 360 and one turn is enough: 190
    // becomes -170, and -180 becomes 180.
    if (wrapped > 180.0) wrapped -= 360.0;
    if (wrapped <= -180.0) wrapped += 360.0;
    return wrapped;
}

Response dut_response(const DutSettings& dut, double frequencyHz) {
    const std::complex<double> one = section(dut, frequencyHz);
    const double magnitude = std::pow(std::abs(one), dut.stages);
    // Identical stages multiply magnitudes and add phases. A delay of 10 ns at 10 MHz takes off a
    // further 36 degrees.
    const double phase = dut.stages * std::arg(one) * 180.0 / kPi -
                         360.0 * frequencyHz * dut.delayNs * 1e-9;
    const double gainDb = magnitude > 0.0 ? 20.0 * std::log10(magnitude) + dut.gainDb : -HUGE_VAL;
    return Response{gainDb, wrap_degrees(phase)};
}

Response through_fixture(const TransmissionFixture& fixture, const Response& response,
                         double frequencyHz) {
    // Loss grows with the square root of frequency, so at 40 MHz it is twice the 10 MHz figure.
    const double lossDb = fixture.lossDbAt10MHz * std::sqrt(frequencyHz / 10e6);
    const double phase = response.phaseDeg - 360.0 * frequencyHz * fixture.delayNs * 1e-9;
    const Response through{response.gainDb - lossDb, wrap_degrees(phase)};
    // NaN marks a fixture without leakage.
    if (std::isnan(fixture.leakageDb)) return through;
    // The leakage adds to what passes through, as complex waves.
    const std::complex<double> passed =
        std::isinf(through.gainDb) ? 0.0 : std::polar(std::pow(10.0, through.gainDb / 20.0), through.phaseDeg * kPi / 180.0);
    // In turns: a quarter at 0 Hz, and 0.25 - 0.03 = 0.22 at 10 MHz.
    const double leakTurns = kLeakageDegrees / 360.0 - frequencyHz * kLeakageDelayNs * 1e-9;
    const std::complex<double> sum = passed + std::polar(std::pow(10.0, fixture.leakageDb / 20.0), 2.0 * kPi * leakTurns);
    const double magnitude = std::abs(sum);
    // The two waves can cancel completely, and a zero sum has no logarithm or meaningful phase.
    if (!(magnitude > 0.0)) return Response{-HUGE_VAL, 0.0};
    return Response{20.0 * std::log10(magnitude), wrap_degrees(std::arg(sum) * 180.0 / kPi)};
}

}  // namespace sim

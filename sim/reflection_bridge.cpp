/*
 * Computes what the detectors see of a one-port device. The device's reflection coefficient passes
 * through the bridge and cable terms, or stays as it is without the fixture, and the complex
 * result becomes a gain in dB and a phase in degrees. No state is kept between calls, so each
 * frequency stands alone.
 */
#include "reflection_bridge.h"

#include <cmath>

#include "one_port.h"

namespace sim {
namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr double kDirectivityDb = -30.0;
constexpr double kDirectivityDeg = 60.0;
constexpr double kDirectivityDelayNs = 1.5;
constexpr double kSourceMatchDb = -20.0;
constexpr double kSourceMatchDeg = 135.0;
constexpr double kBridgeTrackingDb = -1.0;
constexpr double kBridgeDelayNs = 1.0;
constexpr double kCableDelayNs = 5.0;
constexpr double kCableLossDbPerRootMegahertz = 0.05;

// A gain in dB, a phase in degrees and a delay, at `frequencyHz`.
std::complex<double> term(double db, double degrees, double delayNs, double frequencyHz) {
    // A delay turns the phase backwards: at 100 MHz, 1.5 ns is 0.15 turn or 54 degrees, which
    // takes the directivity from +60 to +6 degrees.
    const double turns = degrees / 360.0 - frequencyHz * delayNs * 1e-9;
    return std::polar(std::pow(10.0, db / 20.0), 2.0 * kPi * turns);
}

}  // namespace

BridgeTerms bridge_terms(double frequencyHz) {
    const double cableLossDb = kCableLossDbPerRootMegahertz * std::sqrt(frequencyHz / 1e6);
    const std::complex<double> cable = term(-cableLossDb, 0.0, kCableDelayNs, frequencyHz);
    BridgeTerms terms;
    terms.directivity = term(kDirectivityDb, kDirectivityDeg, kDirectivityDelayNs, frequencyHz);
    // The cable factor enters twice, once for each direction.
    terms.sourceMatch = term(kSourceMatchDb, kSourceMatchDeg, 0.0, frequencyHz) * cable * cable;
    terms.tracking = term(kBridgeTrackingDb, 0.0, kBridgeDelayNs, frequencyHz) * cable * cable;
    return terms;
}

std::complex<double> reflection_reading(const Settings& settings, double frequencyHz) {
    const std::complex<double> g = one_port_reflection(settings.onePort, frequencyHz);
    if (!settings.bridgeFixture) return g;
    const BridgeTerms t = bridge_terms(frequencyHz);
    // The source match is at most 0.1 in magnitude, so for a coefficient within the unit circle
    // the divisor stays at least 0.9 from zero.
    return t.directivity + t.tracking * g / (1.0 - t.sourceMatch * g);
}

Response reflection_response(const Settings& settings, double frequencyHz) {
    const std::complex<double> reading = reflection_reading(settings, frequencyHz);
    const double magnitude = std::abs(reading);
    // A matched load without the fixture reads exactly zero, which has no finite logarithm and no
    // angle.
    const double gainDb = magnitude > 0.0 ? 20.0 * std::log10(magnitude) : -HUGE_VAL;
    const double phaseDeg = magnitude > 0.0 ? std::arg(reading) * 180.0 / kPi : 0.0;
    return Response{gainDb, wrap_degrees(phaseDeg)};
}

}  // namespace sim

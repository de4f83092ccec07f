#include "one_port.h"

#include <cmath>

namespace sim {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::complex<double> from_impedance(std::complex<double> z) {
    return (z - kReferenceImpedanceOhm) / (z + kReferenceImpedanceOhm);
}

// From an admittance, so that a parallel circuit with a zero resistance or
// at its resonance needs no infinite impedance.
std::complex<double> from_admittance(std::complex<double> y) {
    return (1.0 - kReferenceImpedanceOhm * y) / (1.0 + kReferenceImpedanceOhm * y);
}

constexpr double kSpeedOfLight = 299792458.0;

// Along `metres` of lossless line towards the generator: the reflection
// turns back by twice the electrical length.
std::complex<double> along_line(std::complex<double> gamma, const CableSettings& cable, double frequencyHz,
                                double metres) {
    const double beta = 2.0 * kPi * frequencyHz / (cable.velocityFactor * kSpeedOfLight);
    return gamma * std::polar(1.0, -2.0 * beta * metres);
}

// A shunt conductance g (normalised to the line) across a reflection
// gamma: y' = y + g with y = (1 - gamma) / (1 + gamma), written without
// dividing so that a short (gamma -1) needs no infinite admittance.
std::complex<double> with_shunt(std::complex<double> gamma, double g) {
    return (2.0 * gamma - g * (1.0 + gamma)) / (2.0 + g * (1.0 + gamma));
}

std::complex<double> cable_reflection(const OnePortSettings& device, double frequencyHz) {
    const CableSettings& cable = device.cable;
    const double z0 = cable.lineOhm;
    const double r = device.resistanceOhm;
    // The termination against the line's impedance.
    std::complex<double> gamma = std::isinf(r) ? 1.0 : (r - z0) / (r + z0);
    if (std::isnan(cable.faultM)) {
        gamma = along_line(gamma, cable, frequencyHz, cable.lengthM);
    } else {
        gamma = along_line(gamma, cable, frequencyHz, cable.lengthM - cable.faultM);
        // A fault of 0 ohm is a dead short across the line.
        gamma = cable.faultOhm > 0.0 ? with_shunt(gamma, z0 / cable.faultOhm) : -1.0;
        gamma = along_line(gamma, cable, frequencyHz, cable.faultM);
    }
    // From the line's impedance to the reference 50 ohm.
    const double zr = kReferenceImpedanceOhm;
    return ((z0 - zr) + (z0 + zr) * gamma) / ((z0 + zr) + (z0 - zr) * gamma);
}

// A standard's offset, there and back.
std::complex<double> offset(const OnePortSettings& device, double omega) {
    return std::polar(1.0, -2.0 * omega * device.standardOffsetPs * 1e-12);
}

}  // namespace

std::complex<double> one_port_reflection(const OnePortSettings& device, double frequencyHz) {
    const std::complex<double> j(0.0, 1.0);
    const double omega = 2.0 * kPi * frequencyHz;
    const double r = device.resistanceOhm;
    switch (device.kind) {
        case OnePortKind::Open: {
            const std::complex<double> y = j * omega * device.openCapacitanceFf * 1e-15 * kReferenceImpedanceOhm;
            return (1.0 - y) / (1.0 + y) * offset(device, omega);
        }
        case OnePortKind::Short: {
            const std::complex<double> z = j * omega * device.shortInductancePh * 1e-12;
            return (z - kReferenceImpedanceOhm) / (z + kReferenceImpedanceOhm) * offset(device, omega);
        }
        case OnePortKind::Load: return 0.0;  // matched to its offset, which changes nothing
        case OnePortKind::Resistor: return from_impedance(r);
        case OnePortKind::Cable: return cable_reflection(device, frequencyHz);
        case OnePortKind::SeriesRlc:
            if (omega <= 0.0) return 1.0;  // the capacitor blocks DC
            return from_impedance(r + j * omega * device.inductanceHenry +
                                  1.0 / (j * omega * device.capacitanceFarad));
        case OnePortKind::ParallelRlc:
            if (omega <= 0.0 || r <= 0.0) return -1.0;  // the inductor or the resistor shorts it
            return from_admittance(1.0 / r + 1.0 / (j * omega * device.inductanceHenry) +
                                   j * omega * device.capacitanceFarad);
    }
    return 0.0;
}

}  // namespace sim

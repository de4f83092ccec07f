#include "one_port.h"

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

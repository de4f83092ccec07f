#include "measure/calibration/calibration_kit.h"

#include <cmath>

namespace measure {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSystemOhm = 50.0;

bool ideal_offset(const KitOffset& offset) {
    return offset.delayPs == 0.0 && offset.lossGohmPerSecond == 0.0 && offset.z0Ohm == kSystemOhm;
}

double polynomial(const double c[4], double x) { return c[0] + x * (c[1] + x * (c[2] + x * c[3])); }

// The reflection, against 50 ohm, of the termination whose reflection
// against the offset's own impedance is found by `terminate(Zc)`, seen
// through the offset.
template <typename Termination>
Complex through_offset(const KitOffset& offset, double frequencyHz, Termination terminate) {
    const double omega = 2.0 * kPi * frequencyHz;
    const double rootGhz = std::sqrt(frequencyHz / 1e9);
    const double loss = offset.lossGohmPerSecond * 1e9;  // ohm/s
    const double tau = offset.delayPs * 1e-12;
    const double alpha = loss * tau / (2.0 * offset.z0Ohm) * rootGhz;
    const double beta = omega * tau + alpha;
    const Complex zc = omega > 0.0 ? Complex(offset.z0Ohm, 0.0) + Complex(1.0, -1.0) * (loss / (2.0 * omega)) * rootGhz
                                   : Complex(offset.z0Ohm, 0.0);
    // The termination's reflection against Zc, carried to the line's
    // input, then referred to 50 ohm.
    const Complex atInput = terminate(zc) * std::exp(-2.0 * Complex(alpha, beta));
    if (atInput == Complex(1.0, 0.0)) return 1.0;
    const Complex zin = zc * (1.0 + atInput) / (1.0 - atInput);
    return (zin - kSystemOhm) / (zin + kSystemOhm);
}

}  // namespace

bool is_ideal_kit(const CalibrationKit& kit) {
    for (int i = 0; i < 4; ++i) {
        if (kit.openCapacitance[i] != 0.0 || kit.shortInductance[i] != 0.0) return false;
    }
    return ideal_offset(kit.open) && ideal_offset(kit.shorted) && ideal_offset(kit.load) &&
           kit.loadResistanceOhm == kSystemOhm && kit.loadReactanceOhm == 0.0;
}

ReflectionStandards kit_reflections(const CalibrationKit& kit, double frequencyHz) {
    const double omega = 2.0 * kPi * frequencyHz;
    const double ghz = frequencyHz / 1e9;
    ReflectionStandards actual;
    actual.open = through_offset(kit.open, frequencyHz, [&](Complex zc) {
        // 1 / (j omega C) against Zc: (1 - j omega C Zc) / (1 + j omega C Zc).
        const Complex y = Complex(0.0, omega * polynomial(kit.openCapacitance, ghz) * 1e-15) * zc;
        return (1.0 - y) / (1.0 + y);
    });
    actual.shorted = through_offset(kit.shorted, frequencyHz, [&](Complex zc) {
        const Complex z(0.0, omega * polynomial(kit.shortInductance, ghz) * 1e-12);
        return (z - zc) / (z + zc);
    });
    actual.load = through_offset(kit.load, frequencyHz, [&](Complex zc) {
        const Complex z(kit.loadResistanceOhm, kit.loadReactanceOhm);
        return (z - zc) / (z + zc);
    });
    return actual;
}

}  // namespace measure

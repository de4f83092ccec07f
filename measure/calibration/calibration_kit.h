// The open, short and load a reflection calibration is made with, as they
// really are.
//
// Each standard is a termination at the end of an offset: a length of line
// of characteristic impedance z0 (ohm), delay tau (ps, one way) and loss
// (Gohm/s, at 1 GHz; the line's loss grows with the square root of
// frequency). The terminations:
//   open   a fringing capacitance C(f) = C0 + C1 f + C2 f^2 + C3 f^3, with
//          f in GHz and C in fF
//   short  an inductance L(f) = L0 + L1 f + L2 f^2 + L3 f^3 (pH)
//   load   an impedance R + jX (ohm)
// At each frequency the offset line's loss and characteristic impedance are
//   alpha l = loss tau / (2 z0) sqrt(f / 1 GHz)          (nepers)
//   beta l  = omega tau + alpha l                         (radians)
//   Zc      = z0 + (1 - j) loss / (2 omega) sqrt(f / 1 GHz)
// and the standard's reflection, against the system's 50 ohm, is that of
// the line's input impedance
//   Zin = Zc (Zt + Zc tanh(gamma l)) / (Zc + Zt tanh(gamma l))
// with gamma l = alpha l + j beta l and Zt the termination's impedance. An
// ideal kit (every value zero, the load 50 ohm, z0 50 ohm) gives +1, -1
// and 0.
#ifndef OSTREL_MEASURE_CALIBRATION_KIT_H
#define OSTREL_MEASURE_CALIBRATION_KIT_H

#include <string>

#include "measure/calibration/one_port_calibration.h"

namespace measure {

struct KitOffset {
    double delayPs = 0.0;
    double lossGohmPerSecond = 0.0;
    double z0Ohm = 50.0;
};

struct CalibrationKit {
    std::string name = "ideal";
    KitOffset open, shorted, load;
    double openCapacitance[4] = {0.0, 0.0, 0.0, 0.0};  // fF, fF/GHz, fF/GHz^2, fF/GHz^3
    double shortInductance[4] = {0.0, 0.0, 0.0, 0.0};  // pH, pH/GHz, ...
    double loadResistanceOhm = 50.0;
    double loadReactanceOhm = 0.0;
};

// True for the kit of ideal standards (what a calibration uses without one).
bool is_ideal_kit(const CalibrationKit& kit);

// What the kit's open, short and load reflect at `frequencyHz`.
ReflectionStandards kit_reflections(const CalibrationKit& kit, double frequencyHz);

}  // namespace measure

#endif

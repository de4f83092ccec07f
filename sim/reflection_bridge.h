// The reflection path: a directional bridge between the first DDS and the
// detectors, and a cable from the bridge's test port to the one-port device
// under test. The detectors see the wave the bridge returns, relative to the
// incident wave:
//
//   reading = D + T G / (1 - M G)
//
// with G the device's reflection coefficient (one_port.h) and, at the end of
// the cable (where a calibration puts its reference plane):
//   D  directivity: the bridge's leakage, -30 dB turning with a 1.5 ns path
//      from +60 degrees
//   M  source match: the bridge's test port, -20 dB at 135 degrees, seen
//      through the cable there and back
//   T  reflection tracking: the bridge's own -1 dB with a 1 ns delay, times
//      the cable there and back; the cable delays 5 ns each way and loses
//      0.05 dB sqrt(f / 1 MHz) each way (0.1 dB at 1 MHz, 0.77 dB at 60 MHz
//      there and back)
// Without the fixture (OSTREL_SIM_BRIDGE=0) the bridge is ideal: the reading
// is G itself.
#ifndef OSTREL_SIM_REFLECTION_BRIDGE_H
#define OSTREL_SIM_REFLECTION_BRIDGE_H

#include <complex>

#include "device_under_test.h"
#include "settings.h"

namespace sim {

struct BridgeTerms {
    std::complex<double> directivity;
    std::complex<double> sourceMatch;
    std::complex<double> tracking;
};

// The fixture's terms at one frequency, at the end of the cable.
BridgeTerms bridge_terms(double frequencyHz);

// What the bridge returns from the one-port device under test.
std::complex<double> reflection_reading(const Settings& settings, double frequencyHz);

// The same as a gain and phase, as the detectors take it.
Response reflection_response(const Settings& settings, double frequencyHz);

}  // namespace sim

#endif

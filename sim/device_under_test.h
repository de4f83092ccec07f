// The device under test between the first DDS and the detectors: its gain
// and phase at one frequency.
#ifndef OSTREL_SIM_DEVICE_UNDER_TEST_H
#define OSTREL_SIM_DEVICE_UNDER_TEST_H

#include "settings.h"

namespace sim {

struct Response {
    double gainDb;     // 20 log10 of the voltage ratio
    double phaseDeg;   // -180 < phase <= 180
};

// Each section is a first-order low- or high-pass or a second-order
// band-pass (a series resonator, unity gain and zero phase at its centre)
// or band-stop (the band-pass's complement, a null at its centre);
// the sections multiply, then the flat gain and the delay apply.
Response dut_response(const DutSettings& dut, double frequencyHz);

// The response through the transmission fixture's cables, with the
// fixture's leakage added when it has one.
Response through_fixture(const TransmissionFixture& fixture, const Response& response,
                         double frequencyHz);

// Wraps an angle into (-180, 180].
double wrap_degrees(double degrees);

}  // namespace sim

#endif

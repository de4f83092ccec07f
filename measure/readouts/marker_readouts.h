// Everything a sweep's markers read beyond the fixed searches (markers.h,
// reflection_markers.h): the placed markers and their deltas, and the
// searches of the path: for transmission the filter's shape at the levels
// asked for and the notch, for reflection the resonances. As lines of text
// that follow the fixed searches' lines, and as a JSON object for the
// front ends that show them themselves.
#ifndef OSTREL_MEASURE_MARKER_READOUTS_H
#define OSTREL_MEASURE_MARKER_READOUTS_H

#include <complex>
#include <string>
#include <vector>

#include "measure/readouts/filter_shape.h"
#include "measure/readouts/marker_request.h"
#include "measure/readouts/placed_markers.h"
#include "measure/readouts/resonances.h"

namespace measure {

struct MarkerReadouts {
    bool reflection = false;
    std::vector<PlacedMarker> placed;
    int deltaTo = 0;                  // 0: no deltas
    std::vector<MarkerDelta> deltas;  // one a placed marker when deltaTo is set
    bool filterAsked = false;         // levels were given (transmission)
    FilterShape filter;
    Notch notch;                      // transmission
    Resonances resonances;            // reflection
};

// The readouts of a transmission sweep (|S21| dB, phase and group delay a
// point) or of a reflection sweep (S11 a point). The request must be
// usable (marker_request_problem).
MarkerReadouts transmission_readouts(const std::vector<double>& frequencyHz, const std::vector<double>& db,
                                     const std::vector<double>& degrees,
                                     const std::vector<double>& groupDelayNs, const MarkerRequest& request);
// `referenceOhm`: the impedance S11 is referred to.
MarkerReadouts reflection_readouts(const std::vector<double>& frequencyHz,
                                   const std::vector<std::complex<double>>& s11, const MarkerRequest& request,
                                   double referenceOhm = 50.0);

// Lines such as
//   notch: -32.10 dB at 10.000000 MHz, 31.10 dB below the shoulders, -3 dB width ...
//   marker 1: 10.000000 MHz: |S21| -1.000 dB, phase 0.00 deg, group delay 63.66 ns
//   marker 2 - marker 1: +1.000000 MHz, -3.010 dB, -45.00 deg
std::string describe_marker_readouts(const MarkerReadouts& readouts);

// The same as one JSON object; a number that is not finite is null.
std::string marker_readouts_json(const MarkerReadouts& readouts);

}  // namespace measure

#endif

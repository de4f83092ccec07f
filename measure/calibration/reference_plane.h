// Where a corrected result is referred to, and to what impedance.
//
//   electrical delay   a delay (ns) taken out of the result as given, on
//                      either path: S times exp(+j 2 pi f D)
//   port extension     a cable (ns, one way; a loss in dB, one way, flat)
//                      between the calibration plane and the device:
//                      taken out once from S21, and there and back from
//                      S11 (twice the delay and twice the loss)
//   reference impedance  S11 renormalised from the system's 50 ohm to a
//                      real impedance R: G' = (Z - R) / (Z + R) with
//                      Z = 50 (1 + G) / (1 - G); impedance, VSWR and return
//                      loss follow from G' against R. A transmission sweep
//                      measures no reflections, which renormalising S21
//                      would need: it stays at 50 ohm.
#ifndef OSTREL_MEASURE_REFERENCE_PLANE_H
#define OSTREL_MEASURE_REFERENCE_PLANE_H

#include <complex>
#include <string>
#include <vector>

namespace measure {

struct ReferencePlane {
    double electricalDelayNs = 0.0;
    double portExtensionNs = 0.0;
    double portExtensionLossDb = 0.0;
    double referenceOhm = 50.0;
};

// True when the plane changes nothing.
bool is_plain_reference(const ReferencePlane& plane);

// Empty when the values can be used on this path; otherwise why not
// (a value that is not a number or out of range, a reference impedance
// other than 50 ohm on the transmission path).
std::string reference_plane_problem(const ReferencePlane& plane, bool reflection);

// The result at `frequencyHz` moved to the plane (and, for reflection,
// renormalised to its impedance).
std::complex<double> to_reference_plane(const ReferencePlane& plane, bool reflection, double frequencyHz,
                                        std::complex<double> value);

// Comment lines for a file's head saying what the plane changes; none when
// nothing.
std::vector<std::string> describe_reference_plane(const ReferencePlane& plane, bool reflection);

}  // namespace measure

#endif

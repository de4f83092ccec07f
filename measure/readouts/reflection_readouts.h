// What a reflection coefficient S11 (against 50 ohm) reads as.
//
//   |S11| dB     20 log10 |S11|, -infinity for no reflection
//   return loss  -20 log10 |S11|: positive for a passive device
//   VSWR         (1 + |S11|) / (1 - |S11|), +infinity from |S11| = 1 on
//   impedance    50 (1 + S11) / (1 - S11), infinite at S11 = 1
//
// A reading that is not a number (out of the detectors' range) gives NaN
// for each.
#ifndef OSTREL_MEASURE_REFLECTION_READOUTS_H
#define OSTREL_MEASURE_REFLECTION_READOUTS_H

#include <complex>

namespace measure {

constexpr double kReferenceImpedanceOhm = 50.0;

struct ReflectionReadout {
    double s11Db;
    double s11Degrees;  // (-180, 180]
    double returnLossDb;
    double vswr;
    double resistanceOhm;  // the real part of the impedance
    double reactanceOhm;   // its imaginary part
};

// Against `referenceOhm` (the impedance S11 is referred to).
ReflectionReadout reflection_readout(std::complex<double> s11, double referenceOhm = kReferenceImpedanceOhm);

double vswr_of(double magnitude);

// The impedance whose reflection is `s11`; both parts infinite at S11 = 1.
std::complex<double> impedance_of(std::complex<double> s11, double referenceOhm = kReferenceImpedanceOhm);

}  // namespace measure

#endif

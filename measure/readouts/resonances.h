// The resonances of a one-port, from its impedance Z = 50 (1 + S11) / (1 - S11).
//
// Series resonance: the reactance X crosses zero going up (|Z| least, a
// series LC); parallel resonance: X crosses zero going down, the
// susceptance B of Y = 1 / Z going up (|Z| greatest, a parallel LC). Each
// crossing is interpolated where it is linear for a lumped circuit: for a
// series LC, f X is linear in f squared (2 pi f X = 4 pi^2 f^2 L - 1 / C),
// for a parallel LC f B is; so the resonance of an ideal LC is found
// exactly however far apart the points are. With several crossings of a
// kind, the series resonance is the one of least resistance, the parallel
// the one of greatest.
#ifndef OSTREL_MEASURE_RESONANCES_H
#define OSTREL_MEASURE_RESONANCES_H

#include <complex>
#include <string>
#include <vector>

namespace measure {

struct Resonance {
    bool found = false;
    std::string missing;  // why not found
    double frequencyHz = 0.0;
    double resistanceOhm = 0.0;  // Z there (X = 0): |Z| = R
};

struct Resonances {
    Resonance series;
    Resonance parallel;
};

// `frequencyHz` in any order, one S11 each (referred to `referenceOhm`);
// NaN for a point out of range (no crossing is taken across it).
Resonances find_resonances(const std::vector<double>& frequencyHz,
                           const std::vector<std::complex<double>>& s11, double referenceOhm = 50.0);

}  // namespace measure

#endif

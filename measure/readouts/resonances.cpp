/*
 * Finds where the reactance and the susceptance of a one-port rise through zero. find_resonances
 * orders the points by frequency, turns each neighbouring pair of S11 values into impedances,
 * tests f X and then f B for a change of sign, and lets crossing interpolate the frequency and the
 * resistance or conductance there. Of the crossings met, the series result keeps the least
 * resistance and the parallel result the greatest.
 */
#include "measure/readouts/resonances.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "measure/readouts/reflection_readouts.h"

namespace measure {
namespace {

struct Sample {
    double hz;
    std::complex<double> z;
};

// Rejects NaN points as well as the infinite impedance that impedance_of returns at S11 = 1.
bool usable(const std::complex<double>& z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

// The zero of `value` (f X or f B) between samples a and b, linear in f^2;
// and the real part (R or G) interpolated the same way.
void crossing(double fa, double va, double fb, double vb, double ra, double rb, double* hz, double* real) {
    // The callers pass va below 0 and vb at or above 0, so the divisor is never 0. With f = 10 and
    // 20 and values -30 and 60, the fraction is 1/3, the square 100 + 300 / 3 = 200, and the
    // frequency 14.14.
    const double fraction = va / (va - vb);
    const double squared = fa * fa + fraction * (fb * fb - fa * fa);
    *hz = std::sqrt(squared);
    *real = ra + fraction * (rb - ra);
}

}  // namespace

Resonances find_resonances(const std::vector<double>& frequencyHz,
                           const std::vector<std::complex<double>>& s11, double referenceOhm) {
    const std::size_t n = std::min(frequencyHz.size(), s11.size());
    // Indices are sorted instead of the data, so each frequency stays paired with its S11.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return frequencyHz[a] < frequencyHz[b]; });
    Resonances found;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const std::size_t i = order[k], j = order[k + 1];
        const double fa = frequencyHz[i], fb = frequencyHz[j];
        // Repeated frequencies span no interval, and at 0 Hz the product f X is 0 whatever X is,
        // so neither can show a crossing.
        if (!(fb > fa) || !(fa > 0.0)) continue;
        const std::complex<double> za = impedance_of(s11[i], referenceOhm), zb = impedance_of(s11[j], referenceOhm);
        if (!usable(za) || !usable(zb)) continue;
        const double xa = fa * za.imag(), xb = fb * zb.imag();
        // Zero counts only at the upper end, so a sample lying exactly on it is taken once, not
        // again by the next pair.
        if (xa < 0.0 && xb >= 0.0) {
            double hz = 0.0, r = 0.0;
            crossing(fa, xa, fb, xb, za.real(), zb.real(), &hz, &r);
            if (!found.series.found || r < found.series.resistanceOhm) {
                found.series.found = true;
                found.series.frequencyHz = hz;
                found.series.resistanceOhm = r;
            }
        }
        // A zero impedance has no finite admittance. The series test above has already run, so
        // only the parallel one is skipped.
        if (za == 0.0 || zb == 0.0) continue;
        const std::complex<double> ya = 1.0 / za, yb = 1.0 / zb;
        const double ba = fa * ya.imag(), bb = fb * yb.imag();
        if (ba < 0.0 && bb >= 0.0) {
            double hz = 0.0, g = 0.0;
            crossing(fa, ba, fb, bb, ya.real(), yb.real(), &hz, &g);
            // With B = 0 the impedance is 1 / G. A conductance of 0 or less counts as infinite
            // resistance, which no later crossing can beat.
            const double r = g > 0.0 ? 1.0 / g : HUGE_VAL;
            if (!found.parallel.found || r > found.parallel.resistanceOhm) {
                found.parallel.found = true;
                found.parallel.frequencyHz = hz;
                found.parallel.resistanceOhm = r;
            }
        }
    }
    if (!found.series.found) found.series.missing = "the reactance does not cross zero going up within the span";
    if (!found.parallel.found) found.parallel.missing = "the reactance does not cross zero going down within the span";
    return found;
}

}  // namespace measure

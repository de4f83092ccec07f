// Smoothing: a moving average of a complex trace over a share of its span.
//
// Each point becomes the mean of the complex values within a window of
// `percent` % of the span (highest minus lowest frequency) centred on it.
// Near the ends the window shrinks to stay centred, so that smoothing never
// tilts the phase there (the end points keep their own values). Points
// without a value (NaN) take no part and stay without one. Averaging in
// complex form keeps the phase's slope (the delay) where averaging dB and
// degrees apart would not.
#ifndef OSTREL_MEASURE_SMOOTHING_H
#define OSTREL_MEASURE_SMOOTHING_H

#include <complex>
#include <string>
#include <vector>

namespace measure {

// Empty when `percent` is a smoothing aperture (above 0, at most 100);
// otherwise why not.
std::string smoothing_problem(double percent);

// `values[i]` at `hertz[i]` (rising) smoothed over `percent` % of the span.
std::vector<std::complex<double>> smoothed(const std::vector<double>& hertz,
                                           const std::vector<std::complex<double>>& values, double percent);

}  // namespace measure

#endif

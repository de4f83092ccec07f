/*
 * Wraps Eigen's FFT in two functions that each build their own transform object, so nothing is
 * shared between calls.
 */
#include "measure/timedomain/fft.h"

#include <unsupported/Eigen/FFT>

namespace measure {

std::vector<std::complex<double>> forward_dft(const std::vector<std::complex<double>>& in) {
    std::vector<std::complex<double>> out;
    // Empty input gives empty output without asking Eigen for a zero-length transform.
    if (in.empty()) return out;
    Eigen::FFT<double> fft;
    fft.fwd(out, in);
    return out;
}

std::vector<std::complex<double>> inverse_dft(const std::vector<std::complex<double>>& in) {
    std::vector<std::complex<double>> out;
    if (in.empty()) return out;
    Eigen::FFT<double> fft;  // scales the inverse by 1 / N
    fft.inv(out, in);
    return out;
}

}  // namespace measure

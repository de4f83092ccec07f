// The discrete Fourier transform of the time-domain views, in double
// precision, of any length (a thin wrapper over Eigen's FFT module, whose
// built-in mixed-radix back end is header-only and needs no library).
#ifndef OSTREL_MEASURE_TIMEDOMAIN_FFT_H
#define OSTREL_MEASURE_TIMEDOMAIN_FFT_H

#include <complex>
#include <vector>

namespace measure {

// out[n] = sum over k of in[k] exp(-2 pi i k n / N).
std::vector<std::complex<double>> forward_dft(const std::vector<std::complex<double>>& in);

// out[n] = (1 / N) sum over k of in[k] exp(+2 pi i k n / N): the inverse
// of forward_dft.
std::vector<std::complex<double>> inverse_dft(const std::vector<std::complex<double>>& in);

}  // namespace measure

#endif

// A complex trace interpolated onto other frequencies.
//
// Between two neighbouring points the magnitude goes linearly and the phase
// along the shorter way round, so that a trace whose phase turns quickly
// (a delay) keeps its magnitude between points, where interpolating the
// real and imaginary parts would pull it towards zero. A frequency that
// falls on a point takes that point's value exactly; a neighbour without a
// value (NaN) leaves the frequencies next to it without one too.
#ifndef OSTREL_MEASURE_TRACE_INTERPOLATION_H
#define OSTREL_MEASURE_TRACE_INTERPOLATION_H

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

namespace measure {

// `values[i]` at `fromHz[i]` (rising) at every frequency of `ontoHz`. False,
// with *why naming the first frequency outside, when one lies outside
// fromHz's span by more than 1 Hz (within it, it takes the end's value); false too for a trace of no points.
bool interpolate_trace(const std::vector<double>& fromHz, const std::vector<std::complex<double>>& values,
                       const std::vector<std::uint32_t>& ontoHz, std::vector<std::complex<double>>* onto,
                       std::string* why);

}  // namespace measure

#endif

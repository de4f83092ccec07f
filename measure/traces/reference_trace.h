// A reference trace: S21 (or S11) at the frequencies of a file or of a
// stored sweep, which a sweep is compared with once it is interpolated onto
// the sweep's plan (trace_interpolation.h).
#ifndef OSTREL_MEASURE_REFERENCE_TRACE_H
#define OSTREL_MEASURE_REFERENCE_TRACE_H

#include <complex>
#include <string>
#include <vector>

namespace measure {

struct ReferenceTrace {
    std::string name;                            // where it came from, for files and messages
    bool reflection = false;                     // S11 rather than S21
    std::vector<double> frequencyHz;             // rising
    std::vector<std::complex<double>> values;    // NaN where the source had no value
};

}  // namespace measure

#endif

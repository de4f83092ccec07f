/*
 * Names the trace operations, reads those names back and applies an operation to one pair of
 * complex values.
 */
#include "measure/traces/trace_math.h"

#include <cmath>

namespace measure {

const char* trace_math_name(TraceMath math) {
    switch (math) {
        case TraceMath::Divide: return "data/reference";
        case TraceMath::Subtract: return "data-reference";
        case TraceMath::None: break;
    }
    return "";
}

// None is not among the candidates, so an empty name gives false, and *math is left unchanged on
// failure.
bool trace_math_from_name(const std::string& name, TraceMath* math) {
    for (const TraceMath candidate : {TraceMath::Divide, TraceMath::Subtract}) {
        if (name == trace_math_name(candidate)) {
            *math = candidate;
            return true;
        }
    }
    return false;
}

std::complex<double> trace_math_at(TraceMath math, std::complex<double> data, std::complex<double> reference) {
    const std::complex<double> none(NAN, NAN);
    // Comes before the choice of operation, so even None gives NaN when the reference is unknown.
    if (!std::isfinite(std::abs(data)) || !std::isfinite(std::abs(reference))) return none;
    switch (math) {
        case TraceMath::Divide:
            // For example, 0.5 over 0.25 gives 2, about +6 dB.
            return std::abs(reference) == 0.0 ? none : data / reference;
        case TraceMath::Subtract:
            return data - reference;
        case TraceMath::None: break;
    }
    return data;
}

}  // namespace measure

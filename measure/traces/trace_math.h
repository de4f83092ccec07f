// Trace maths: a sweep against a reference at the same frequencies.
//
// data/reference is the ratio (its dB and degrees are the differences of
// the two traces' dB and degrees); data-reference the complex difference.
#ifndef OSTREL_MEASURE_TRACE_MATH_H
#define OSTREL_MEASURE_TRACE_MATH_H

#include <complex>
#include <string>

namespace measure {

enum class TraceMath { None, Divide, Subtract };

// "data/reference", "data-reference" ("" for None).
const char* trace_math_name(TraceMath math);
bool trace_math_from_name(const std::string& name, TraceMath* math);

// The maths at one frequency; NaN where either value is NaN, or for a
// ratio to a reference of zero.
std::complex<double> trace_math_at(TraceMath math, std::complex<double> data, std::complex<double> reference);

}  // namespace measure

#endif

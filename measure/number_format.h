// Numbers in the layer's text formats, written and read the same way on
// every platform and in every locale (std::to_chars / std::from_chars), so
// that the tool, the Python package and the live view write the same bytes.
#ifndef OSTREL_MEASURE_NUMBER_FORMAT_H
#define OSTREL_MEASURE_NUMBER_FORMAT_H

#include <string>

namespace measure {

// The shortest text that reads back as the same double; "nan" for NaN.
std::string exact_number(double value);

// `decimals` digits after the point, no exponent; "nan" for NaN.
std::string fixed_number(double value, int decimals);

// `digits` significant digits, with an exponent when that is shorter;
// "nan" for NaN.
std::string significant_number(double value, int digits);

// The same, appended to *out.
void append_exact(std::string* out, double value);
void append_fixed(std::string* out, double value, int decimals);
void append_significant(std::string* out, double value, int digits);
void append_integer(std::string* out, long long value);

// The whole of `text` as a double ("nan" allowed). False otherwise.
bool read_number(const std::string& text, double* value);

}  // namespace measure

#endif

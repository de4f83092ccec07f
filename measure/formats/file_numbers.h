// Numbers in the layer's text formats, written and read the same way on
// every platform and in every locale (std::to_chars / std::from_chars), so
// that the tool, the Python package and the live view write the same bytes.
#ifndef OSTREL_MEASURE_FILE_NUMBERS_H
#define OSTREL_MEASURE_FILE_NUMBERS_H

#include <string>

namespace measure {

// The shortest text that reads back as the same double; "nan" for NaN.
std::string exact_number(double value);

// Appended to *out: the same as exact_number; `decimals` digits after the
// point, no exponent ("nan" for NaN); a whole number.
void append_exact(std::string* out, double value);
void append_fixed(std::string* out, double value, int decimals);
void append_integer(std::string* out, long long value);

// Appended to *out: `digits` significant digits (1 to 17), trailing zeros
// dropped, an exponent only where the fixed form would be long (as %g
// does): 176.4842, -42.2239, 1.5e-05; "nan" for NaN, and no sign on a zero.
void append_significant(std::string* out, double value, int digits);

// The whole of `text` as a double ("nan" allowed). False otherwise.
bool read_number(const std::string& text, double* value);

}  // namespace measure

#endif

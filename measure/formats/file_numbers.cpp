/*
 * Writes and reads numbers with std::to_chars and std::from_chars, which ignore the locale, so the
 * decimal point is a point everywhere. The append functions add to the end of the caller's string,
 * and those for doubles share append_written, which words NaN. read_number takes back "nan" and
 * finite numbers, but not the "inf" written for an infinity.
 */
#include "measure/formats/file_numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace measure {
namespace {

// Room for any double in fixed notation (up to 309 digits before the point)
// and the decimals asked for.
constexpr std::size_t kLongest = 512;

void append_shortest(std::string* out, double value) {
    char text[32];
    // to_chars adds no closing NUL, so the length comes from the pointer it returns.
    out->append(text, static_cast<std::size_t>(std::to_chars(text, text + sizeof text, value).ptr - text));
}

template <typename... Format>
void append_written(std::string* out, double value, Format... format) {
    if (std::isnan(value)) {
        out->append("nan");
        return;
    }
    char text[kLongest];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value, format...);
    // The text did not fit, as when hundreds of decimals are asked for; the shortest exact form is
    // written rather than a cut-off number.
    if (result.ec != std::errc()) {
        append_shortest(out, value);
        return;
    }
    out->append(text, static_cast<std::size_t>(result.ptr - text));
}

}  // namespace

void append_exact(std::string* out, double value) { append_written(out, value); }

void append_fixed(std::string* out, double value, int decimals) {
    // The string may already hold the rest of a row, so the sign test must begin where this number
    // does.
    const std::size_t start = out->size();
    append_written(out, value, std::chars_format::fixed, decimals);
    // A value that rounds to zero is written without a sign.
    if ((*out)[start] == '-' && out->find_first_not_of("-0.", start) == std::string::npos) {
        // -0.0004 to 3 decimals comes out as "-0.000" and becomes "0.000"; "-0.010" has a nonzero
        // digit and keeps its sign.
        out->erase(start, 1);
    }
}

void append_significant(std::string* out, double value, int digits) {
    if (value == 0.0) value = 0.0;  // -0 is written as 0
    // Held to 1 to 17 digits; 17 are enough to tell any two doubles apart.
    append_written(out, value, std::chars_format::general, digits < 1 ? 1 : digits > 17 ? 17 : digits);
}

void append_integer(std::string* out, long long value) {
    char text[24];
    out->append(text, static_cast<std::size_t>(std::to_chars(text, text + sizeof text, value).ptr - text));
}

std::string exact_number(double value) {
    std::string text;
    append_exact(&text, value);
    return text;
}

bool read_number(const std::string& text, double* value) {
    if (text == "nan") {
        *value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    const char* end = text.data() + text.size();
    double parsed = 0.0;
    const std::from_chars_result result = std::from_chars(text.data(), end, parsed);
    // The whole text must be one finite number: "1.5x", "+1", "inf" and empty text are refused,
    // and *value is left as it was.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(parsed)) return false;
    *value = parsed;
    return true;
}

}  // namespace measure

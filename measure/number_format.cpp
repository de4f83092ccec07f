#include "measure/number_format.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace measure {
namespace {

std::string written(double value) {
    if (std::isnan(value)) return "nan";
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

template <typename... Format>
std::string written(double value, Format... format) {
    if (std::isnan(value)) return "nan";
    // Room for any double in fixed notation (up to 309 digits before the
    // point) and the decimals asked for.
    char text[512];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value, format...);
    if (result.ec != std::errc()) return written(value);
    return std::string(text, result.ptr);
}

}  // namespace

std::string exact_number(double value) { return written(value); }

std::string fixed_number(double value, int decimals) {
    std::string text = written(value, std::chars_format::fixed, decimals);
    // A value that rounds to zero is written without a sign.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

std::string significant_number(double value, int digits) {
    return written(value, std::chars_format::general, digits);
}

bool read_number(const std::string& text, double* value) {
    if (text == "nan") {
        *value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    const char* end = text.data() + text.size();
    double parsed = 0.0;
    const std::from_chars_result result = std::from_chars(text.data(), end, parsed);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(parsed)) return false;
    *value = parsed;
    return true;
}

}  // namespace measure

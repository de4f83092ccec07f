/*
 * Builds JSON as plain strings that callers can nest, so a finished piece is pasted into the next
 * without being escaped again.
 */
#include "json_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace live {

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // The cast matters where char is signed: UTF-8 bytes above 0x7f would be negative
                // and escaped here, but instead pass through unchanged.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string json_array(const std::vector<std::string>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) out += ',';
        out += values[i];
    }
    return out + "]";
}

std::string json_number(double value) {
    if (!std::isfinite(value)) return "null";
    char text[32];
    // Tries more digits until the text reads back equal: 0.1 stops at 6 digits, 1234567 at 7, and
    // 17 are enough for every double.
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

}  // namespace live

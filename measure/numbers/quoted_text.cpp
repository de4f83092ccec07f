/*
 * Renders arbitrary bytes as a quoted, escaped line. One pass over the text takes an ASCII byte, a
 * whole UTF-8 sequence or a single undecodable byte at each step, and counts it as one shown
 * character however long its escape is. The pass ends at the end of the text or at the character
 * limit, and only in the latter case can a note with the byte count follow.
 */
#include "measure/numbers/quoted_text.h"

#include <cstdio>

namespace measure {
namespace {

// The length of the UTF-8 sequence `text` begins with at `at`, 0 when the
// bytes there are not one (a stray continuation, a cut or overlong form).
std::size_t utf8_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned minimum = 0, value = 0;
    // C0 and C1 could only start overlong forms, and leads above F4 would pass U+10FFFF, so they
    // are refused along with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, value = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
        value = (value << 6) | (byte(at + i) & 0x3Fu);
    }
    // Catches what the lead byte alone cannot: E0 80 80 decodes to 0, below the minimum 0x800 for
    // three bytes.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

std::string hex_byte(unsigned char c) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", c);
    return text;
}

}  // namespace

std::string quoted_value(std::string_view text) {
    std::string out = "'";
    std::size_t shown = 0, at = 0;
    while (at < text.size() && shown < kQuotedCharacters) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        ++shown;
        if (c >= 0x80) {
            const std::size_t length = utf8_length(text, at);
            // Only the bad byte is consumed, so decoding resumes right after it: C3 41 shows as
            // \xC3 followed by A.
            if (length == 0) {
                out += hex_byte(c);
                ++at;
            } else if (text.substr(at, length) == "\xEF\xBB\xBF") {
                out += "\\uFEFF";
                at += length;
            } else {
                out.append(text.substr(at, length));
                at += length;
            }
            continue;
        }
        ++at;
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            case '\\': out += "\\\\"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += hex_byte(c);
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += "'";
    // Compares the byte offset, not the character count, so a text of exactly kQuotedCharacters
    // characters gets no note.
    if (at < text.size()) out += "... (cut; " + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace measure

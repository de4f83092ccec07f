/*
 * Converts between frequency text and whole hertz held in 32 bits. Parsing gathers the digits into
 * one integer, counts those after the point and then shifts by powers of ten to suit the unit, so
 * no floating-point rounding enters. The result is written only on success; otherwise the reason
 * is.
 */
#include "measure/frequency_text.h"

#include <cctype>

namespace measure {
namespace {

constexpr std::uint64_t kMaximum = 0xFFFFFFFFull;
constexpr std::uint64_t kMostDigits = 100000000000000000ull;  // 10^17: room for 10^9

int unit_exponent(const std::string& unit) {
    if (unit.empty() || unit == "Hz") return 0;
    if (unit == "k" || unit == "K" || unit == "kHz") return 3;
    if (unit == "M" || unit == "MHz") return 6;
    if (unit == "G" || unit == "GHz") return 9;
    return -1;
}

}  // namespace

bool parse_frequency(const std::string& text, std::uint32_t* hertz, std::string* why) {
    std::size_t i = 0;
    std::uint64_t digits = 0;
    int fractionDigits = 0;
    int digitCount = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // A second point ends the number and falls into the unit, which is then refused.
        if (c == '.' && !point) {
            point = true;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // Tested before multiplying: from at most 10^17 the digits reach at most 10^18 + 9,
            // and one further factor of ten in the scaling below still fits 64 bits.
            if (digits > kMostDigits) {
                *why = "has too many digits";
                return false;
            }
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            ++digitCount;
            if (point) ++fractionDigits;
        } else {
            break;
        }
    }
    std::string unit = text.substr(i);
    if (!unit.empty() && unit[0] == ' ') unit.erase(0, 1);
    const int exponent = unit_exponent(unit);
    if (digitCount == 0 || exponent < 0) {
        *why = "is not a frequency (examples: 10000, 10k, 1.5M, 2G)";
        return false;
    }
    // digits * 10^(exponent - fractionDigits), which must be whole.
    for (int e = fractionDigits; e > exponent; --e) {
        // "1.5" without a unit stops here, while "1.50k" drops its zero in the loop below only if
        // the unit does not absorb it.
        if (digits % 10 != 0) {
            *why = "is not a whole number of hertz";
            return false;
        }
        digits /= 10;
    }
    // "1.5M" has digits 15, one of them a fraction, so five steps give 1500000. Leaving once past
    // the maximum prevents overflow.
    for (int e = fractionDigits; e < exponent; ++e) {
        digits *= 10;
        if (digits > kMaximum) break;
    }
    if (digits > kMaximum) {
        *why = "is too large (at most 4294967295 Hz)";
        return false;
    }
    *hertz = static_cast<std::uint32_t>(digits);
    return true;
}

std::string format_frequency(std::uint32_t hertz) {
    static const char* const kUnits[] = {"Hz", "kHz", "MHz", "GHz"};
    int unit = 0;
    std::uint64_t scale = 1;
    while (unit < 3 && hertz >= scale * 1000) {
        scale *= 1000;
        ++unit;
    }
    std::string text = std::to_string(hertz / scale);
    // Adding the scale keeps leading zeros: 1050000 Hz leaves 50000, which becomes 1050000, then
    // "050000" and finally "05", for 1.05 MHz.
    std::string fraction = std::to_string(hertz % scale + scale).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    return text + " " + kUnits[unit];
}

}  // namespace measure

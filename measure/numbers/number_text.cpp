/*
 * Turns typed numbers into a double or an exact 64-bit whole number, and prints a double for
 * messages. Both parsers start with the same reader, which splits the text into sign, integer
 * significand and power of ten without floating point. Each then applies the power its own way:
 * one floating-point operation, or exact integer steps. A failure returns false with a phrase in
 * *why and leaves *value as it was.
 */
#include "measure/numbers/number_text.h"

#include <cmath>
#include <cstdio>

namespace measure {

const char* const kNumberForms = "forms: 200, -3.5, 1.5k, 10M, 100p, 1e7";

namespace {

constexpr std::uint64_t kLargest = ~std::uint64_t{0};
constexpr int kLargestExponent = 400;  // beyond any double, short of int overflow

// The number as sign, significand and power of ten: ±significand * 10^exponent.
struct Decimal {
    bool negative = false;
    std::uint64_t significand = 0;
    int exponent = 0;
    bool inexact = false;  // nonzero digits beyond the significand's room were dropped
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int suffix_exponent(char c) {
    switch (c) {
        case 'p': return -12;
        case 'n': return -9;
        case 'u': return -6;
        case 'm': return -3;
        case 'k':
        case 'K': return 3;
        case 'M': return 6;
        case 'G': return 9;
        case 'T': return 12;
        default: return 0;
    }
}

// Adds to *number rather than resetting it, so the caller must pass a fresh Decimal. "1.5k" gives
// significand 15 and exponent -1, and the suffix raises that to 2: 15 * 10^2 = 1500.
bool read_decimal(const std::string& text, Decimal* number) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number->negative = text[i++] == '-';
    int digits = 0;
    bool point = false;
    bool full = false;  // a digit was dropped, so every later one is too
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!is_digit(c)) break;
        ++digits;
        const int digit = c - '0';
        // Tested before multiplying, since the product could wrap. Once full, a dropped digit
        // before the point still raises the exponent to keep the magnitude; one after the point
        // changes nothing but inexact.
        full = full || number->significand > kLargest / 10 ||
               (number->significand == kLargest / 10 &&
                static_cast<std::uint64_t>(digit) > kLargest % 10);
        if (!full) {
            number->significand = number->significand * 10 + static_cast<std::uint64_t>(digit);
            if (point) --number->exponent;
        } else {
            if (!point) ++number->exponent;
            if (digit != 0) number->inexact = true;
        }
    }
    // Refuses "-", "." and "k", while "5." and ".5" pass.
    if (digits == 0) return false;
    if (i == text.size()) return true;
    if (text[i] == 'e' || text[i] == 'E') {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        if (i == text.size()) return false;
        int exponent = 0;
        for (; i < text.size(); ++i) {
            if (!is_digit(text[i])) return false;
            // Growth stops at 400 or above, so the value never exceeds 3999 and a long run of
            // digits cannot overflow the int.
            if (exponent < kLargestExponent) exponent = exponent * 10 + (text[i] - '0');
        }
        number->exponent += negative ? -exponent : exponent;
        return true;
    }
    const int suffix = suffix_exponent(text[i]);
    if (suffix == 0 || i + 1 != text.size()) return false;
    number->exponent += suffix;
    return true;
}

std::string not_a_number() { return std::string("is not a number (") + kNumberForms + ")"; }

}  // namespace

bool parse_real(const std::string& text, double* value, std::string* why) {
    Decimal number;
    if (!read_decimal(text, &number)) {
        *why = not_a_number();
        return false;
    }
    // One multiplication or division of exact values: correctly rounded
    // wherever the power of ten is itself exact (up to 10^22).
    const double significand = static_cast<double>(number.significand);
    double result = number.exponent >= 0 ? significand * std::pow(10.0, number.exponent)
                                         : significand / std::pow(10.0, -number.exponent);
    // For "0e999" the line above computes 0 * infinity, a NaN that would be refused as too large.
    if (number.significand == 0) result = 0.0;
    if (!std::isfinite(result)) {
        *why = "is too large";
        return false;
    }
    *value = number.negative ? -result : result;
    return true;
}

bool parse_whole(const std::string& text, std::uint64_t maximum, std::uint64_t* value,
                 std::string* why) {
    Decimal number;
    if (!read_decimal(text, &number)) {
        *why = not_a_number();
        return false;
    }
    std::uint64_t result = number.significand;
    // Removes one trailing zero per negative power: 1.50k arrives as 150 * 10^1 and skips this,
    // 1500e-2 becomes 15, and 1.5 stops at the 5.
    for (; number.exponent < 0 && result != 0; ++number.exponent) {
        if (result % 10 != 0) {
            *why = "is not a whole number";
            return false;
        }
        result /= 10;
    }
    // Without this, 18446744073709551616 would lose its last 6 and pass as 18446744073709551610.
    bool tooLarge = number.inexact && result != 0;
    for (; number.exponent > 0 && result != 0 && !tooLarge; --number.exponent) {
        if (result > maximum / 10) tooLarge = true;
        result *= 10;
    }
    if (tooLarge || result > maximum) {
        *why = "is too large (at most " + std::to_string(maximum) + ")";
        return false;
    }
    // A negative zero is accepted as 0.
    if (number.negative && result != 0) {
        *why = "is negative";
        return false;
    }
    *value = result;
    return true;
}

std::string number_for_message(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

}  // namespace measure

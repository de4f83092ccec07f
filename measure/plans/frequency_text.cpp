/*
 * Turns typed frequencies into whole hertz and back into short text. parse_frequency strips the
 * spacing and the unit, then leaves the number and its suffix to parse_whole and rewords its
 * complaints; format_frequency divides by the largest fitting unit in whole numbers, so no digit
 * is rounded away.
 */
#include "measure/plans/frequency_text.h"

#include <cctype>

#include "measure/numbers/number_text.h"

namespace measure {

bool parse_frequency(const std::string& text, std::uint32_t* hertz, std::string* why) {
    // One space may come between the number and its suffix or unit
    // (1.5 M, 7.5 kHz), and the unit is Hz.
    std::string number = text;
    const std::size_t space = number.find(' ');
    // Only a space followed by a letter is removed, so "10 000" keeps its space and parse_whole
    // judges it.
    if (space != std::string::npos && space + 1 < number.size() &&
        std::isalpha(static_cast<unsigned char>(number[space + 1]))) {
        number.erase(space, 1);
    }
    // The length test leaves a bare "Hz" in place instead of reducing it to an empty number.
    if (number.size() > 2 && number.compare(number.size() - 2, 2, "Hz") == 0) {
        number.resize(number.size() - 2);
    }
    std::uint64_t value = 0;
    if (!parse_whole(number, 0xFFFFFFFFu, &value, why)) {
        if (why->rfind("is not a number", 0) == 0) {
            *why = "is not a frequency (examples: 10000, 10k, 1.5M, 2G, 1e7)";
        } else if (*why == "is not a whole number") {
            *why = "is not a whole number of hertz";
        } else if (why->rfind("is too large", 0) == 0) {
            *why = "is too large (at most 4294967295 Hz)";
        } else {
            *why = "is not a frequency: it " + *why;
        }
        return false;
    }
    *hertz = static_cast<std::uint32_t>(value);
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
    // Adding scale keeps the remainder's leading zeros: 1050000 Hz gives 50000 + 1000000, "050000"
    // after the first digit goes, and so 1.05 MHz.
    std::string fraction = std::to_string(hertz % scale + scale).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    return text + " " + kUnits[unit];
}

}  // namespace measure

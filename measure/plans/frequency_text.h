// Frequencies as people type them: numbers as everywhere in the project
// (10000, 10k, 1.5M, 2G, 1e7; measure/number_text.h), with an optional "Hz"
// (10kHz, 1.5 MHz). Whole hertz only, up to 4,294,967,295.
#ifndef OSTREL_MEASURE_FREQUENCY_TEXT_H
#define OSTREL_MEASURE_FREQUENCY_TEXT_H

#include <cstdint>
#include <string>

namespace measure {

// False, with *why set, when `text` is not a frequency.
bool parse_frequency(const std::string& text, std::uint32_t* hertz, std::string* why);

// "12.5 MHz", "900 kHz", "1.234567 MHz": hertz in the largest unit that
// leaves at least 1, without trailing zeros.
std::string format_frequency(std::uint32_t hertz);

}  // namespace measure

#endif

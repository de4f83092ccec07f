// The frequency a synthesiser makes of a tuning word, exactly: word x
// reference clock / 2^32 hertz, a real number (the library's OstrelTWToFreq
// gives the whole hertz below it).
#ifndef OSTREL_MEASURE_SYNTHESISED_FREQUENCY_H
#define OSTREL_MEASURE_SYNTHESISED_FREQUENCY_H

#include <cstdint>
#include <vector>

namespace measure {

// In hertz, to within a millionth of a hertz (a double holds it).
double synthesised_hz(std::uint32_t referenceClockHz, std::uint32_t tuningWord);

// The largest |synthesised - planned| over a plan's points, in hertz (0 for
// no points). The arrays share their index.
double largest_frequency_offset_hz(const std::vector<std::uint32_t>& plannedHz,
                                   const std::vector<double>& synthesisedHz);

}  // namespace measure

#endif

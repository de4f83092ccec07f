#include "measure/plans/synthesised_frequency.h"

#include <cmath>

namespace measure {

double synthesised_hz(std::uint32_t referenceClockHz, std::uint32_t tuningWord) {
    const std::uint64_t product = static_cast<std::uint64_t>(tuningWord) * referenceClockHz;
    // The whole hertz and the fraction separately, so that neither loses a
    // bit before the one rounding to a double.
    const double whole = static_cast<double>(product >> 32);
    const double fraction = static_cast<double>(product & 0xFFFFFFFFu) / 4294967296.0;
    return whole + fraction;
}

double largest_frequency_offset_hz(const std::vector<std::uint32_t>& plannedHz,
                                   const std::vector<double>& synthesisedHz) {
    double largest = 0.0;
    const std::size_t n = plannedHz.size() < synthesisedHz.size() ? plannedHz.size() : synthesisedHz.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double offset = std::fabs(synthesisedHz[i] - static_cast<double>(plannedHz[i]));
        if (offset > largest) largest = offset;
    }
    return largest;
}

}  // namespace measure

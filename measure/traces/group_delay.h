// Group delay from the phase of S21: -d(phase)/d(angular frequency).
//
// The phase is unwrapped between neighbours (a step between two points is
// taken as the change within (-180, 180] degrees, so the steps must be
// small enough that the phase moves less than half a turn), then
// differentiated by central differences, and one-sided at the ends and
// beside a point without a phase. A point with no phase, or with neither
// neighbour usable, has NaN.
#ifndef OSTREL_MEASURE_GROUP_DELAY_H
#define OSTREL_MEASURE_GROUP_DELAY_H

#include <cstdint>
#include <vector>

namespace measure {

// Nanoseconds at every point; `degrees` NaN where unknown.
std::vector<double> group_delay_ns(const std::vector<std::uint32_t>& frequencyHz,
                                   const std::vector<double>& degrees);

// The same at one point, from it and its two neighbours alone.
double group_delay_at(const std::vector<std::uint32_t>& frequencyHz,
                      const std::vector<double>& degrees, std::size_t index);

}  // namespace measure

#endif

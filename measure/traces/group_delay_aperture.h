// Group delay over an aperture of points, between neighbours in frequency.
//
// The points of a plan are taken in the order of their frequencies (a list
// plan may give them in any order; equal frequencies keep their order in
// the plan). The delay at a point is -d(phase)/d(angular frequency) over
// the `aperture` points centred on it in that order: the phase unwrapped
// step by step (each step taken within (-180, 180] degrees) from the lowest
// to the highest of them, divided by their span. An aperture of 3 is the
// central difference between a point's two neighbours. Near the ends of the
// plan, and beside a point whose phase is unknown (not measured, or without
// a value), the aperture shrinks to the known points next to the point on
// each side; a point with no phase, or with no known neighbour, has NaN.
//
// A step of the phase is unambiguous only while the phase moves less than
// half a turn between neighbours: the delay range of a step of f hertz is
// +/-1 / (2 f). A step of more than 90 degrees means a delay within a
// factor of two of that range, or one beyond it that has been folded back.
#ifndef OSTREL_MEASURE_GROUP_DELAY_APERTURE_H
#define OSTREL_MEASURE_GROUP_DELAY_APERTURE_H

#include <cstdint>
#include <string>
#include <vector>

namespace measure {

constexpr std::uint32_t kMaxGroupDelayAperture = 1001;

// Empty when `aperture` can be used: odd (so that it centres on a point),
// 3 to kMaxGroupDelayAperture; otherwise why not.
std::string group_delay_aperture_problem(std::uint32_t aperture);

// A plan's points in frequency order.
struct FrequencyOrder {
    std::vector<std::size_t> byFrequency;  // plan indices, lowest frequency first
    std::vector<std::size_t> rank;         // each plan index's place in byFrequency
};

FrequencyOrder frequency_order(const std::vector<double>& hertz);

// The delay in nanoseconds at plan point `index`. `hertz` holds every
// point of the plan; `degrees` those measured so far (the points at and
// beyond degrees.size() are unknown), NaN where unknown.
double aperture_delay_ns(const std::vector<double>& hertz, const std::vector<double>& degrees,
                         const FrequencyOrder& order, std::uint32_t aperture, std::size_t index);

// Sets (*delayNs)[i] anew, by aperture_delay_ns, at every point i below
// delayNs->size() whose aperture holds plan point `index`: the delays a
// point just measured changes.
void update_delays_around(const std::vector<double>& hertz, const std::vector<double>& degrees,
                          const FrequencyOrder& order, std::uint32_t aperture, std::size_t index,
                          std::vector<double>* delayNs);

// For each plan index i, the highest plan index that the delays of points
// 0 to i depend on: the delays of points 0 to i are final once that point
// is measured.
std::vector<std::size_t> delay_needs_through(const FrequencyOrder& order, std::uint32_t aperture);

// Steps between neighbours in frequency whose phase moves more than 90
// degrees (both phases known): the plan indices below and above, and the
// step within (-180, 180].
struct PhaseStep {
    std::size_t lower = 0;
    std::size_t upper = 0;
    double degrees = 0.0;
};

std::vector<PhaseStep> large_phase_steps(const std::vector<double>& degrees, const FrequencyOrder& order);

// The largest step between neighbours in frequency, in hertz (0 for fewer
// than two points), and the delay range it leaves unambiguous,
// 1 / (2 x step), in nanoseconds (0 without a step).
double largest_step_hz(const std::vector<double>& hertz, const FrequencyOrder& order);
double unambiguous_delay_ns(double stepHz);

}  // namespace measure

#endif

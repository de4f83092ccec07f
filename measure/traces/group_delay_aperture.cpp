/*
 * Computes group delay over an aperture of several points, taking neighbours by frequency and not
 * by their position in the plan. frequency_order supplies the mapping between the two, and the
 * other functions walk along it, so it must be built from the same frequencies they are given. One
 * point, or the points around a changed one, can be computed without redoing the whole trace. The
 * remaining functions tell how far a sweep must have got for its delays to be final and where the
 * phase steps are too large to trust.
 */
#include "measure/traces/group_delay_aperture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "measure/traces/detector_model.h"

namespace measure {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Half of the 180 degrees at which a wrapped step becomes ambiguous.
constexpr double kFoldingRiskDegrees = 90.0;

bool known(const std::vector<double>& degrees, std::size_t index) {
    // An index beyond the end counts as unknown, so a phase vector shorter than the plan is
    // accepted.
    return index < degrees.size() && !std::isnan(degrees[index]);
}

}  // namespace

std::string group_delay_aperture_problem(std::uint32_t aperture) {
    // An odd count leaves the same number of points on either side of the centre: 5 gives two
    // below and two above.
    if (aperture < 3 || aperture > kMaxGroupDelayAperture || aperture % 2 == 0) {
        return "the group delay aperture must be an odd number of points from 3 to " +
               std::to_string(kMaxGroupDelayAperture) + " (3 is the central difference), not " +
               std::to_string(aperture);
    }
    return "";
}

FrequencyOrder frequency_order(const std::vector<double>& hertz) {
    // byFrequency goes from place to plan index and rank goes back. Frequencies 30, 10, 20 give
    // byFrequency 1, 2, 0 and rank 2, 0, 1.
    FrequencyOrder order;
    order.byFrequency.resize(hertz.size());
    for (std::size_t i = 0; i < hertz.size(); ++i) order.byFrequency[i] = i;
    // The stable sort keeps points of equal frequency in plan order, so the result is repeatable.
    std::stable_sort(order.byFrequency.begin(), order.byFrequency.end(),
                     [&](std::size_t a, std::size_t b) { return hertz[a] < hertz[b]; });
    order.rank.resize(hertz.size());
    for (std::size_t place = 0; place < hertz.size(); ++place) order.rank[order.byFrequency[place]] = place;
    return order;
}

namespace {

// Up to this aperture each delay is summed on its own; above it the sums
// are shared (delays_at_places).
constexpr std::uint32_t kLargestWalkedAperture = 15;

// The delay at `place` in frequency order, its aperture's steps summed
// from its lowest known point to its highest.
double walked_delay(const std::vector<double>& hertz, const std::vector<double>& degrees,
                    const FrequencyOrder& order, std::uint32_t aperture, std::size_t place) {
    const std::vector<std::size_t>& by = order.byFrequency;
    if (!known(degrees, by[place])) return kNaN;
    const std::size_t half = aperture / 2;
    // Each end moves outward until it has gone half an aperture, meets an unknown phase or runs
    // out of points. The aperture may therefore end up shorter or lopsided.
    std::size_t low = place, high = place;
    while (low > 0 && place - low < half && known(degrees, by[low - 1])) --low;
    while (high + 1 < by.size() && high - place < half && known(degrees, by[high + 1])) ++high;
    // With no known neighbour on either side there is no step to measure.
    if (low == high) return kNaN;
    double turned = 0.0;
    // Wrapping each step before summing lets the total pass 180 degrees. Wrapping only the
    // difference between the ends would lose whole turns.
    for (std::size_t k = low; k < high; ++k) turned += wrap_degrees(degrees[by[k + 1]] - degrees[by[k]]);
    const double span = hertz[by[high]] - hertz[by[low]];
    // The span is 0 when all the points in the aperture share one frequency, and the delay is then
    // NaN.
    return span > 0.0 ? -turned / span / 360.0 * 1e9 : kNaN;
}

// The same with the phase steps of the region summed once.
template <typename Put>
void shared_delays_at_places(const std::vector<double>& hertz, const std::vector<double>& degrees,
                             const FrequencyOrder& order, std::uint32_t aperture, std::size_t first,
                             std::size_t last, Put put) {
    const std::vector<std::size_t>& by = order.byFrequency;
    const std::size_t half = aperture / 2;
    // The region reaches half an aperture beyond the requested places, so none of their apertures
    // is cut short by it. The comparison keeps the unsigned subtraction from wrapping below 0.
    const std::size_t low = first >= half ? first - half : 0;
    // Needs at least one point, or size() - 1 would wrap; the callers return early for an index
    // outside the order. `last` may lie past the end.
    const std::size_t high = std::min(by.size() - 1, last + half);
    const std::size_t size = high - low + 1;
    // turned[k]: the unwrapped phase from place `low` to place low + k
    // (steps beside an unknown phase count 0: no aperture spans them).
    // lowest[k] / highest[k]: the ends of the run of known phases around it.
    std::vector<double> turned(size, 0.0);
    // For phases known, known, unknown, known, known, lowest becomes 0, 0, 2, 3, 3 and highest
    // becomes 1, 1, 2, 4, 4.
    std::vector<std::size_t> lowest(size), highest(size);
    for (std::size_t k = 0; k < size; ++k) {
        const bool here = known(degrees, by[low + k]);
        if (k > 0) {
            const bool before = known(degrees, by[low + k - 1]);
            const double step =
                here && before ? wrap_degrees(degrees[by[low + k]] - degrees[by[low + k - 1]]) : 0.0;
            // Phases of 170, -170 and -150 degrees give sums of 0, 20 and 40.
            turned[k] = turned[k - 1] + step;
            lowest[k] = here && before ? lowest[k - 1] : k;
        } else {
            lowest[k] = k;
        }
    }
    // Runs backwards because each entry takes its end from the one above it. Testing before the
    // decrement lets the unsigned counter stop after 0.
    for (std::size_t k = size; k-- > 0;) {
        const bool joined = k + 1 < size && known(degrees, by[low + k]) && known(degrees, by[low + k + 1]);
        highest[k] = joined ? highest[k + 1] : k;
    }
    for (std::size_t place = first; place <= last && place < by.size(); ++place) {
        const std::size_t index = by[place];
        const std::size_t k = place - low;
        if (!known(degrees, index)) {
            put(index, kNaN);
            continue;
        }
        // The nearer of the run's end and the aperture's end wins on each side, which gives the
        // same bounds as walked_delay.
        const std::size_t from = std::max(lowest[k], k >= half ? k - half : 0);
        const std::size_t to = std::min(highest[k], k + half);
        const double span = from == to ? 0.0 : hertz[by[low + to]] - hertz[by[low + from]];
        put(index, span > 0.0 ? -(turned[to] - turned[from]) / span / 360.0 * 1e9 : kNaN);
    }
}

// The delays at the places `first` to `last` in frequency order, each
// handed to put(plan index, ns). Small apertures are walked point by
// point; for larger ones the phase steps of the region the apertures cover
// are summed once, so that each delay takes the difference of two sums and
// the cost grows with the aperture, not with its square.
template <typename Put>
void delays_at_places(const std::vector<double>& hertz, const std::vector<double>& degrees,
                      const FrequencyOrder& order, std::uint32_t aperture, std::size_t first,
                      std::size_t last, Put put) {
    if (aperture <= kLargestWalkedAperture) {
        for (std::size_t place = first; place <= last && place < order.byFrequency.size(); ++place) {
            put(order.byFrequency[place], walked_delay(hertz, degrees, order, aperture, place));
        }
        return;
    }
    shared_delays_at_places(hertz, degrees, order, aperture, first, last, put);
}

}  // namespace

double aperture_delay_ns(const std::vector<double>& hertz, const std::vector<double>& degrees,
                         const FrequencyOrder& order, std::uint32_t aperture, std::size_t index) {
    if (index >= order.rank.size()) return kNaN;
    double delay = kNaN;
    const std::size_t place = order.rank[index];
    // Asking for a single place calls the lambda once, so its plan index can be ignored.
    delays_at_places(hertz, degrees, order, aperture, place, place, [&](std::size_t, double ns) { delay = ns; });
    return delay;
}

void update_delays_around(const std::vector<double>& hertz, const std::vector<double>& degrees,
                          const FrequencyOrder& order, std::uint32_t aperture, std::size_t index,
                          std::vector<double>* delayNs) {
    if (index >= order.rank.size()) return;
    // An aperture reaches at most this far, so a new phase at `index` can alter only the delays
    // within this many places of it. With aperture 5 and place 10 those are places 8 to 12; other
    // entries of delayNs keep their values.
    const std::size_t half = aperture / 2;
    const std::size_t place = order.rank[index];
    delays_at_places(hertz, degrees, order, aperture, place >= half ? place - half : 0, place + half,
                     [&](std::size_t at, double ns) {
                         if (at < delayNs->size()) (*delayNs)[at] = ns;
                     });
}

// Gives, for each plan index, the highest plan index that the delays up to and including it depend
// on. Once the sweep has passed that point, those delays no longer change.
std::vector<std::size_t> delay_needs_through(const FrequencyOrder& order, std::uint32_t aperture) {
    const std::size_t n = order.rank.size();
    const std::size_t half = aperture / 2;
    std::vector<std::size_t> through(n);
    std::size_t highest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t place = order.rank[i];
        const std::size_t low = place >= half ? place - half : 0;
        const std::size_t high = std::min(n - 1, place + half);
        // `highest` is carried from one point to the next, so the result never falls. In a rising
        // plan of 10 points with aperture 5, entry i is i + 2, capped at 9.
        for (std::size_t k = low; k <= high; ++k) highest = std::max(highest, order.byFrequency[k]);
        through[i] = highest;
    }
    return through;
}

std::vector<PhaseStep> large_phase_steps(const std::vector<double>& degrees, const FrequencyOrder& order) {
    std::vector<PhaseStep> steps;
    const std::vector<std::size_t>& by = order.byFrequency;
    for (std::size_t k = 0; k + 1 < by.size(); ++k) {
        if (!known(degrees, by[k]) || !known(degrees, by[k + 1])) continue;
        const double step = wrap_degrees(degrees[by[k + 1]] - degrees[by[k]]);
        // Steps in either direction count, but exactly 90 degrees does not. From 10 to 120 degrees
        // is a step of 110 and is listed; from -170 to 170 is only -20 and is not.
        if (std::fabs(step) > kFoldingRiskDegrees) steps.push_back({by[k], by[k + 1], step});
    }
    return steps;
}

double largest_step_hz(const std::vector<double>& hertz, const FrequencyOrder& order) {
    double largest = 0.0;
    const std::vector<std::size_t>& by = order.byFrequency;
    // Places are in rising frequency, so the differences are not negative. Fewer than two points
    // leave the result at 0.
    for (std::size_t k = 0; k + 1 < by.size(); ++k) largest = std::max(largest, hertz[by[k + 1]] - hertz[by[k]]);
    return largest;
}

// A delay turns the phase by 360 degrees times delay times step, which reaches half a turn at 1 /
// (2 step): steps of 1 MHz allow 500 ns. A step of 0 returns 0, not infinity.
double unambiguous_delay_ns(double stepHz) { return stepHz > 0.0 ? 1e9 / (2.0 * stepHz) : 0.0; }

}  // namespace measure

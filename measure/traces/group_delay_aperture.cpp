#include "measure/traces/group_delay_aperture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "measure/traces/detector_model.h"

namespace measure {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kFoldingRiskDegrees = 90.0;

bool known(const std::vector<double>& degrees, std::size_t index) {
    return index < degrees.size() && !std::isnan(degrees[index]);
}

}  // namespace

std::string group_delay_aperture_problem(std::uint32_t aperture) {
    if (aperture < 3 || aperture > kMaxGroupDelayAperture || aperture % 2 == 0) {
        return "the group delay aperture must be an odd number of points from 3 to " +
               std::to_string(kMaxGroupDelayAperture) + " (3 is the central difference), not " +
               std::to_string(aperture);
    }
    return "";
}

FrequencyOrder frequency_order(const std::vector<double>& hertz) {
    FrequencyOrder order;
    order.byFrequency.resize(hertz.size());
    for (std::size_t i = 0; i < hertz.size(); ++i) order.byFrequency[i] = i;
    std::stable_sort(order.byFrequency.begin(), order.byFrequency.end(),
                     [&](std::size_t a, std::size_t b) { return hertz[a] < hertz[b]; });
    order.rank.resize(hertz.size());
    for (std::size_t place = 0; place < hertz.size(); ++place) order.rank[order.byFrequency[place]] = place;
    return order;
}

double aperture_delay_ns(const std::vector<double>& hertz, const std::vector<double>& degrees,
                         const FrequencyOrder& order, std::uint32_t aperture, std::size_t index) {
    if (index >= order.rank.size() || !known(degrees, index)) return kNaN;
    const std::size_t half = aperture / 2;
    const std::size_t place = order.rank[index];
    const std::vector<std::size_t>& by = order.byFrequency;
    std::size_t low = place, high = place;
    while (low > 0 && place - low < half && known(degrees, by[low - 1])) --low;
    while (high + 1 < by.size() && high - place < half && known(degrees, by[high + 1])) ++high;
    if (low == high) return kNaN;
    double turned = 0.0;
    for (std::size_t k = low; k < high; ++k) turned += wrap_degrees(degrees[by[k + 1]] - degrees[by[k]]);
    const double span = hertz[by[high]] - hertz[by[low]];
    if (span <= 0.0) return kNaN;
    return -turned / span / 360.0 * 1e9;
}

std::vector<std::size_t> delay_needs_through(const FrequencyOrder& order, std::uint32_t aperture) {
    const std::size_t n = order.rank.size();
    const std::size_t half = aperture / 2;
    std::vector<std::size_t> through(n);
    std::size_t highest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t place = order.rank[i];
        const std::size_t low = place >= half ? place - half : 0;
        const std::size_t high = std::min(n - 1, place + half);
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
        if (std::fabs(step) > kFoldingRiskDegrees) steps.push_back({by[k], by[k + 1], step});
    }
    return steps;
}

double largest_step_hz(const std::vector<double>& hertz, const FrequencyOrder& order) {
    double largest = 0.0;
    const std::vector<std::size_t>& by = order.byFrequency;
    for (std::size_t k = 0; k + 1 < by.size(); ++k) largest = std::max(largest, hertz[by[k + 1]] - hertz[by[k]]);
    return largest;
}

double unambiguous_delay_ns(double stepHz) { return stepHz > 0.0 ? 1e9 / (2.0 * stepHz) : 0.0; }

}  // namespace measure

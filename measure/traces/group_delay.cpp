/*
 * Computes group delay at a point from the phase slopes to its two neighbours, wrapping each phase
 * step to its shortest turn. The slopes are combined when both exist, otherwise the one available
 * is used, and the result is scaled to nanoseconds. Each point is worked out independently, so no
 * unwrapping error carries along the trace.
 */
#include "measure/traces/group_delay.h"

#include <cmath>
#include <limits>

#include "measure/traces/detector_model.h"

namespace measure {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The phase slope in degrees per hertz from point a to point b, or NaN.
double slope(const std::vector<std::uint32_t>& frequencyHz, const std::vector<double>& degrees,
             std::size_t a, std::size_t b) {
    // Converted to double before subtracting, because a falling frequency would wrap around in
    // unsigned arithmetic.
    const double span = static_cast<double>(frequencyHz[b]) - static_cast<double>(frequencyHz[a]);
    if (std::isnan(degrees[a]) || std::isnan(degrees[b]) || span == 0.0) {
        return kNaN;
    }
    // From 170 to -170 degrees the raw difference is -340, which wraps to a step of +20.
    return wrap_degrees(degrees[b] - degrees[a]) / span;
}

}  // namespace

double group_delay_at(const std::vector<std::uint32_t>& frequencyHz,
                      const std::vector<double>& degrees, std::size_t index) {
    // Vectors of different lengths are used only as far as the shorter one reaches.
    const std::size_t n = degrees.size() < frequencyHz.size() ? degrees.size() : frequencyHz.size();
    const std::size_t i = index;
    if (i >= n || std::isnan(degrees[i])) return kNaN;
    const double before = i > 0 ? slope(frequencyHz, degrees, i - 1, i) : kNaN;
    const double after = i + 1 < n ? slope(frequencyHz, degrees, i, i + 1) : kNaN;
    double degreesPerHz = kNaN;
    if (!std::isnan(before) && !std::isnan(after)) {
        // The central difference over both steps, which need not be equal.
        const double below = static_cast<double>(frequencyHz[i]) - frequencyHz[i - 1];
        const double above = static_cast<double>(frequencyHz[i + 1]) - frequencyHz[i];
        // Weighting by the step widths gives the total phase change over the total span: -10
        // degrees over 1 MHz and then -40 over 2 MHz make -50 degrees over 3 MHz, a delay of about
        // 46.3 ns.
        degreesPerHz = (before * below + after * above) / (below + above);
    } else if (!std::isnan(before)) {
        degreesPerHz = before;
    } else {
        // This may be NaN too, which then passes through as the result.
        degreesPerHz = after;
    }
    // Degrees per hertz over 360 are turns per hertz, which is seconds: a slope of -3.6e-5 gives
    // 1e-7 s, or 100 ns.
    return -degreesPerHz / 360.0 * 1e9;
}

std::vector<double> group_delay_ns(const std::vector<std::uint32_t>& frequencyHz,
                                   const std::vector<double>& degrees) {
    const std::size_t n = degrees.size() < frequencyHz.size() ? degrees.size() : frequencyHz.size();
    std::vector<double> delay(n);
    for (std::size_t i = 0; i < n; ++i) delay[i] = group_delay_at(frequencyHz, degrees, i);
    return delay;
}

}  // namespace measure

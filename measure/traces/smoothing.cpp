/*
 * Checks a smoothing percentage and averages a complex trace over a sliding frequency window. One
 * pass builds running sums of the known values and their number, and a second subtracts two
 * entries of each to get a point's mean. The second pass relies on rising frequencies, because it
 * finds window edges by binary search.
 */
#include "measure/traces/smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "measure/numbers/number_text.h"

namespace measure {

std::string smoothing_problem(double percent) {
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused too.
    if (!(percent > 0.0) || percent > 100.0) {
        return "the smoothing aperture is " + number_for_message(percent) +
               " % of the span: it must be above 0 and at most 100";
    }
    return "";
}

std::vector<std::complex<double>> smoothed(const std::vector<double>& hertz,
                                           const std::vector<std::complex<double>>& values, double percent) {
    std::vector<std::complex<double>> out = values;
    const std::size_t n = std::min(hertz.size(), values.size());
    if (n < 3) return out;
    const double half = (hertz[n - 1] - hertz[0]) * percent / 200.0;
    // Running sums of the known values and of their number, so that each
    // window's mean costs two look-ups however wide it is.
    std::vector<std::complex<double>> sums(n + 1, 0.0);
    std::vector<std::size_t> counts(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const bool known = std::isfinite(std::abs(values[i]));
        // An unknown value adds zero here, because one NaN would carry into every later sum.
        sums[i + 1] = sums[i] + (known ? values[i] : 0.0);
        counts[i + 1] = counts[i] + (known ? 1 : 0);
    }
    const auto first = hertz.begin();
    const auto last = hertz.begin() + static_cast<std::ptrdiff_t>(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(std::abs(values[i]))) continue;
        // The window reaches equally far on both sides, limited by the nearer end: over 0 to 100
        // Hz at 20 %, half is 10, but a point at 4 Hz averages only 0 to 8 Hz.
        const double reach = std::min({half, hertz[i] - hertz[0], hertz[n - 1] - hertz[i]});
        const std::size_t low = static_cast<std::size_t>(std::lower_bound(first, last, hertz[i] - reach) - first);
        const std::size_t high = static_cast<std::size_t>(std::upper_bound(first, last, hertz[i] + reach) - first);
        // The count is at least 1, since point i is known and lies in its own window.
        out[i] = (sums[high] - sums[low]) / static_cast<double>(counts[high] - counts[low]);
    }
    return out;
}

}  // namespace measure

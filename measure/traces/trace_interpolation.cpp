#include "measure/traces/trace_interpolation.h"

#include <algorithm>
#include <cmath>

#include "measure/plans/frequency_text.h"

namespace measure {
namespace {

constexpr double kPi = 3.14159265358979323846;
// How far a frequency may lie beyond either end of the span and still take
// the end's value: files give whole hertz, and a plan's planned frequency
// and the one its tuning word makes differ by less than that.
constexpr double kEndHz = 1.0;

bool known(std::complex<double> value) { return std::isfinite(value.real()) && std::isfinite(value.imag()); }

std::complex<double> between(std::complex<double> low, std::complex<double> high, double t) {
    if (!known(low) || !known(high)) return {NAN, NAN};
    const double magnitude = std::abs(low) + t * (std::abs(high) - std::abs(low));
    double turn = std::arg(high) - std::arg(low);
    if (turn > kPi) turn -= 2.0 * kPi;
    if (turn < -kPi) turn += 2.0 * kPi;
    return std::polar(magnitude, std::arg(low) + t * turn);
}

}  // namespace

bool interpolate_trace(const std::vector<double>& fromHz, const std::vector<std::complex<double>>& values,
                       const std::vector<std::uint32_t>& ontoHz, std::vector<std::complex<double>>* onto,
                       std::string* why) {
    if (fromHz.empty() || fromHz.size() != values.size()) {
        *why = "the reference holds no points";
        return false;
    }
    for (const std::uint32_t hertz : ontoHz) {
        if (hertz + kEndHz < fromHz.front() || hertz > fromHz.back() + kEndHz) {
            *why = format_frequency(hertz) + " lies outside the reference's span (" +
                   format_frequency(static_cast<std::uint32_t>(std::max(0.0, std::min(fromHz.front(), 4294967295.0)))) +
                   " to " +
                   format_frequency(static_cast<std::uint32_t>(std::max(0.0, std::min(fromHz.back(), 4294967295.0)))) +
                   "): a reference must cover every frequency of the plan";
            return false;
        }
    }
    std::vector<std::complex<double>> made;
    made.reserve(ontoHz.size());
    for (const std::uint32_t hertz : ontoHz) {
        // Within the ends' allowance, the end's own value.
        const double f = std::min(std::max(static_cast<double>(hertz), fromHz.front()), fromHz.back());
        const auto above = std::lower_bound(fromHz.begin(), fromHz.end(), f);
        const std::size_t high = static_cast<std::size_t>(above - fromHz.begin());
        if (fromHz[high] == f) {
            made.push_back(values[high]);
            continue;
        }
        const std::size_t low = high - 1;  // f lies inside the span and is not fromHz[0]
        made.push_back(between(values[low], values[high], (f - fromHz[low]) / (fromHz[high] - fromHz[low])));
    }
    *onto = std::move(made);
    return true;
}

}  // namespace measure

/*
 * Converts window names to Window values and back, and computes the weights laid across a measured
 * band. window_weight turns a point's index into a position from -1 to 1 and hands it to
 * window_value, which evaluates the chosen shape there. Only the Kaiser shape reads beta, through
 * the Bessel series at the top.
 */
#include "measure/timedomain/window.h"

#include <cmath>
#include <cstddef>

#include "measure/formats/file_numbers.h"
#include "measure/numbers/number_text.h"

namespace measure {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLargestBeta = 30.0;

// The modified Bessel function of the first kind, order 0, by its power
// series: every term is positive, so it converges without cancellation.
double bessel_i0(double x) {
    const double quarter = x * x / 4.0;
    double term = 1.0, sum = 1.0;
    // For a large x the terms first grow, up to about k = 15 at x = 30, and then shrink. The loop
    // ends once a term is too small to change the sum in double precision.
    for (int k = 1; k < 500 && term > sum * 1e-17; ++k) {
        term *= quarter / (static_cast<double>(k) * static_cast<double>(k));
        sum += term;
    }
    return sum;
}

}  // namespace

bool parse_window(const std::string& text, Window* window, std::string* why) {
    const struct {
        const char* name;
        WindowKind kind;
    } plain[] = {{"rect", WindowKind::Rectangular},
                 {"hann", WindowKind::Hann},
                 {"hamming", WindowKind::Hamming},
                 {"kaiser", WindowKind::Kaiser}};
    for (const auto& candidate : plain) {
        if (text == candidate.name) {
            *window = Window{candidate.kind, 6.0};
            return true;
        }
    }
    const std::string prefix = "kaiser:";
    if (text.compare(0, prefix.size(), prefix) == 0) {
        double beta = 0.0;
        std::string problem;
        // Written as !(beta >= 0.0) so that NaN is refused along with negative numbers.
        if (!parse_real(text.substr(prefix.size()), &beta, &problem) || !(beta >= 0.0) ||
            beta > kLargestBeta) {
            *why = "'" + text + "': the Kaiser window's beta must be a number from 0 to 30";
            return false;
        }
        *window = Window{WindowKind::Kaiser, beta};
        return true;
    }
    *why = "'" + text + "' is no window: rect, hann, hamming, kaiser or kaiser:BETA";
    return false;
}

std::string window_name(const Window& window) {
    switch (window.kind) {
        case WindowKind::Rectangular: return "rect";
        case WindowKind::Hann: return "hann";
        case WindowKind::Hamming: return "hamming";
        case WindowKind::Kaiser: break;
    }
    return "kaiser:" + exact_number(window.beta);
}

double window_value(const Window& window, double x) {
    // The negated test also sends a NaN position to 0.
    if (!(x >= -1.0 && x <= 1.0)) return 0.0;
    switch (window.kind) {
        case WindowKind::Rectangular: return 1.0;
        case WindowKind::Hann: return 0.5 + 0.5 * std::cos(kPi * x);
        case WindowKind::Hamming: return 0.54 + 0.46 * std::cos(kPi * x);
        case WindowKind::Kaiser: break;
    }
    const double inside = 1.0 - x * x;
    // Dividing by I0(beta) makes the centre 1. At the edges the result is 1 / I0(beta), not 0, and
    // beta 0 gives 1 throughout.
    return bessel_i0(window.beta * std::sqrt(inside > 0.0 ? inside : 0.0)) / bessel_i0(window.beta);
}

double window_weight(const Window& window, std::size_t index, std::size_t count) {
    // For 3 points, half is 2 and centre is 1, so the positions are -0.5, 0 and 0.5, and a Hann
    // window weights them 0.5, 1 and 0.5. A single point lands on 0 and gets weight 1.
    const double half = (static_cast<double>(count) + 1.0) / 2.0;
    const double centre = (static_cast<double>(count) - 1.0) / 2.0;
    return window_value(window, (static_cast<double>(index) - centre) / half);
}

}  // namespace measure

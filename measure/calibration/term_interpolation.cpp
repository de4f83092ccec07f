/*
 * Decides whether a calibration's settings let its values be used on another sweep, and reads
 * complex values between a table's frequencies. interpolation_problem compares settings only and
 * returns the first obstacle as text, or an empty string. The reading is separate:
 * make_complex_table does the logarithms and the phase unwrapping once, and value_at then finds
 * the two neighbours of a frequency and blends them in the table's form. Not-a-number serves
 * throughout as the mark for "no value here".
 */
#include "measure/calibration/term_interpolation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "measure/plans/frequency_text.h"

namespace measure {
namespace {

constexpr double kPi = 3.14159265358979323846;

bool is_nan(std::complex<double> value) { return std::isnan(value.real()) || std::isnan(value.imag()); }

std::complex<double> not_a_number() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan};
}

}  // namespace

std::string interpolation_problem(const CalibrationSettings& made, const CalibrationSettings& sweep) {
    // Every setting but the plan's points must agree.
    CalibrationSettings same = made;
    // Taking over the sweep's plan hides differing points from first_difference, so it can only
    // report the other settings.
    same.plan = sweep.plan;
    same.plan.referenceClockHz = made.plan.referenceClockHz;
    if (made.plan.referenceClockHz != sweep.plan.referenceClockHz) {
        return "the reference clock is " + format_frequency(made.plan.referenceClockHz) +
               " in the calibration and " + format_frequency(sweep.plan.referenceClockHz) + " in this sweep";
    }
    const std::string difference = first_difference(same, sweep);
    if (!difference.empty()) return difference;
    const std::vector<std::uint32_t>& hz = made.plan.frequencyHz;
    if (hz.empty()) return "the calibration has no points";
    for (std::size_t i = 1; i < hz.size(); ++i) {
        // Equal neighbours are refused as well as falling ones, since interpolating between them
        // would divide by zero.
        if (hz[i] <= hz[i - 1]) {
            return "the calibration's frequencies do not rise (point " + std::to_string(i + 1) +
                   "), so it applies only to its own plan";
        }
    }
    for (std::size_t i = 0; i < sweep.plan.frequencyHz.size(); ++i) {
        const std::uint32_t f = sweep.plan.frequencyHz[i];
        if (f < hz.front() || f > hz.back()) {
            return format_frequency(f) + " (point " + std::to_string(i + 1) +
                   ") lies outside the calibration's span, " + format_frequency(hz.front()) + " to " +
                   format_frequency(hz.back());
        }
    }
    return "";
}

ComplexTable make_complex_table(const std::vector<double>& hz,
                                const std::vector<std::complex<double>>& values, InterpolationForm form) {
    ComplexTable table;
    table.form = form;
    table.hz = hz;
    table.values = values;
    if (form != InterpolationForm::Polar) return table;
    table.logMagnitude.resize(values.size());
    table.unwrappedPhase.resize(values.size());
    bool havePrevious = false;
    double previous = 0.0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // A gap leaves `previous` alone, so unwrapping carries on from the last good point before
        // it.
        if (is_nan(values[i])) {
            table.logMagnitude[i] = table.unwrappedPhase[i] = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        table.logMagnitude[i] = std::log(std::abs(values[i]));
        double phase = std::arg(values[i]);
        // Adds the whole turns that bring the phase nearest to the previous one. In degrees, -170
        // after 170 gives round(340 / 360) = 1 turn and becomes 190, a step of 20 instead of -340.
        if (havePrevious) phase += 2.0 * kPi * std::round((previous - phase) / (2.0 * kPi));
        table.unwrappedPhase[i] = phase;
        previous = phase;
        havePrevious = true;
    }
    return table;
}

std::complex<double> value_at(const ComplexTable& table, double frequencyHz) {
    const std::vector<double>& hz = table.hz;
    if (hz.empty() || frequencyHz < hz.front() || frequencyHz > hz.back()) return not_a_number();
    const std::size_t above = static_cast<std::size_t>(std::lower_bound(hz.begin(), hz.end(), frequencyHz) - hz.begin());
    // An exact hit returns the stored value even beside a gap. It also catches the first
    // frequency, so `above` is at least 1 when `below` is taken.
    if (hz[above] == frequencyHz) return table.values[above];
    const std::size_t below = above - 1;
    // The fraction of the way up: 12.5 MHz between 10 and 20 MHz gives 0.25.
    const double t = (frequencyHz - hz[below]) / (hz[above] - hz[below]);
    if (is_nan(table.values[below]) || is_nan(table.values[above])) return not_a_number();
    if (table.form == InterpolationForm::Cartesian) {
        return table.values[below] + t * (table.values[above] - table.values[below]);
    }
    const double logMagnitude = table.logMagnitude[below] + t * (table.logMagnitude[above] - table.logMagnitude[below]);
    // Halfway between 170 and an unwrapped 190 degrees this gives 180; the wrapped pair 170 and
    // -170 would give 0.
    const double phase = table.unwrappedPhase[below] + t * (table.unwrappedPhase[above] - table.unwrappedPhase[below]);
    return std::polar(std::exp(logMagnitude), phase);
}

std::vector<std::complex<double>> values_at(const ComplexTable& table,
                                            const std::vector<std::uint32_t>& frequencyHz) {
    std::vector<std::complex<double>> values;
    values.reserve(frequencyHz.size());
    for (const std::uint32_t f : frequencyHz) values.push_back(value_at(table, f));
    return values;
}

}  // namespace measure

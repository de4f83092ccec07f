/*
 * Turns a swept frequency response into an impulse response over time and distance, with a step
 * response as well in low-pass mode. transform_to_time checks the settings, plan and values, lays
 * them out with windowed_spectrum, runs inverse_dft and scales the result. Gating calls
 * transform_size and windowed_spectrum too and relies on the same bin layout and on rows that
 * start size / 16 bins before time zero, so a change to either must be made in both places. The
 * checks return the problem as text, empty when there is none.
 */
#include "measure/timedomain/transform.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "measure/plans/frequency_text.h"
#include "measure/timedomain/fft.h"

namespace measure {
namespace {

// In low-pass mode point k lies at k steps, so 5 points up to 100 MHz give 20 MHz. In band-pass
// mode there are n - 1 gaps, so 5 points from 100 to 140 MHz give 10 MHz. The plan checks must
// come first, as they rule out an empty plan and a band-pass plan of one point.
double frequency_step_hz(TimeDomainMode mode, const std::vector<std::uint32_t>& plannedHz) {
    const std::size_t n = plannedHz.size();
    if (mode == TimeDomainMode::LowPass) return static_cast<double>(plannedHz.back()) / static_cast<double>(n);
    return (static_cast<double>(plannedHz.back()) - static_cast<double>(plannedHz.front())) /
           static_cast<double>(n - 1);
}

// The index counts from 0, the text from 1.
std::string point_text(std::size_t index, std::uint32_t hertz) {
    return "point " + std::to_string(index + 1) + " (" + format_frequency(hertz) + ")";
}

}  // namespace

// time_domain_mode_from_name compares against these spellings, so changing one changes what is
// accepted as input.
const char* time_domain_mode_name(TimeDomainMode mode) {
    return mode == TimeDomainMode::BandPass ? "bandpass" : "lowpass";
}

// Leaves *mode untouched when no name matches.
bool time_domain_mode_from_name(const std::string& name, TimeDomainMode* mode) {
    for (const TimeDomainMode candidate : {TimeDomainMode::LowPass, TimeDomainMode::BandPass}) {
        if (name == time_domain_mode_name(candidate)) {
            *mode = candidate;
            return true;
        }
    }
    return false;
}

std::string velocity_factor_problem(double velocityFactor) {
    // Written as a negation so that NaN is refused as well.
    if (!(velocityFactor > 0.0 && velocityFactor <= 1.0)) {
        return "the velocity factor must lie above 0 and at most 1";
    }
    return "";
}

std::string harmonic_plan_problem(const std::vector<std::uint32_t>& plannedHz) {
    if (plannedHz.empty()) return "the plan has no points";
    if (plannedHz.front() == 0) {
        return "a harmonic plan starts one step above 0 Hz, not at 0 (--start = --stop / --points)";
    }
    // The step comes from the last point, so that point fits by construction and any misfit shows
    // up at an earlier one.
    const double step = static_cast<double>(plannedHz.back()) / static_cast<double>(plannedHz.size());
    for (std::size_t i = 0; i < plannedHz.size(); ++i) {
        const double wanted = step * static_cast<double>(i + 1);
        // Frequencies are whole hertz, so up to 1 Hz of rounding is allowed. For 3 points up to
        // 100 Hz the step is 33.33, and a second point of 67 passes against the wanted 66.67.
        if (std::fabs(static_cast<double>(plannedHz[i]) - wanted) > 1.0) {
            return point_text(i, plannedHz[i]) + " is not " + std::to_string(i + 1) +
                   " times the frequency step " + format_frequency(static_cast<std::uint32_t>(std::llround(step))) +
                   ": use --spacing harmonic (or --start = --stop / --points)";
        }
    }
    return "";
}

std::string linear_plan_problem(const std::vector<std::uint32_t>& plannedHz) {
    // Two points are needed because the step divides by n - 1.
    if (plannedHz.size() < 2) return "a band-pass transform needs at least two points";
    // transform_to_time later subtracts the first frequency from the last as unsigned numbers,
    // which would wrap if they did not rise.
    if (plannedHz.back() <= plannedHz.front()) return "the frequencies must rise from start to stop";
    const double step = frequency_step_hz(TimeDomainMode::BandPass, plannedHz);
    for (std::size_t i = 0; i < plannedHz.size(); ++i) {
        const double wanted = static_cast<double>(plannedHz.front()) + step * static_cast<double>(i);
        if (std::fabs(static_cast<double>(plannedHz[i]) - wanted) > 1.0) {
            return point_text(i, plannedHz[i]) +
                   " breaks the even spacing: a band-pass transform needs --spacing lin (or harmonic)";
        }
    }
    return "";
}

std::string time_domain_plan_problem(TimeDomainMode mode, const std::vector<std::uint32_t>& plannedHz) {
    if (plannedHz.size() > kTimeDomainMostPoints) {
        return "a time-domain transform takes at most " + std::to_string(kTimeDomainMostPoints) + " points";
    }
    if (mode == TimeDomainMode::BandPass) return linear_plan_problem(plannedHz);
    const std::string problem = harmonic_plan_problem(plannedHz);
    if (problem.empty()) return "";
    return "low-pass mode: " + problem + "; or use band-pass mode (--time-mode bandpass)";
}

// With a velocity factor of 0.66, 10 ns is about 1.98 m one way, or 0.99 m for a reflection, whose
// signal travels there and back.
double distance_of_time_m(const TimeDomainSettings& settings, double timeNs) {
    const double metres = timeNs * 1e-9 * kSpeedOfLightMetresPerSecond * settings.velocityFactor;
    return settings.reflection ? metres / 2.0 : metres;
}

// The inverse of distance_of_time_m. It divides by the velocity factor, so that must have been
// checked before.
double time_of_distance_ns(const TimeDomainSettings& settings, double distanceM) {
    const double oneWay = distanceM / (kSpeedOfLightMetresPerSecond * settings.velocityFactor) * 1e9;
    return settings.reflection ? 2.0 * oneWay : oneWay;
}

std::size_t transform_size(TimeDomainMode mode, std::size_t points) {
    // Low-pass mode counts n negative frequencies, DC and n positive ones. For 201 points that is
    // 403 bins, 3224 wanted and a size of 4096.
    const std::size_t bins = mode == TimeDomainMode::LowPass ? 2 * points + 1 : points;
    // Eight times the bins gives a fine grid of times to read a peak from;
    // past 65536 rows twice the bins is fine enough, and keeps a long
    // sweep's rows (and the live view's data) within bounds.
    const std::size_t wanted = 8 * bins <= 65536 ? 8 * bins : std::max<std::size_t>(65536, 2 * bins);
    // The size is a power of two from 256 up, so size / 16 is exact. It is also at least twice the
    // bins, which keeps the mirrored half of a low-pass spectrum clear of the lower half.
    std::size_t size = 256;
    while (size < wanted) size *= 2;
    return size;
}

double extrapolated_dc(const std::vector<std::complex<double>>& values) {
    // A single point stands for DC with its own real part, and an empty list gives 0.
    if (values.size() < 2) return values.empty() ? 0.0 : values[0].real();
    // The real part of a real signal's spectrum is even in frequency, so a + b f^2 is fitted
    // through the points at one and two steps, and a is the value at DC. Real parts of 0.9 and 0.6
    // give (3.6 - 0.6) / 3 = 1.0.
    return (4.0 * values[0].real() - values[1].real()) / 3.0;
}

std::vector<std::complex<double>> windowed_spectrum(const std::vector<std::complex<double>>& values,
                                                    const TimeDomainSettings& settings, std::size_t size,
                                                    std::vector<double>* weights) {
    const std::size_t n = values.size();
    std::vector<std::complex<double>> spectrum(size, std::complex<double>(0.0, 0.0));
    // One weight for each planned point, in plan order; the DC weight is not among them.
    // transform_to_time sums them for its scale and gate_response divides by them.
    weights->assign(n, 0.0);
    // Point i goes to bin i, and the bins from n on stay zero, which only makes the time grid
    // finer.
    if (settings.mode == TimeDomainMode::BandPass) {
        for (std::size_t i = 0; i < n; ++i) {
            (*weights)[i] = window_weight(settings.window, i, n);
            spectrum[i] = (*weights)[i] * values[i];
        }
        return spectrum;
    }
    // 2n + 1 bins from -n to n, the window centred on DC.
    spectrum[0] = window_weight(settings.window, n, 2 * n + 1) * extrapolated_dc(values);
    for (std::size_t k = 1; k <= n; ++k) {
        const double weight = window_weight(settings.window, n + k, 2 * n + 1);
        (*weights)[k - 1] = weight;
        spectrum[k] = weight * values[k - 1];
        // The conjugate at the mirrored bin makes the time signal real. With a size of 256, bin 3
        // is mirrored at bin 253.
        spectrum[size - k] = std::conj(spectrum[k]);
    }
    return spectrum;
}

bool transform_to_time(const std::vector<std::uint32_t>& plannedHz,
                       const std::vector<std::complex<double>>& values, const TimeDomainSettings& settings,
                       TimeDomainResponse* response, std::string* why) {
    // Each check runs only while no problem has been found, so the first one is reported, and the
    // loop over the values can index plannedHz because the lengths have been compared by then.
    std::string problem = velocity_factor_problem(settings.velocityFactor);
    if (problem.empty()) problem = time_domain_plan_problem(settings.mode, plannedHz);
    if (problem.empty() && values.size() != plannedHz.size()) {
        problem = std::to_string(values.size()) + " values for " + std::to_string(plannedHz.size()) + " points";
    }
    for (std::size_t i = 0; problem.empty() && i < values.size(); ++i) {
        if (!std::isfinite(values[i].real()) || !std::isfinite(values[i].imag())) {
            problem = point_text(i, plannedHz[i]) + " has no value; the transform needs every point";
        }
    }
    if (!problem.empty()) {
        *why = problem;
        return false;
    }

    const bool lowPass = settings.mode == TimeDomainMode::LowPass;
    const std::size_t n = values.size();
    const std::size_t size = transform_size(settings.mode, n);
    std::vector<double> weights;
    const std::vector<std::complex<double>> spectrum = windowed_spectrum(values, settings, size, &weights);
    double weightSum = 0.0;
    // In low-pass mode each weight appears twice in the spectrum, at its bin and at the mirrored
    // one; the DC weight is added once afterwards.
    for (const double weight : weights) weightSum += lowPass ? 2.0 * weight : weight;
    if (lowPass) weightSum += window_weight(settings.window, n, 2 * n + 1);
    const std::vector<std::complex<double>> time = inverse_dft(spectrum);

    const double stepHz = frequency_step_hz(settings.mode, plannedHz);
    // Low-pass data spans minus to plus the highest frequency. Band-pass data counts one step for
    // each point: 5 points from 100 to 140 MHz make 50 MHz, so the resolution is 20 ns and the
    // range 1e9 / 10 MHz = 100 ns.
    const double bandwidthHz = lowPass ? 2.0 * static_cast<double>(plannedHz.back())
                                       : static_cast<double>(plannedHz.back() - plannedHz.front()) + stepHz;
    // Filled locally and moved out at the end, so *response is not touched when a check fails.
    TimeDomainResponse made;
    made.settings = settings;
    made.rangeNs = 1e9 / stepHz;
    made.rowStepNs = made.rangeNs / static_cast<double>(size);
    made.resolutionNs = 1e9 / bandwidthHz;
    made.rangeM = distance_of_time_m(settings, made.rangeNs);
    made.resolutionM = distance_of_time_m(settings, made.resolutionNs);
    // inverse_dft has divided by size; this takes that back and divides by the sum of the weights,
    // so a flat response of 1 peaks at 1 whatever the window.
    const double scale = static_cast<double>(size) / weightSum;
    const std::size_t before = size / 16;
    double sum = 0.0;
    for (std::size_t row = 0; row < size; ++row) {
        // Turns the bins so that the rows begin at negative times, which the transform keeps in
        // its top bins. With a size of 256, row 0 reads bin 240 and row 16, at time 0, reads bin
        // 0.
        const std::size_t bin = (row + size - before) % size;
        const double timeNs = (static_cast<double>(row) - static_cast<double>(before)) * made.rowStepNs;
        made.timeNs.push_back(timeNs);
        made.distanceM.push_back(distance_of_time_m(settings, timeNs));
        // The one-sided band-pass spectrum gives a complex time signal, so its magnitude is stored
        // and no step is formed.
        if (!lowPass) {
            made.impulse.push_back(std::abs(time[bin]) * scale);
            continue;
        }
        made.impulse.push_back(time[bin].real() * scale);
        // The sum uses the unscaled samples, because all of them together add up to bin 0 of the
        // spectrum, so the step ends at the windowed DC value.
        sum += time[bin].real();
        made.step.push_back(sum);
        // A step of 0.2 reads 1.2 / 0.8 = 1.5 times the reference resistance; one below -1 would
        // come out negative and is stored as 0.
        if (settings.reflection) {
            // A short reads 0 ohm, an open infinity; rounding past either is clamped.
            const double ohm = sum < 1.0 ? kTimeDomainReferenceOhm * (1.0 + sum) / (1.0 - sum)
                                         : std::numeric_limits<double>::infinity();
            made.stepOhm.push_back(ohm > 0.0 ? ohm : 0.0);
        }
    }
    *response = std::move(made);
    return true;
}

}  // namespace measure

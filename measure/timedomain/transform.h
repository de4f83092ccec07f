// Time-domain views of a swept response: where along a cable its
// reflections come from.
//
// Low-pass mode needs a harmonic plan (the points at f, 2f, ... Nf): the
// response at DC is extrapolated from the first points (its real part is
// even in frequency, so a + b f^2 through the first two), the negative
// frequencies are the conjugates of the positive ones, and the result is
// real: an impulse response, and the step response summed from it, in
// units of the reflection (or transmission) coefficient. The step of a
// reflection is also given as the impedance it stands for against 50 ohm.
//
// Band-pass mode takes any evenly spaced plan and gives the magnitude of
// the impulse response only: without DC there is no step and no sign.
//
// Either way the band is weighted by a window first and padded with zeros
// to eight times its bins, or past 65536 rows to twice them (a finer grid
// of times; no finer resolution). The rows cover one alias-free range, 1 / (frequency step),
// starting a sixteenth of it before zero so that a response at zero is
// whole; the impulse is scaled so that a flat response rho gives a peak of
// rho at zero.
#ifndef OSTREL_MEASURE_TIMEDOMAIN_TRANSFORM_H
#define OSTREL_MEASURE_TIMEDOMAIN_TRANSFORM_H

#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "measure/timedomain/window.h"

namespace measure {

enum class TimeDomainMode { LowPass, BandPass };

constexpr double kSpeedOfLightMetresPerSecond = 299792458.0;
constexpr double kDefaultVelocityFactor = 0.66;
constexpr double kTimeDomainReferenceOhm = 50.0;
constexpr std::size_t kTimeDomainMostPoints = 16384;

// "lowpass", "bandpass".
const char* time_domain_mode_name(TimeDomainMode mode);
bool time_domain_mode_from_name(const std::string& name, TimeDomainMode* mode);

struct TimeDomainSettings {
    TimeDomainMode mode = TimeDomainMode::LowPass;
    Window window;
    double velocityFactor = kDefaultVelocityFactor;
    bool reflection = true;  // distances are half the round trip
};

// Empty when the velocity factor is usable (above 0, at most 1).
std::string velocity_factor_problem(double velocityFactor);

struct TimeDomainResponse {
    TimeDomainSettings settings;
    std::vector<double> timeNs;
    std::vector<double> distanceM;  // one way along the cable
    std::vector<double> impulse;    // real (low-pass) or a magnitude (band-pass)
    std::vector<double> step;       // low-pass only; empty otherwise
    std::vector<double> stepOhm;    // low-pass reflection only; inf at and above a step of 1
    double rowStepNs = 0.0;         // between rows
    double resolutionNs = 0.0;      // 1 / the transformed bandwidth (2 fmax low-pass, the span band-pass)
    double rangeNs = 0.0;           // alias-free: 1 / the frequency step
    double resolutionM = 0.0;       // the same as distances
    double rangeM = 0.0;
};

// Empty when the planned frequencies are f, 2f, ... Nf (to the hertz) with
// f above 0; otherwise what to change.
std::string harmonic_plan_problem(const std::vector<std::uint32_t>& plannedHz);

// Empty when the planned frequencies are evenly spaced (to the hertz),
// rising, at least two; otherwise what to change.
std::string linear_plan_problem(const std::vector<std::uint32_t>& plannedHz);

// Empty when `mode` can transform a sweep of this plan; otherwise what to
// change, naming the option the tools take.
std::string time_domain_plan_problem(TimeDomainMode mode, const std::vector<std::uint32_t>& plannedHz);

// One way along the cable for a time: half for a reflection's round trip.
double distance_of_time_m(const TimeDomainSettings& settings, double timeNs);
double time_of_distance_ns(const TimeDomainSettings& settings, double distanceM);

// Transforms `values` (the response at each planned frequency). False,
// with *why, for a plan the mode cannot use, a value that is not a number
// (naming the point) or a bad velocity factor.
bool transform_to_time(const std::vector<std::uint32_t>& plannedHz,
                       const std::vector<std::complex<double>>& values, const TimeDomainSettings& settings,
                       TimeDomainResponse* response, std::string* why);

// The frequency spectrum laid out for the inverse transform (shared with
// gating): `size` bins, the window applied. Low-pass: bin 0 the DC term,
// bins k and size - k point k and its conjugate. Band-pass: bin i point i.
// `weights` receives the window weight of each planned point.
std::vector<std::complex<double>> windowed_spectrum(const std::vector<std::complex<double>>& values,
                                                    const TimeDomainSettings& settings, std::size_t size,
                                                    std::vector<double>* weights);

// The transform length for `points` points: a power of two at least eight
// times the bins the mode fills (2 points + 1 low-pass, the points
// band-pass), or past 65536 at least twice them.
std::size_t transform_size(TimeDomainMode mode, std::size_t points);

// The low-pass DC term from the first two points (one point: its real part).
double extrapolated_dc(const std::vector<std::complex<double>>& values);

}  // namespace measure

#endif

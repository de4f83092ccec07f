// The time-domain transforms against their definitions: the impulse and
// step written out as plain sums over the band (not through the FFT), for
// every window and both modes; gating two reflections apart; the plans each
// mode takes; the window and gate texts; the CSV's columns.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "measure/plans/frequency_plan.h"
#include "measure/timedomain/gate.h"
#include "measure/timedomain/time_domain_csv.h"
#include "measure/timedomain/transform.h"
#include "measure/timedomain/window.h"

namespace {

using Complex = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

// Two reflections, +0.3 after 40 ns and -0.5 after 90 ns, and a little
// frequency-dependent loss so that the sums are not symmetric by accident.
Complex two_reflections(double hertz) {
    // Only the later reflection is damped: the factor is exp(-0.1) = 0.905 at 100 MHz and 0.82 at
    // 200 MHz.
    const double loss = std::exp(-hertz * 1e-9);
    // A delay of t turns the phase by -2 pi f t, so the reference sums below use the opposite sign
    // to bring a reflection back into step at its own time.
    return 0.3 * std::polar(1.0, -2 * kPi * hertz * 40e-9) - 0.5 * loss * std::polar(1.0, -2 * kPi * hertz * 90e-9);
}

std::vector<std::uint32_t> plan_of(std::uint32_t first, std::uint32_t step, std::size_t points) {
    std::vector<std::uint32_t> hertz;
    for (std::size_t i = 0; i < points; ++i) hertz.push_back(first + static_cast<std::uint32_t>(i) * step);
    return hertz;
}

std::vector<Complex> values_at(const std::vector<std::uint32_t>& hertz) {
    std::vector<Complex> values;
    for (const std::uint32_t f : hertz) values.push_back(two_reflections(f));
    return values;
}

// The windows from their textbook forms, x from -1 to 1 across the window.
double reference_window(const measure::Window& window, double x) {
    // The forms are all 1 at x = 0. The callers scale x so that it stays strictly inside -1 to 1,
    // which leaves the band's end points some weight even under Hann, which is 0 at the ends.
    switch (window.kind) {
        case measure::WindowKind::Rectangular: return 1.0;
        case measure::WindowKind::Hann: return std::pow(std::cos(kPi * x / 2), 2);
        case measure::WindowKind::Hamming: return 0.54 + 0.46 * std::cos(kPi * x);
        case measure::WindowKind::Kaiser: break;
    }
    // The square root needs |x| to be at most 1. Dividing by the Bessel function at beta scales
    // the centre to 1; a larger beta tapers the ends harder.
    return std::cyl_bessel_i(0.0, window.beta * std::sqrt(1 - x * x)) / std::cyl_bessel_i(0.0, window.beta);
}

// The low-pass impulse at time t: the band from -fmax to fmax, the DC
// term from the first two points' real parts (even in f: a + b f^2).
double lowpass_reference(const std::vector<Complex>& s, double stepHz, const measure::Window& window, double t) {
    const double n = static_cast<double>(s.size());
    // With s1 = a + b and s2 = a + 4b at one and two steps, (4 s1 - s2) / 3 gives a, the value at
    // 0 Hz that the plan does not measure. DC counts once in the weights, the other points twice.
    double sum = reference_window(window, 0) * (4 * s[0].real() - s[1].real()) / 3;
    double weights = reference_window(window, 0);
    for (std::size_t k = 1; k <= s.size(); ++k) {
        const double w = reference_window(window, static_cast<double>(k) / (n + 1));
        // A real impulse has a spectrum whose negative half is the conjugate of the positive one,
        // so the two terms add up to twice the real part. k starts at 1 because s[0] lies one step
        // above zero.
        sum += 2 * w * (s[k - 1] * std::polar(1.0, 2 * kPi * static_cast<double>(k) * stepHz * t)).real();
        weights += 2 * w;
    }
    // Dividing by the weights makes a reflection of size 1 at time 0 read 1, whichever window is
    // used.
    return sum / weights;
}

double bandpass_reference(const std::vector<Complex>& s, double stepHz, const measure::Window& window, double t) {
    const double n = static_cast<double>(s.size());
    Complex sum = 0;
    double weights = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The window is centred on the middle of the measured band, not on DC: with 41 points x
        // runs from -20/21 to 20/21.
        const double w = reference_window(window, (static_cast<double>(i) - (n - 1) / 2) / ((n + 1) / 2));
        // The exponent counts from the first point, not from 0 Hz. The phase left out is common to
        // the whole sum and vanishes in the magnitude returned.
        sum += w * s[i] * std::polar(1.0, 2 * kPi * static_cast<double>(i) * stepHz * t);
        weights += w;
    }
    return std::abs(sum) / weights;
}

const measure::Window kWindows[] = {{measure::WindowKind::Rectangular, 0},
                                    {measure::WindowKind::Hann, 0},
                                    {measure::WindowKind::Hamming, 0},
                                    {measure::WindowKind::Kaiser, 6},
                                    {measure::WindowKind::Kaiser, 13}};

TEST(TimeDomain, LowPassMatchesItsDefinitionForEveryWindow) {
    const std::vector<std::uint32_t> hertz = plan_of(2000000, 2000000, 50);  // 2 to 100 MHz
    const std::vector<Complex> s = values_at(hertz);
    for (const measure::Window& window : kWindows) {
        SCOPED_TRACE(measure::window_name(window));
        measure::TimeDomainSettings settings;
        settings.window = window;
        measure::TimeDomainResponse response;
        std::string why;
        ASSERT_TRUE(measure::transform_to_time(hertz, s, settings, &response, &why)) << why;
        ASSERT_EQ(response.step.size(), response.impulse.size());
        // The range is 1 / 2 MHz = 500 ns, after which the response repeats; the resolution is 1 /
        // (2 * 100 MHz) = 5 ns, as the band counts from -100 to 100 MHz.
        EXPECT_DOUBLE_EQ(response.rangeNs, 500.0);
        EXPECT_DOUBLE_EQ(response.resolutionNs, 5.0);
        std::vector<double> reference;
        double largest = 0;
        for (const double t : response.timeNs) {
            reference.push_back(lowpass_reference(s, 2e6, window, t * 1e-9));
            largest = std::max(largest, std::fabs(reference.back()));
        }
        // The step is the running sum of the impulse's samples, each
        // sample weighing (sum of weights) / (transform length).
        double weights = reference_window(window, 0);
        // 51 is the 50 points plus one, the same scale as in lowpass_reference; a change to the
        // plan has to change it too.
        for (std::size_t k = 1; k <= s.size(); ++k) weights += 2 * reference_window(window, k / 51.0);
        // Undoes the division by the weights and applies an inverse transform's 1 / length
        // instead, so that over the full range the samples add up to the DC value, about 0.3 - 0.5
        // = -0.2.
        const double perSample = weights / static_cast<double>(response.timeNs.size());
        double step = 0;
        for (std::size_t row = 0; row < reference.size(); ++row) {
            ASSERT_NEAR(response.impulse[row], reference[row], 1e-9 * largest) << "row " << row;
            step += reference[row] * perSample;
            ASSERT_NEAR(response.step[row], step, 1e-9) << "row " << row;
        }
    }
}

// 10 MHz is not a multiple of the 1.5 MHz step, so this plan would not do for the low-pass mode;
// band-pass needs even steps but no such start.
TEST(TimeDomain, BandPassMatchesItsDefinitionForEveryWindow) {
    const std::vector<std::uint32_t> hertz = plan_of(10000000, 1500000, 41);  // 10 to 70 MHz
    const std::vector<Complex> s = values_at(hertz);
    for (const measure::Window& window : kWindows) {
        SCOPED_TRACE(measure::window_name(window));
        measure::TimeDomainSettings settings;
        settings.mode = measure::TimeDomainMode::BandPass;
        settings.window = window;
        measure::TimeDomainResponse response;
        std::string why;
        ASSERT_TRUE(measure::transform_to_time(hertz, s, settings, &response, &why)) << why;
        EXPECT_TRUE(response.step.empty());
        double largest = 0;
        std::vector<double> reference;
        for (const double t : response.timeNs) {
            reference.push_back(bandpass_reference(s, 1.5e6, window, t * 1e-9));
            largest = std::max(largest, reference.back());
        }
        for (std::size_t row = 0; row < reference.size(); ++row) {
            ASSERT_NEAR(response.impulse[row], reference[row], 1e-9 * largest) << "row " << row;
        }
    }
}

// The largest |impulse| between two times.
double peak_time(const measure::TimeDomainResponse& response, double fromNs, double toNs, double* value) {
    // Starting below zero lets the first row in the range win even if it is 0; a result of -1
    // means that no row fell in the range. Of equal peaks the earliest is kept.
    double best = -1, at = 0;
    for (std::size_t i = 0; i < response.timeNs.size(); ++i) {
        if (response.timeNs[i] < fromNs || response.timeNs[i] > toNs) continue;
        if (std::fabs(response.impulse[i]) > best) best = std::fabs(response.impulse[i]), at = response.timeNs[i];
    }
    *value = best;
    return at;
}

TEST(TimeDomain, FindsEachReflectionAndItsSize) {
    const std::vector<std::uint32_t> hertz = plan_of(1000000, 1000000, 200);  // 1 to 200 MHz
    measure::TimeDomainSettings settings;
    measure::TimeDomainResponse response;
    std::string why;
    ASSERT_TRUE(measure::transform_to_time(hertz, values_at(hertz), settings, &response, &why)) << why;
    double size = 0;
    // Splitting the search at 60 ns keeps the stronger reflection at 90 ns from being taken for
    // the one at 40 ns. The resolution is 1 / (2 * 200 MHz) = 2.5 ns.
    EXPECT_NEAR(peak_time(response, 0, 60, &size), 40, response.resolutionNs);
    EXPECT_NEAR(size, 0.3, 0.01);
    EXPECT_NEAR(peak_time(response, 60, 200, &size), 90, response.resolutionNs);
    // 40 ns there and back at 0.66 of c: 3.96 m.
    EXPECT_NEAR(measure::distance_of_time_m(settings, 40), 3.957, 0.001);
    EXPECT_NEAR(measure::time_of_distance_ns(settings, 3.957), 40, 0.01);
}

TEST(TimeDomain, GatingKeepsOnlyTheReflectionInsideTheGate) {
    for (const measure::TimeDomainMode mode : {measure::TimeDomainMode::LowPass, measure::TimeDomainMode::BandPass}) {
        SCOPED_TRACE(measure::time_domain_mode_name(mode));
        const std::vector<std::uint32_t> hertz = plan_of(1000000, 1000000, 200);
        measure::TimeDomainSettings settings;
        settings.mode = mode;
        measure::TimeGate gate;
        gate.startNs = 60;
        gate.stopNs = 130;
        std::vector<Complex> gated;
        std::string why;
        ASSERT_TRUE(measure::gate_response(hertz, values_at(hertz), settings, gate, &gated, &why)) << why;
        // Away from the band's ends, only the reflection at 90 ns is left.
        double worst = 0;
        // Points 21 to 180 of 200 are compared. Written as i + 20 < size, the test cannot wrap
        // below zero as an unsigned size() - 20 could.
        for (std::size_t i = 20; i + 20 < hertz.size(); ++i) {
            const double f = hertz[i];
            const Complex wanted = -0.5 * std::exp(-f * 1e-9) * std::polar(1.0, -2 * kPi * f * 90e-9);
            worst = std::max(worst, std::abs(gated[i] - wanted));
        }
        EXPECT_LT(worst, 0.01);
    }
}

// The plan from 2 MHz in 1 MHz steps is even but not harmonic, so the low-pass mode turns it down
// and the band-pass mode takes it. For 1, 2, 3, 5 MHz the blame falls on point 1, which fits a
// step of 5 / 4 = 1.25 MHz.
TEST(TimeDomain, EachModeRefusesAPlanItCannotUseSayingWhatToChange) {
    const struct {
        measure::TimeDomainMode mode;
        std::vector<std::uint32_t> hertz;
        const char* says;  // empty: taken
    } cases[] = {
        {measure::TimeDomainMode::LowPass, plan_of(1000000, 1000000, 10), ""},
        {measure::TimeDomainMode::LowPass, plan_of(2000000, 1000000, 10), "--spacing harmonic"},
        {measure::TimeDomainMode::LowPass, plan_of(0, 1000000, 10), "not at 0"},
        {measure::TimeDomainMode::LowPass, {1000000, 2000000, 3000000, 5000000}, "point 1 (1 MHz) is not 1 times"},
        {measure::TimeDomainMode::BandPass, plan_of(2000000, 1000000, 10), ""},
        {measure::TimeDomainMode::BandPass, {1000000, 2000000, 4000000}, "--spacing lin"},
        {measure::TimeDomainMode::BandPass, {1000000}, "at least two points"},
        {measure::TimeDomainMode::BandPass, {3000000, 2000000, 1000000}, "rise"},
        {measure::TimeDomainMode::BandPass, plan_of(1000, 1000, 16385), "at most 16384 points"},
    };
    for (const auto& c : cases) {
        const std::string problem = measure::time_domain_plan_problem(c.mode, c.hertz);
        if (c.says[0] == '\0') {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
        }
    }
    // A point without a value is named, and nothing is made.
    const std::vector<std::uint32_t> hertz = plan_of(1000000, 1000000, 10);
    std::vector<Complex> values = values_at(hertz);
    // Messages number the points from one, so index 6 is point 7.
    values[6] = Complex(NAN, 0);
    measure::TimeDomainResponse response;
    std::string why;
    EXPECT_FALSE(measure::transform_to_time(hertz, values, {}, &response, &why));
    EXPECT_NE(why.find("point 7 (7 MHz) has no value"), std::string::npos) << why;
    measure::TimeDomainSettings slow;
    slow.velocityFactor = 1.5;
    // The values are made afresh here: with the NaN still in them, the refusal could come for the
    // wrong reason.
    EXPECT_FALSE(measure::transform_to_time(hertz, values_at(hertz), slow, &response, &why));
    EXPECT_NE(why.find("velocity factor"), std::string::npos) << why;
}

TEST(TimeDomain, AHarmonicPlanStartsOneStepAboveZero) {
    measure::FrequencyPlan plan;
    std::string why;
    ASSERT_TRUE(measure::make_swept_plan(measure::Spacing::Harmonic, 0, 50000000, 7, 180000000, &plan, &why));
    // 50 MHz / 7 is 7142857.14 Hz, rounded to whole hertz. Seven times the rounded step would give
    // 49999999, so the last point shows that the rounded step is not simply multiplied up, and the
    // harmonic check has to put up with the rounding.
    EXPECT_EQ(plan.plannedHz.front(), 7142857u);
    EXPECT_EQ(plan.plannedHz.back(), 50000000u);
    EXPECT_EQ(measure::harmonic_plan_problem(plan.plannedHz), "");
    // 5 Hz over 7 points would need steps of 0.71 Hz, less than the whole hertz a plan holds.
    EXPECT_FALSE(measure::make_swept_plan(measure::Spacing::Harmonic, 0, 5, 7, 180000000, &plan, &why));
    measure::Spacing spacing = measure::Spacing::Linear;
    ASSERT_TRUE(measure::spacing_from_name("harmonic", &spacing));
    EXPECT_EQ(spacing, measure::Spacing::Harmonic);
}

TEST(TimeDomain, WindowAndGateTexts) {
    // The name is the full form of what was taken, so kaiser alone comes back with its default
    // beta as kaiser:6.
    const struct {
        const char* text;
        const char* name;  // empty: refused
    } windows[] = {{"rect", "rect"},         {"hann", "hann"},         {"hamming", "hamming"},
                   {"kaiser", "kaiser:6"},   {"kaiser:2.5", "kaiser:2.5"}, {"kaiser:", ""},
                   {"kaiser:-1", ""},        {"kaiser:31", ""},        {"blackman", ""}};
    for (const auto& c : windows) {
        measure::Window window;
        std::string why;
        const bool taken = measure::parse_window(c.text, &window, &why);
        EXPECT_EQ(taken, c.name[0] != '\0') << c.text << ": " << why;
        if (taken) {
            EXPECT_EQ(measure::window_name(window), c.name);
        }
    }
    measure::TimeDomainSettings settings;  // reflection, velocity factor 0.66
    measure::TimeGate gate;
    std::string why;
    ASSERT_TRUE(measure::parse_gate("10:20.5", settings, &gate, &why)) << why;
    // Numbers without a unit are nanoseconds. 10 and 20.5 are exact in binary, so plain equality
    // will do.
    EXPECT_EQ(gate.startNs, 10);
    EXPECT_EQ(gate.stopNs, 20.5);
    ASSERT_TRUE(measure::parse_gate("0m:3.957m", settings, &gate, &why)) << why;
    EXPECT_NEAR(gate.stopNs, 40, 0.01);
    for (const char* bad : {"10", "20:10", "a:b", "1:2:3", "5:5"}) {
        EXPECT_FALSE(measure::parse_gate(bad, settings, &gate, &why)) << bad;
    }
}

TEST(TimeDomain, TheCsvHasItsColumnsAndSaysHowItWasMade) {
    const std::vector<std::uint32_t> hertz = plan_of(1000000, 1000000, 20);
    measure::TimeDomainSettings settings;
    measure::TimeDomainResponse response;
    std::string why;
    ASSERT_TRUE(measure::transform_to_time(hertz, values_at(hertz), settings, &response, &why)) << why;
    const std::string text = measure::time_domain_csv_text(response, {"a sweep"});
    // rfind with position 0 matches at the very start only, so the caller's comment has to come
    // before the line on how the response was made.
    EXPECT_EQ(text.rfind("# a sweep\n# low-pass, kaiser:6 window, velocity factor 0.66", 0), 0u) << text.substr(0, 200);
    EXPECT_NE(text.find("\ntime_ns,distance_m,impulse,step,step_ohm\n"), std::string::npos);
    settings.mode = measure::TimeDomainMode::BandPass;
    settings.reflection = false;
    // The response still holds the low-pass result, so the nan looked for below also shows that
    // the transform clears an old step.
    ASSERT_TRUE(measure::transform_to_time(hertz, values_at(hertz), settings, &response, &why)) << why;
    const std::string bandPass = measure::time_domain_csv_text(response, {});
    const std::size_t header = bandPass.find("time_ns,distance_m,impulse,step\n");
    ASSERT_NE(header, std::string::npos);
    // 32 is the length of the header searched for, its newline included; a change to the columns
    // has to change this number.
    const std::string firstRow = bandPass.substr(header + 32, bandPass.find('\n', header + 32) - header - 32);
    EXPECT_EQ(firstRow.substr(firstRow.rfind(',')), ",nan") << firstRow;
    std::size_t rows = 0;
    // Counting from the header leaves the comment lines out; the header's own newline is the 1
    // added below.
    for (const char c : bandPass.substr(header)) rows += c == '\n';
    EXPECT_EQ(rows, response.timeNs.size() + 1);
}

}  // namespace

// The reflection markers on an analytic series RLC: its resonance, and the
// span where its VSWR stays below 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "measure/readouts/reflection_markers.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
using Complex = std::complex<double>;

struct SeriesRlc {
    double r, l, c;
    Complex s11(double f) const {
        const double w = 2 * kPi * f;
        const Complex z(r, w * l - 1.0 / (w * c));
        return (z - 50.0) / (z + 50.0);
    }
    double resonance() const { return 1.0 / (2 * kPi * std::sqrt(l * c)); }
    // Where |X| = sqrt(((R+50)^2 - 9 (R-50)^2) / 8), |S11| = 1/3.
    double vswr_two(double sign) const {
        const double x = std::sqrt((std::pow(r + 50, 2) - 9 * std::pow(r - 50, 2)) / 8);
        return (sign * x + std::sqrt(x * x + 4 * l / c)) / (2 * l) / (2 * kPi);
    }
};

struct Sweep {
    std::vector<double> f;
    std::vector<Complex> s11;
};

Sweep sweep(const SeriesRlc& device, double start, double stop, int points) {
    Sweep out;
    for (int i = 0; i < points; ++i) {
        out.f.push_back(start + (stop - start) * i / (points - 1));
        out.s11.push_back(device.s11(out.f.back()));
    }
    return out;
}

TEST(ReflectionMarkers, FindTheResonanceAndTheSpanBelowVswrTwo) {
    const SeriesRlc device{30.0, 1e-6, 100e-12};
    const double step = 0.05e6;
    const Sweep s = sweep(device, 1e6, 60e6, 1181);
    const measure::ReflectionMarkers m = measure::find_reflection_markers(s.f, s.s11);
    ASSERT_TRUE(m.minimumFound);
    EXPECT_NEAR(m.minimumHz, device.resonance(), step);
    EXPECT_NEAR(m.returnLossDb, -20 * std::log10(20.0 / 80.0), 0.01);
    EXPECT_NEAR(m.vswr, 50.0 / 30.0, 1e-3);
    ASSERT_TRUE(m.spanFound);
    EXPECT_FALSE(m.lowEdgeOpen || m.highEdgeOpen);
    // Linear interpolation over a 50 kHz step: within a few hundred hertz.
    EXPECT_NEAR(m.spanLowHz, device.vswr_two(-1), 500.0);
    EXPECT_NEAR(m.spanHighHz, device.vswr_two(+1), 500.0);
}

// A listed plan may run from its highest frequency down: the span's edges
// are still its lowest and highest frequency, an open one included.
TEST(ReflectionMarkers, OfAFallingListAreThoseOfTheRisingOne) {
    const SeriesRlc device{30.0, 1e-6, 100e-12};
    for (const double start : {1e6, device.resonance() - 0.2e6}) {
        Sweep s = sweep(device, start, 60e6, 200);
        const measure::ReflectionMarkers rising = measure::find_reflection_markers(s.f, s.s11);
        std::reverse(s.f.begin(), s.f.end());
        std::reverse(s.s11.begin(), s.s11.end());
        const measure::ReflectionMarkers falling = measure::find_reflection_markers(s.f, s.s11);
        ASSERT_TRUE(falling.spanFound);
        EXPECT_DOUBLE_EQ(falling.spanLowHz, rising.spanLowHz);
        EXPECT_DOUBLE_EQ(falling.spanHighHz, rising.spanHighHz);
        EXPECT_EQ(falling.lowEdgeOpen, rising.lowEdgeOpen);
        EXPECT_EQ(falling.highEdgeOpen, rising.highEdgeOpen);
        EXPECT_EQ(measure::describe_reflection_markers(falling), measure::describe_reflection_markers(rising));
    }
}

TEST(ReflectionMarkers, OpenEdgesMissingSpanAndPointsOutOfRange) {
    const SeriesRlc device{50.0, 1e-6, 100e-12};  // matched at resonance
    const double f0 = device.resonance();
    // A sweep that starts inside the span: its low edge is open.
    Sweep s = sweep(device, f0 - 0.2e6, f0 + 12e6, 200);
    measure::ReflectionMarkers m = measure::find_reflection_markers(s.f, s.s11);
    ASSERT_TRUE(m.spanFound);
    EXPECT_TRUE(m.lowEdgeOpen);
    EXPECT_FALSE(m.highEdgeOpen);
    EXPECT_EQ(m.spanLowHz, s.f.front());
    EXPECT_NE(measure::describe_reflection_markers(m).find("or lower to"), std::string::npos);

    // A point out of range ends the span there, as an open edge.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    s = sweep(device, 1e6, 60e6, 119);
    const std::size_t centre = measure::find_reflection_markers(s.f, s.s11).minimumIndex;
    s.s11[centre + 2] = Complex(nan, nan);
    m = measure::find_reflection_markers(s.f, s.s11);
    EXPECT_EQ(m.minimumIndex, centre);
    EXPECT_TRUE(m.highEdgeOpen);
    EXPECT_EQ(m.spanHighHz, s.f[centre + 1]);
    EXPECT_EQ(measure::describe_reflection_markers(m).find("or lower:"), std::string::npos);
    // Read below the range there, it may reflect less than the minimum.
    std::vector<std::int32_t> ranges(s.f.size(), 0);
    ranges[centre + 2] = -1;
    m = measure::find_reflection_markers(s.f, s.s11, ranges);
    EXPECT_EQ(m.minimumIndex, centre);
    EXPECT_NE(measure::describe_reflection_markers(m).find(
                  "), or lower: " + std::to_string(static_cast<int>(s.f[centre + 2] / 1e6)) + " MHz read below"),
              std::string::npos)
        << measure::describe_reflection_markers(m);

    // Far from resonance the VSWR never falls below 2.
    s = sweep(device, 40e6, 60e6, 41);
    m = measure::find_reflection_markers(s.f, s.s11);
    EXPECT_TRUE(m.minimumFound);
    EXPECT_EQ(m.minimumHz, 40e6);
    EXPECT_FALSE(m.spanFound);
    EXPECT_NE(measure::describe_reflection_markers(m).find("VSWR < 2: not found"), std::string::npos);

    for (Complex& value : s.s11) value = Complex(nan, nan);
    m = measure::find_reflection_markers(s.f, s.s11);
    EXPECT_FALSE(m.minimumFound || m.spanFound);
    EXPECT_NE(measure::describe_reflection_markers(m).find("minimum |S11|: not found"), std::string::npos);
    // With the range flags it says why no point is in range.
    m = measure::find_reflection_markers(s.f, s.s11, std::vector<std::int32_t>(s.f.size(), -1));
    EXPECT_NE(measure::describe_reflection_markers(m).find(
                  "not found (no point within the detectors' range: every point read below the magnitude "
                  "converter's range)"),
              std::string::npos)
        << measure::describe_reflection_markers(m);
}

}  // namespace

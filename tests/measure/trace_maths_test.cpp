// Interpolation of a complex trace onto a plan, the maths against a
// reference, and smoothing.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "measure/traces/smoothing.h"
#include "measure/traces/trace_interpolation.h"
#include "measure/traces/trace_math.h"
#include "synthetic.h"

namespace {

using Complex = std::complex<double>;

TEST(TraceInterpolation, PointsExactPhaseTheShortWayOutsideRefused) {
    // A delay that turns the phase 170 degrees from point to point.
    const std::vector<double> from = {1e6, 2e6, 3e6};
    const std::vector<Complex> values = {std::polar(1.0, 0.0), std::polar(1.0, 170.0 * synthetic::kPi / 180),
                                         std::polar(0.5, -20.0 * synthetic::kPi / 180)};
    std::vector<Complex> onto;
    std::string why;
    ASSERT_TRUE(measure::interpolate_trace(from, values, {1000000, 1500000, 2000000, 2500000, 3000001}, &onto, &why))
        << why;
    EXPECT_EQ(onto[0], values[0]);
    EXPECT_EQ(onto[2], values[1]);
    EXPECT_EQ(onto[4], values[2]);  // within the ends' hertz of rounding
    EXPECT_NEAR(std::abs(onto[1]), 1.0, 1e-12);
    EXPECT_NEAR(std::arg(onto[1]) * 180 / synthetic::kPi, 85.0, 1e-9);
    // From 170 to -20 degrees the short way is through 180: halfway is 255.
    EXPECT_NEAR(std::abs(onto[3]), 0.75, 1e-12);
    EXPECT_NEAR(std::remainder(std::arg(onto[3]) * 180 / synthetic::kPi - 255.0, 360.0), 0.0, 1e-9);

    // The first plan frequency outside the span is named.
    EXPECT_FALSE(measure::interpolate_trace(from, values, {2000000, 3000002, 999998}, &onto, &why));
    EXPECT_NE(why.find("3.000002 MHz lies outside the reference's span (1 MHz to 3 MHz)"), std::string::npos) << why;
    // A neighbour without a value leaves the points beside it without one.
    const std::vector<Complex> gap = {1.0, Complex(NAN, NAN), 1.0};
    ASSERT_TRUE(measure::interpolate_trace(from, gap, {1000000, 1200000, 2800000}, &onto, &why));
    EXPECT_EQ(onto[0], 1.0);
    EXPECT_TRUE(std::isnan(onto[1].real()) && std::isnan(onto[2].real()));
}

TEST(TraceMath, RatioAndDifference) {
    const Complex data = std::polar(0.5, 1.0), reference = std::polar(0.25, 0.25);
    const Complex ratio = measure::trace_math_at(measure::TraceMath::Divide, data, reference);
    EXPECT_NEAR(20 * std::log10(std::abs(ratio)), 20 * std::log10(2.0), 1e-12);
    EXPECT_NEAR(std::arg(ratio), 0.75, 1e-12);
    EXPECT_EQ(measure::trace_math_at(measure::TraceMath::Subtract, data, reference), data - reference);
    EXPECT_TRUE(std::isnan(measure::trace_math_at(measure::TraceMath::Divide, data, 0.0).real()));
    EXPECT_TRUE(std::isnan(measure::trace_math_at(measure::TraceMath::Subtract, Complex(NAN, 0), 1.0).real()));
    measure::TraceMath math = measure::TraceMath::None;
    EXPECT_TRUE(measure::trace_math_from_name("data-reference", &math));
    EXPECT_EQ(math, measure::TraceMath::Subtract);
    EXPECT_FALSE(measure::trace_math_from_name("data+reference", &math));
}

TEST(Smoothing, MovingAverageOfAKnownTrace) {
    // 11 points 1 Hz apart; 20 % of the 10 Hz span: a point and its two
    // neighbours. An alternating ripple on 1 + 0.2j averages to a third.
    std::vector<double> hertz;
    std::vector<Complex> values;
    for (int i = 0; i <= 10; ++i) {
        hertz.push_back(100.0 + i);
        values.push_back(Complex(1.0 + (i % 2 == 0 ? 0.3 : -0.3), 0.2));
    }
    values[6] = Complex(NAN, NAN);
    const std::vector<Complex> out = measure::smoothed(hertz, values, 20.0);
    EXPECT_LT(std::abs(out[0] - values[0]), 1e-12);  // the ends keep their own values
    EXPECT_LT(std::abs(out[10] - values[10]), 1e-12);
    for (const int i : {1, 2, 3, 4, 8, 9}) {
        EXPECT_NEAR(out[i].real(), 1.0 - (i % 2 == 0 ? 0.1 : -0.1), 1e-12) << i;
        EXPECT_NEAR(out[i].imag(), 0.2, 1e-12) << i;
    }
    EXPECT_TRUE(std::isnan(out[6].real()));                       // stays without a value
    EXPECT_NEAR(out[5].real(), (values[4].real() + values[5].real()) / 2, 1e-12);  // without it
    // A delay's phase keeps its slope: complex averaging of a straight
    // phase ramp leaves the middle's phase where it was.
    std::vector<Complex> ramp;
    for (int i = 0; i <= 10; ++i) ramp.push_back(std::polar(1.0, -0.3 * i));
    const std::vector<Complex> turned = measure::smoothed(hertz, ramp, 40.0);
    for (int i = 1; i < 10; ++i) EXPECT_NEAR(std::arg(turned[i]), std::arg(ramp[i]), 1e-12) << i;
    EXPECT_FALSE(measure::smoothing_problem(0.0).empty());
    EXPECT_FALSE(measure::smoothing_problem(100.5).empty());
    EXPECT_TRUE(measure::smoothing_problem(100.0).empty());
}

}  // namespace

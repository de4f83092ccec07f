// Group delay over an aperture, between neighbours in frequency: the
// unwrapped phase over the points around each one, shrunk at the ends and
// beside unknown phases; the rows it leaves final; the steps that risk a
// folded delay.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "measure/traces/detector_model.h"
#include "measure/traces/group_delay_aperture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<double> delays(const std::vector<double>& hertz, const std::vector<double>& degrees,
                           std::uint32_t aperture) {
    const measure::FrequencyOrder order = measure::frequency_order(hertz);
    std::vector<double> out;
    for (std::size_t i = 0; i < hertz.size(); ++i) {
        out.push_back(measure::aperture_delay_ns(hertz, degrees, order, aperture, i));
    }
    return out;
}

TEST(GroupDelayAperture, OnlyOddAperturesFromThree) {
    for (const std::uint32_t good : {3u, 5u, 101u, measure::kMaxGroupDelayAperture}) {
        EXPECT_EQ(measure::group_delay_aperture_problem(good), "") << good;
    }
    for (const std::uint32_t bad : {0u, 1u, 2u, 4u, measure::kMaxGroupDelayAperture + 2}) {
        EXPECT_NE(measure::group_delay_aperture_problem(bad).find("odd number of points from 3"), std::string::npos)
            << bad;
    }
}

// A constant delay, its phase wrapped and the points in no order and
// unevenly spaced: every aperture reads it at every point, the ends too.
TEST(GroupDelayAperture, AConstantDelayAtEveryPointInAnyOrder) {
    const std::vector<double> hertz = {7.1e6, 5e6, 12.25e6, 6e6, 9.999999991e6, 15e6, 8.5e6};
    const double seconds = 120e-9;
    std::vector<double> degrees;
    for (const double f : hertz) degrees.push_back(measure::wrap_degrees(-360.0 * f * seconds));
    for (const std::uint32_t aperture : {3u, 5u, 7u, 9u}) {
        for (const double delay : delays(hertz, degrees, aperture)) EXPECT_NEAR(delay, 120.0, 1e-6) << aperture;
    }
}

// Phase steps of -10, -20, -10, -60 degrees on 1 MHz steps.
TEST(GroupDelayAperture, TakesTheSpanOfTheApertureAndShrinksBesideUnknownPhases) {
    const std::vector<double> hertz = {1e6, 2e6, 3e6, 4e6, 5e6};
    const double ns = 1e9 / 360.0 / 1e6;  // ns for one degree a megahertz
    const struct {
        std::vector<double> degrees;
        std::uint32_t aperture;
        std::vector<double> expected;  // NaN: none
    } cases[] = {
        {{0, -10, -30, -40, -100}, 3, {10 * ns, 15 * ns, 15 * ns, 35 * ns, 60 * ns}},
        {{0, -10, -30, -40, -100}, 5, {15 * ns, 13.3333333333 * ns, 25 * ns, 30 * ns, 35 * ns}},
        // Unknown at point 4: the windows stop beside it; point 5 has no
        // known neighbour.
        {{0, -10, -30, kNaN, -100}, 5, {15 * ns, 15 * ns, 15 * ns, kNaN, kNaN}},
        {{kNaN, -10, -30, -40, -100}, 3, {kNaN, 20 * ns, 15 * ns, 35 * ns, 60 * ns}},
    };
    for (const auto& c : cases) {
        const std::vector<double> got = delays(hertz, c.degrees, c.aperture);
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (std::isnan(c.expected[i])) {
                EXPECT_TRUE(std::isnan(got[i])) << c.aperture << " point " << i;
            } else {
                EXPECT_NEAR(got[i], c.expected[i], 1e-6) << c.aperture << " point " << i;
            }
        }
    }
    // Points not measured yet are unknown too.
    const measure::FrequencyOrder order = measure::frequency_order(hertz);
    EXPECT_NEAR(measure::aperture_delay_ns(hertz, {0, -10, -30}, order, 5, 2), 15 * ns, 1e-6);
}

// Every aperture, small (each summed on its own) or large (sums shared
// between neighbours), against the definition: the wrapped steps summed
// over the known points around each point in frequency order.
TEST(GroupDelayAperture, EveryApertureFollowsTheDefinitionAroundUnknownPhases) {
    std::vector<double> hertz, degrees;
    for (int i = 0; i < 80; ++i) {
        hertz.push_back(1e6 + ((i * 37) % 80) * 12500.0);  // every frequency once, out of order
        degrees.push_back(measure::wrap_degrees(-40.0 * i + 25.0 * std::sin(i * 0.7)));
    }
    for (const int unknown : {3, 4, 41, 79}) degrees[static_cast<std::size_t>(unknown)] = kNaN;
    const measure::FrequencyOrder order = measure::frequency_order(hertz);
    const std::vector<std::size_t>& by = order.byFrequency;
    const auto known = [&](std::size_t place) { return !std::isnan(degrees[by[place]]); };
    for (const std::uint32_t aperture : {3u, 5u, 15u, 17u, 31u, 101u}) {
        for (std::size_t place = 0; place < by.size(); ++place) {
            double expected = kNaN;
            if (known(place)) {
                std::size_t low = place, high = place;
                while (low > 0 && place - low < aperture / 2 && known(low - 1)) --low;
                while (high + 1 < by.size() && high - place < aperture / 2 && known(high + 1)) ++high;
                double turned = 0.0;
                for (std::size_t k = low; k < high; ++k) {
                    turned += measure::wrap_degrees(degrees[by[k + 1]] - degrees[by[k]]);
                }
                if (high > low) expected = -turned / (hertz[by[high]] - hertz[by[low]]) / 360.0 * 1e9;
            }
            const double got = measure::aperture_delay_ns(hertz, degrees, order, aperture, by[place]);
            if (std::isnan(expected)) {
                EXPECT_TRUE(std::isnan(got)) << aperture << " at " << place;
            } else {
                EXPECT_NEAR(got, expected, 1e-9 * std::fabs(expected) + 1e-9) << aperture << " at " << place;
            }
        }
        // As a sweep updates them point by point, the same.
        std::vector<double> measuredDegrees, updated;
        for (std::size_t i = 0; i < hertz.size(); ++i) {
            measuredDegrees.push_back(degrees[i]);
            updated.push_back(kNaN);
            measure::update_delays_around(hertz, measuredDegrees, order, aperture, i, &updated);
        }
        for (std::size_t i = 0; i < hertz.size(); ++i) {
            const double whole = measure::aperture_delay_ns(hertz, degrees, order, aperture, i);
            if (std::isnan(whole)) {
                EXPECT_TRUE(std::isnan(updated[i])) << aperture << " point " << i;
            } else {
                EXPECT_NEAR(updated[i], whole, 1e-9 * std::fabs(whole) + 1e-9) << aperture << " point " << i;
            }
        }
    }
}

// Rows are final once every point of their aperture is measured: a rising
// plan lags by half the aperture, a shuffled one waits for its neighbours.
TEST(GroupDelayAperture, RowsAreFinalOnceTheirNeighboursInFrequencyAreMeasured) {
    const measure::FrequencyOrder rising = measure::frequency_order({1, 2, 3, 4, 5, 6});
    EXPECT_EQ(measure::delay_needs_through(rising, 3), (std::vector<std::size_t>{1, 2, 3, 4, 5, 5}));
    EXPECT_EQ(measure::delay_needs_through(rising, 5), (std::vector<std::size_t>{2, 3, 4, 5, 5, 5}));
    const measure::FrequencyOrder falling = measure::frequency_order({6, 5, 4, 3});
    EXPECT_EQ(measure::delay_needs_through(falling, 3), (std::vector<std::size_t>{1, 2, 3, 3}));
    // 3, 1, 4, 2: point 0 (3 Hz) sits between points 3 (2 Hz) and 2 (4 Hz).
    const measure::FrequencyOrder shuffled = measure::frequency_order({3, 1, 4, 2});
    EXPECT_EQ(measure::delay_needs_through(shuffled, 3), (std::vector<std::size_t>{3, 3, 3, 3}));
}

TEST(GroupDelayAperture, StepsOfMoreThanNinetyDegreesBetweenNeighboursInFrequency) {
    // In the list's order 5, 6, 5.5 MHz; in frequency 5 -> 5.5 MHz steps
    // 144 degrees, 5.5 -> 6 MHz -216 (read as 144).
    const std::vector<double> hertz = {5e6, 6e6, 5.5e6};
    const measure::FrequencyOrder order = measure::frequency_order(hertz);
    const std::vector<measure::PhaseStep> steps = measure::large_phase_steps({0.0, -72.0, 144.0}, order);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].lower, 0u);
    EXPECT_EQ(steps[0].upper, 2u);
    EXPECT_NEAR(steps[0].degrees, 144.0, 1e-9);
    EXPECT_EQ(steps[1].lower, 2u);
    EXPECT_EQ(steps[1].upper, 1u);
    EXPECT_TRUE(measure::large_phase_steps({0.0, -40.0, -90.0}, order).empty());
    EXPECT_DOUBLE_EQ(measure::largest_step_hz(hertz, order), 0.5e6);
    EXPECT_DOUBLE_EQ(measure::unambiguous_delay_ns(0.5e6), 1000.0);
    EXPECT_EQ(measure::unambiguous_delay_ns(0.0), 0.0);
}

}  // namespace

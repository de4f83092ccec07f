// Group delay and markers against analytic responses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "measure/traces/group_delay.h"
#include "measure/readouts/markers.h"
#include "synthetic.h"

namespace {

std::vector<double> wrapped_phase_of_delay(const std::vector<std::uint32_t>& f, double seconds) {
    std::vector<double> degrees;
    for (const std::uint32_t hz : f) degrees.push_back(measure::wrap_degrees(-360.0 * hz * seconds));
    return degrees;
}

TEST(GroupDelay, OfAPureDelayOverUnevenSteps) {
    // Steps from 100 kHz to 3 MHz: the phase wraps many times, the central
    // differences are over unequal steps.
    std::vector<std::uint32_t> f = {1000000};
    for (std::uint32_t step = 100000; f.back() < 60000000; step += 100000) f.push_back(f.back() + step);
    const std::vector<double> delay = measure::group_delay_ns(f, wrapped_phase_of_delay(f, 12.5e-9));
    ASSERT_EQ(delay.size(), f.size());
    for (std::size_t i = 0; i < f.size(); ++i) EXPECT_NEAR(delay[i], 12.5, 1e-9) << i;
}

TEST(GroupDelay, CentralInsideOneSidedAtEndsAndGaps) {
    // Phase -10, -20, (none), -50, -55 degrees at 1, 2, 3, 4, 5 MHz: a
    // degree per MHz is 1/360 us.
    const std::vector<std::uint32_t> f = {1000000, 2000000, 3000000, 4000000, 5000000};
    const std::vector<double> degrees = {-10.0, -20.0, NAN, -50.0, -55.0};
    const std::vector<double> delay = measure::group_delay_ns(f, degrees);
    const double nsPerDegreePerMhz = 1e3 / 360.0;
    EXPECT_NEAR(delay[0], 10.0 * nsPerDegreePerMhz, 1e-9);  // forward
    EXPECT_NEAR(delay[1], 10.0 * nsPerDegreePerMhz, 1e-9);  // backward: no phase after it
    EXPECT_TRUE(std::isnan(delay[2]));
    EXPECT_NEAR(delay[3], 5.0 * nsPerDegreePerMhz, 1e-9);   // forward: no phase before it
    EXPECT_NEAR(delay[4], 5.0 * nsPerDegreePerMhz, 1e-9);
    EXPECT_TRUE(std::isnan(measure::group_delay_ns({1000000}, {3.0})[0]));
}

TEST(Markers, OfAnAnalyticBandPass) {
    const double f0 = 10e6, q = 8.0;
    const std::vector<std::uint32_t> f = synthetic::evenly(5000000, 15000000, 201);
    std::vector<double> db;
    for (const std::uint32_t hz : f) db.push_back(20.0 * std::log10(std::abs(synthetic::band_pass(hz, f0, q))) - 1.0);
    const measure::Markers markers = measure::find_markers(f, db);

    const double step = 50000.0;
    ASSERT_TRUE(markers.peak.found);
    EXPECT_NEAR(markers.peak.frequencyHz, f0, step);
    EXPECT_NEAR(markers.peak.db, -1.0, 1e-3);
    // The -3 dB points of one section: f0 (sqrt(1 + 4Q^2) -+ 1) / 2Q.
    const double root = std::sqrt(1.0 + 4.0 * q * q);
    ASSERT_TRUE(markers.lower3Db.found && markers.upper3Db.found && markers.bandFound);
    EXPECT_NEAR(markers.lower3Db.frequencyHz, f0 * (root - 1.0) / (2.0 * q), step / 10);
    EXPECT_NEAR(markers.upper3Db.frequencyHz, f0 * (root + 1.0) / (2.0 * q), step / 10);
    EXPECT_NEAR(markers.centreHz, f0, step);
    EXPECT_NEAR(markers.bandwidthHz, f0 / q, 0.01 * f0 / q);
    EXPECT_NEAR(markers.loadedQ, q, 0.01 * q);
    ASSERT_TRUE(markers.minimum.found);
    EXPECT_EQ(markers.minimum.frequencyHz, 5000000.0);  // the lower skirt falls faster

    const std::string text = measure::format_markers(markers);
    EXPECT_NE(text.find("peak: 10.000000 MHz, -1.000 dB\n"), std::string::npos) << text;
    EXPECT_NE(text.find("loaded Q: 8.0"), std::string::npos) << text;
}

// A listed plan may run from the highest frequency down: the edges are
// still below and above the peak in frequency, and the band is found.
TEST(Markers, OfAFallingListAreThoseOfTheRisingOne) {
    std::vector<std::uint32_t> f = synthetic::evenly(5000000, 15000000, 101);
    std::vector<double> db;
    for (const std::uint32_t hz : f) db.push_back(20.0 * std::log10(std::abs(synthetic::band_pass(hz, 10e6, 8.0))));
    const measure::Markers rising = measure::find_markers(f, db);
    std::reverse(f.begin(), f.end());
    std::reverse(db.begin(), db.end());
    const measure::Markers falling = measure::find_markers(f, db);
    ASSERT_TRUE(falling.bandFound);
    EXPECT_DOUBLE_EQ(falling.lower3Db.frequencyHz, rising.lower3Db.frequencyHz);
    EXPECT_DOUBLE_EQ(falling.upper3Db.frequencyHz, rising.upper3Db.frequencyHz);
    EXPECT_EQ(measure::format_markers(falling), measure::format_markers(rising));

    // The span's ends named by frequency too: 1 MHz is its start.
    const measure::Markers edge = measure::find_markers({4000000, 3000000, 2000000, 1000000}, {-6.0, -2.0, 0.0, -0.5});
    EXPECT_FALSE(edge.lower3Db.found);
    EXPECT_NE(edge.lower3Db.missing.find("before the start of the span"), std::string::npos) << edge.lower3Db.missing;
    EXPECT_NEAR(edge.upper3Db.frequencyHz, 3250000.0, 1e-6);
}

TEST(Markers, SayWhatCannotBeFound) {
    const std::vector<std::uint32_t> f = {1000000, 2000000, 3000000, 4000000};
    // Falls 3 dB above the peak only; below it the span ends first.
    measure::Markers markers = measure::find_markers(f, {-0.5, 0.0, -2.0, -6.0});
    EXPECT_FALSE(markers.lower3Db.found);
    EXPECT_NE(markers.lower3Db.missing.find("before the start of the span"), std::string::npos);
    ASSERT_TRUE(markers.upper3Db.found);
    EXPECT_NEAR(markers.upper3Db.frequencyHz, 3250000.0, 1e-6);
    EXPECT_FALSE(markers.bandFound);
    const std::string text = measure::format_markers(markers);
    EXPECT_NE(text.find("-3 dB below the peak: not found (the response does not fall 3 dB"), std::string::npos) << text;
    EXPECT_NE(text.find("loaded Q: not found"), std::string::npos) << text;

    // An unmeasured point between the peak and the crossing.
    markers = measure::find_markers(f, {-9.0, NAN, 0.0, -9.0});
    EXPECT_FALSE(markers.lower3Db.found);
    EXPECT_NE(markers.lower3Db.missing.find("without a magnitude (2.000000 MHz)"), std::string::npos);

    markers = measure::find_markers(f, {NAN, NAN, NAN, NAN});
    EXPECT_FALSE(markers.peak.found);
    EXPECT_FALSE(markers.minimum.found);
    markers = measure::find_markers(f, {NAN, NAN, NAN, NAN}, {-1, -1, -1, -1});
    EXPECT_NE(measure::format_markers(markers).find("minimum: not found (every point read below the magnitude "
                                                    "converter's range)"),
              std::string::npos);

    // A point below the converter's range may lie under the least measured
    // one: the minimum says so.
    markers = measure::find_markers(f, {NAN, -1.0, 0.0, -6.0}, {-1, 0, 0, 0});
    EXPECT_TRUE(markers.minimum.orLower);
    EXPECT_NE(measure::format_markers(markers).find("minimum: 4.000000 MHz, -6.000 dB or lower (1.000000 MHz read "
                                                    "below the converter's range)\n"),
              std::string::npos)
        << measure::format_markers(markers);
    EXPECT_FALSE(measure::find_markers(f, {-9.0, -1.0, 0.0, -6.0}, {0, 0, 0, 0}).minimum.orLower);
}

// Two sections of Q 5 at 10 MHz, -1 dB, over 401 points from 5 to 15 MHz,
// with made-up noise: +-0.04 dB alternating and a spike of +0.3 dB on the
// point at the centre. The -3 dB points come from the fitted level and
// lines through the points around each crossing, not from the spike.
TEST(Markers, TheReferenceLevelAndTheEdgesStandThroughNoise) {
    const std::vector<std::uint32_t> f = synthetic::evenly(5000000, 15000000, 401);
    std::vector<double> db;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const double one = 20.0 * std::log10(std::abs(synthetic::band_pass(f[i], 10e6, 5.0)));
        db.push_back(2.0 * one - 1.0 + (i % 2 == 0 ? 0.04 : -0.04) + (i == 200 ? 0.3 : 0.0));
    }
    const measure::Markers markers = measure::find_markers(f, db);
    EXPECT_NEAR(markers.peak.db, -0.66, 1e-9) << "the spike is the highest point";
    ASSERT_TRUE(markers.reference.fitted);
    EXPECT_GT(markers.reference.pointsUsed, 20u);
    EXPECT_NEAR(markers.reference.db, -1.0, 0.02);
    EXPECT_NEAR(markers.reference.frequencyHz, 10e6, 25e3);
    ASSERT_TRUE(markers.bandFound);
    // The model's -3 dB points: 9.378315 and 10.662897 MHz. From the spike
    // they would lie 30 kHz inside each.
    EXPECT_NEAR(markers.lower3Db.frequencyHz, 9378315.0, 6e3);
    EXPECT_NEAR(markers.upper3Db.frequencyHz, 10662897.0, 6e3);
    EXPECT_DOUBLE_EQ(markers.centreHz, 0.5 * (markers.lower3Db.frequencyHz + markers.upper3Db.frequencyHz));
    EXPECT_NEAR(markers.bandwidthHz, 1284582.0, 0.01 * 1284582.0);
    const std::string text = measure::format_markers(markers);
    EXPECT_NE(text.find("(quadratic fit in dB over "), std::string::npos) << text;
    EXPECT_NE(text.find("(midpoint of the -3 dB points; peak at 10.0"), std::string::npos) << text;
}

// Where a fit cannot help, the highest point is the reference, and says so.
TEST(Markers, TheHighestPointIsTheReferenceWhenNoFitFits) {
    const struct {
        const char* name;
        std::vector<double> db;
    } cases[] = {
        {"too few points within 1 dB", {-20.0, -6.0, -0.5, 0.0, -0.5, -6.0, -20.0}},
        {"flat", std::vector<double>(9, -1.0)},
        {"rising to the end", {-4.0, -3.5, -3.0, -2.5, -2.0, -1.5, -1.0, -0.5, 0.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint32_t> f = synthetic::evenly(1000000, 9000000, static_cast<std::uint32_t>(c.db.size()));
        const measure::Markers markers = measure::find_markers(f, c.db);
        EXPECT_FALSE(markers.reference.fitted);
        EXPECT_EQ(markers.reference.db, markers.peak.db);
        EXPECT_NE(measure::format_markers(markers).find("(the highest point)"), std::string::npos);
    }
}

}  // namespace

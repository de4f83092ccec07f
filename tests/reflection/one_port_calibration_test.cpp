// The three-term error model against synthetic error boxes, and what a
// reflection coefficient reads as.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "measure/calibration/one_port_calibration.h"
#include "measure/readouts/reflection_readouts.h"

namespace {

// Checks the one-port error model by a round trip. Known error terms turn known reflections into
// raw readings, the solver must get the terms back from those readings, and the solved terms must
// turn the readings of further loads back into the loads. Spoilt sets of readings check the
// solver's messages, and a table checks how a reflection coefficient converts to decibels,
// degrees, VSWR and impedance.
constexpr double kPi = 3.14159265358979323846;

using measure::Complex;
using measure::OnePortErrorTerms;
using measure::ReflectionStandards;

Complex random_within(std::mt19937_64& random, double radius) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // The square root spreads the points evenly over the disc's area; a plain uniform radius would
    // crowd them at the centre. A draw of 0.25 with radius 0.3 gives a magnitude of 0.15. The two
    // draws are arguments of one call, so their order is up to the compiler, and the checks must
    // hold for whatever points come out.
    return std::polar(radius * std::sqrt(unit(random)), 2 * kPi * unit(random));
}

ReflectionStandards readings_of(const OnePortErrorTerms& terms, const ReflectionStandards& actual) {
    return ReflectionStandards{measure::raw_reflection(terms, actual.open),
                               measure::raw_reflection(terms, actual.shorted),
                               measure::raw_reflection(terms, actual.load)};
}

// Random error boxes, from a good bridge to a poor one behind a lossy cable,
// at many frequencies: the standards' readings give the terms back, and the
// terms take random loads' readings back to the loads. Both with ideal
// standards and with standards of known, non-ideal reflection.
TEST(OnePortCalibration, RecoversRandomErrorBoxesAndCorrectsRandomLoads) {
    const ReflectionStandards ideal;
    ReflectionStandards real;
    real.open = std::polar(0.995, -0.08);  // a little fringing capacitance
    real.shorted = std::polar(0.99, kPi + 0.05);
    real.load = Complex(0.01, -0.005);
    std::mt19937_64 random(15);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const ReflectionStandards& actual : {ideal, real}) {
        std::vector<double> frequencies;
        std::vector<ReflectionStandards> readings;
        std::vector<OnePortErrorTerms> truth;
        for (int i = 0; i < 500; ++i) {
            OnePortErrorTerms terms;
            terms.directivity = random_within(random, 0.3);
            // With loads up to 1.5 in magnitude, source match times load stays at or below 0.6, so
            // the model's denominator, one minus that product, never comes near zero.
            terms.sourceMatch = random_within(random, 0.4);
            // The magnitude starts at 0.05, not 0: without tracking every load would read as the
            // directivity and no terms could be solved.
            terms.tracking = std::polar(0.05 + 0.95 * unit(random), 2 * kPi * unit(random));
            truth.push_back(terms);
            frequencies.push_back(1e6 + 1e5 * i);
            readings.push_back(readings_of(terms, actual));
        }
        std::vector<OnePortErrorTerms> solved;
        // An empty string means success. The check is fatal because the loop below indexes the
        // solved terms.
        ASSERT_EQ(measure::solve_one_port_calibration(frequencies, readings, &solved, actual), "");
        ASSERT_EQ(solved.size(), truth.size());
        for (std::size_t i = 0; i < truth.size(); ++i) {
            EXPECT_NEAR(std::abs(solved[i].directivity - truth[i].directivity), 0.0, 1e-12);
            EXPECT_NEAR(std::abs(solved[i].sourceMatch - truth[i].sourceMatch), 0.0, 1e-12);
            EXPECT_NEAR(std::abs(solved[i].tracking - truth[i].tracking), 0.0, 1e-12);
            // Passive loads, and a few that reflect more than they receive.
            for (int k = 0; k < 20; ++k) {
                const Complex load = random_within(random, k < 18 ? 1.0 : 1.5);
                const Complex measured = measure::raw_reflection(truth[i], load);
                // Looser than the limit on the terms because the correction magnifies their errors
                // by up to (1 + 0.6)^2 / 0.05, about 51: an error of 1e-12 in the directivity can
                // become 5e-11 in the load.
                EXPECT_NEAR(std::abs(measure::corrected_reflection(solved[i], measured) - load), 0.0,
                            1e-9)
                    << "error box " << i << ", load " << load;
            }
        }
    }
}

// A set of standards that cannot give the terms is refused with the
// frequency where it happened, and no terms are kept.
TEST(OnePortCalibration, RefusesSetsThatGiveNoTerms) {
    OnePortErrorTerms terms{Complex(0.03, 0.01), Complex(-0.1, 0.05), Complex(0.7, -0.4)};
    const ReflectionStandards good = readings_of(terms, ReflectionStandards{});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        ReflectionStandards readings;
        ReflectionStandards actual;
        const char* message;
    };
    // Each copy is spoilt in one reading only, so just one message can be due.
    ReflectionStandards openTwice = good, loadAsShort = good, outOfRange = good;
    openTwice.shorted = good.open;
    loadAsShort.load = good.shorted;
    outOfRange.load = Complex(nan, nan);
    // Here the definitions are at fault and the readings are good. It holds at every frequency, so
    // the message names none.
    ReflectionStandards twoOpens;
    twoOpens.shorted = twoOpens.open;
    const Case cases[] = {
        {openTwice, {}, "at 3500000 Hz the open and the short read alike"},
        {loadAsShort, {}, "at 3500000 Hz the short and the load read alike"},
        {outOfRange, {}, "at 3500000 Hz the load reads out of the detectors' range"},
        {good, twoOpens, "the open and the short standards are defined alike"},
    };
    for (const Case& c : cases) {
        // Starts with one element, so the check for an empty vector shows that a refusal clears
        // old terms.
        std::vector<OnePortErrorTerms> solved(1);
        // The spoilt set stands third, at 3.5e6, so the message has to name the failing point and
        // not the first one.
        const std::vector<ReflectionStandards> readings = {good, good, c.readings, good};
        EXPECT_EQ(measure::solve_one_port_calibration({1.5e6, 2.5e6, 3.5e6, 4.5e6}, readings, &solved,
                                                      c.actual),
                  c.message);
        EXPECT_TRUE(solved.empty());
    }
    std::vector<OnePortErrorTerms> solved;
    EXPECT_EQ(measure::solve_one_port_calibration({1e6, 2e6}, {good}, &solved),
              "the standards were read at 1 points, not 2");
}

// Within `tolerance`, or the same infinity.
::testing::AssertionResult close(double got, double want, double tolerance) {
    // The equality test has to come first: infinity minus infinity is NaN, which is within no
    // tolerance. A NaN result fails both tests.
    if (got == want || std::abs(got - want) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got << " is not " << want;
}

TEST(ReflectionReadout, ByTable) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Complex s11;
        double db, degrees, vswr, r, x;
    };
    // Impedances are relative to 50 ohm. For -0.5j, z = 50 (1 - 0.5j) / (1 + 0.5j) = 30 - 40j ohm,
    // and the VSWR is 1.5 / 0.5 = 3. Total reflection gives an infinite VSWR, and at +1 both parts
    // of the impedance are expected as infinity, not NaN.
    const Case cases[] = {
        {Complex(1.0 / 3.0, 0), -9.5424251, 0, 2.0, 100.0, 0},
        {Complex(-1.0 / 3.0, 0), -9.5424251, 180.0, 2.0, 25.0, 0},
        {Complex(0, 1), 0.0, 90.0, inf, 0, 50.0},
        {Complex(0, -0.5), -6.0205999, -90.0, 3.0, 30.0, -40.0},
        {Complex(0.1, 0), -20.0, 0, 1.2222222, 61.111111, 0},
        {Complex(-1, 0), 0.0, 180.0, inf, 0, 0},
        {Complex(1, 0), 0.0, 0, inf, inf, inf},
        {Complex(0, 0), -inf, 0, 1.0, 50.0, 0},
    };
    for (const Case& c : cases) {
        const measure::ReflectionReadout out = measure::reflection_readout(c.s11);
        EXPECT_TRUE(close(out.s11Db, c.db, 1e-6)) << c.s11;
        EXPECT_TRUE(close(out.returnLossDb, -c.db, 1e-6)) << c.s11;
        EXPECT_TRUE(close(out.s11Degrees, c.degrees, 1e-9)) << c.s11;
        EXPECT_TRUE(close(out.vswr, c.vswr, 1e-6)) << c.s11;
        EXPECT_TRUE(close(out.resistanceOhm, c.r, 1e-6)) << c.s11;
        EXPECT_TRUE(close(out.reactanceOhm, c.x, 1e-6)) << c.s11;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const measure::ReflectionReadout unknown = measure::reflection_readout(Complex(nan, nan));
    // An unmeasured point must stay NaN and not turn into a plausible number.
    EXPECT_TRUE(std::isnan(unknown.s11Db) && std::isnan(unknown.vswr) && std::isnan(unknown.resistanceOhm));
}

}  // namespace

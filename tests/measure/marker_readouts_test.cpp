// Placed markers, deltas, resonances, filter shape and notch against
// analytic circuits: each case reads one value off a sweep of a circuit
// whose answer is known in closed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "measure/measured_sweep.h"
#include "measure/readouts/marker_readouts.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
using Complex = std::complex<double>;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Both ends are included, so the span is divided by points - 1 and at least two points are needed;
// a single one would give 0 / 0.
std::vector<double> evenly(double start, double stop, int points) {
    std::vector<double> f;
    for (int i = 0; i < points; ++i) f.push_back(start + (stop - start) * i / (points - 1));
    return f;
}

// Reflection against 50 ohms: a 50 ohm load gives 0, 10 ohms give -0.667 and 500 ohms give +0.818.
Complex s11_of(Complex z) { return (z - 50.0) / (z + 50.0); }

// The coil's and the capacitor's reactances cancel at resonance, which leaves r alone. Below it
// the circuit looks capacitive, above it inductive.
Complex series_rlc(double f, double r, double l, double c) {
    const double w = 2 * kPi * f;
    return s11_of(Complex(r, w * l - 1.0 / (w * c)));
}

// Admittances add in a parallel circuit, so they are summed first and inverted once. At resonance
// the imaginary part vanishes and the impedance is r.
Complex parallel_rlc(double f, double r, double l, double c) {
    const double w = 2 * kPi * f;
    return s11_of(1.0 / Complex(1.0 / r, w * c - 1.0 / (w * l)));
}

// One band-pass section's x = Q (f/f0 - f0/f); a band-stop section is x / (1 + x).
Complex band_pass(double f, double f0, double q) { return 1.0 / Complex(1.0, q * (f / f0 - f0 / f)); }
// What the band-pass section lets through is taken away from 1, so the response is exactly 0 at
// f0.
Complex band_stop(double f, double f0, double q) { return 1.0 - band_pass(f, f0, q); }

// Where one band-pass section is `levelDb` below its peak: x^2 = 10^(-L/10) - 1.
double band_pass_edge(double f0, double q, double levelDb, double sign) {
    // The level must be negative, or the root is of a negative number. At -3 dB, x is 0.9976,
    // divided by a Q of 20 it is 0.0499, and solving f/f0 - f0/f for f puts the edges of a 10 MHz
    // section at 9.754 and 10.253 MHz. They lie symmetrically about f0 as a ratio, not as a
    // difference.
    const double x = std::sqrt(std::pow(10.0, -levelDb / 10.0) - 1.0) / q;
    return f0 * (sign * x + std::sqrt(x * x + 4.0)) / 2.0;
}

// The vectors share one index, with one entry per frequency. The helper below leaves the delay
// empty; the test that reads delays fills it by hand.
struct Transmission {
    std::vector<double> f, db, deg, delay;
};

Transmission transmission(const std::vector<double>& f, const std::function<Complex(double)>& h) {
    Transmission t;
    t.f = f;
    for (const double hz : f) {
        const Complex v = h(hz);
        t.db.push_back(20.0 * std::log10(std::abs(v)));
        t.deg.push_back(std::arg(v) * 180.0 / kPi);
    }
    return t;
}

std::vector<Complex> reflection(const std::vector<double>& f, const std::function<Complex(double)>& s11) {
    std::vector<Complex> out;
    for (const double hz : f) out.push_back(s11(hz));
    return out;
}

measure::MarkerReadouts read_transmission(const Transmission& t, const measure::MarkerRequest& request) {
    return measure::transmission_readouts(t.f, t.db, t.deg, t.delay, request);
}

// The value is read through a function so that the loop can name the case when it fails. The
// tolerance is a fraction of the analytic value, so an expected 0 would allow no error at all.
struct AnalyticCase {
    const char* name;
    std::function<double()> measured;
    double analytic;
    double relativeTolerance;
};

TEST(MarkerReadouts, AgainstAnalyticCircuits) {
    // With 250 pF the resonance is at 10.07 MHz, with 100 pF at 15.92 MHz, both well inside the
    // sweep.
    const double l = 1e-6, c = 250e-12, cp = 100e-12;
    // Points 145 kHz apart, none on a resonance: the crossings are interpolated.
    const std::vector<double> f = evenly(1.03e6, 30.03e6, 201);
    const auto series = reflection(f, [&](double hz) { return series_rlc(hz, 10.0, l, c); });
    const auto parallel = reflection(f, [&](double hz) { return parallel_rlc(hz, 500.0, l, cp); });
    // R + L and R + C alone: C or L made so large that it does not count.
    const auto inductor = reflection(f, [&](double hz) { return series_rlc(hz, 20.0, 330e-9, 1e3); });
    const auto capacitor = reflection(f, [&](double hz) { return series_rlc(hz, 5.0, 1e-15, 47e-12); });
    measure::MarkerRequest placed;
    // For the series circuit 3.3 MHz lies below resonance and 21.1 MHz above, so the first marker
    // reads a capacitance and the third an inductance. These are equivalent values, not the
    // parts': at 3.3 MHz, 193 ohms less 20.7 ohms read as 280 pF rather than 250 pF.
    placed.atHz = {3.3e6, 7.77e6, 21.1e6};
    const auto seriesRead = measure::reflection_readouts(f, series, placed);
    const auto parallelRead = measure::reflection_readouts(f, parallel, placed);
    const auto inductorRead = measure::reflection_readouts(f, inductor, placed);
    const auto capacitorRead = measure::reflection_readouts(f, capacitor, placed);

    const double f0 = 10e6, q = 20.0;
    // The sweep has to be this wide for the -40 dB edges, which a Q of 20 puts at 1.93 and 51.9
    // MHz.
    const std::vector<double> ft = evenly(1e6, 60e6, 591);  // 100 kHz steps, 10 MHz a point
    measure::MarkerRequest levels;
    levels.levelsDb = {-3, -6, -20, -40};
    // The extra factor lowers the whole curve by 1 dB. Levels count from the peak, so the -3 dB
    // edges are found at -4 dB and stay where the formula puts them.
    const auto pass = read_transmission(
        transmission(ft, [&](double hz) { return band_pass(hz, f0, q) * std::pow(10.0, -1.0 / 20.0); }), levels);
    // The response at the 10 MHz point is exactly 0, so its level is minus infinity, and the notch
    // still has to be found there.
    const auto stop = read_transmission(transmission(ft, [&](double hz) { return band_stop(hz, f0, q); }), {});
    // The index follows the order of levelsDb: 0 is -3 dB and 3 is -40 dB. A band that was not
    // found fails here with its reason, besides the comparison of its edge.
    const auto edge = [&](std::size_t level, bool high) {
        const measure::LevelBand& band = pass.filter.levels[level];
        EXPECT_TRUE(band.found) << band.missing;
        return high ? band.highHz : band.lowHz;
    };
    const auto bw = [&](double level) { return band_pass_edge(f0, q, level, 1) - band_pass_edge(f0, q, level, -1); };

    // The band-stop edges are checked against the band-pass formula. At -3 dB the two differ
    // slightly, with x at 1.0024 against 0.9976, but that moves an edge by about 0.01 percent, far
    // inside the 1 percent allowed.
    const std::vector<AnalyticCase> cases = {
        {"series RLC: series resonance", [&] { return seriesRead.resonances.series.frequencyHz; },
         1.0 / (2 * kPi * std::sqrt(l * c)), 1e-4},
        {"series RLC: R at resonance", [&] { return seriesRead.resonances.series.resistanceOhm; }, 10.0, 1e-3},
        {"parallel RLC: parallel resonance", [&] { return parallelRead.resonances.parallel.frequencyHz; },
         1.0 / (2 * kPi * std::sqrt(l * cp)), 1e-4},
        {"parallel RLC: R at resonance", [&] { return parallelRead.resonances.parallel.resistanceOhm; }, 500.0, 1e-3},
        {"series RLC at 3.3 MHz: equivalent C", [&] { return seriesRead.placed[0].capacitanceFarad; },
         1.0 / (2 * kPi * 3.3e6 * (1.0 / (2 * kPi * 3.3e6 * c) - 2 * kPi * 3.3e6 * l)), 0.01},
        {"series RLC at 21.1 MHz: equivalent L", [&] { return seriesRead.placed[2].inductanceHenry; },
         l - 1.0 / (std::pow(2 * kPi * 21.1e6, 2) * c), 0.01},
        {"R + L: L at 7.77 MHz", [&] { return inductorRead.placed[1].inductanceHenry; }, 330e-9, 0.01},
        {"R + L: Q at 7.77 MHz", [&] { return inductorRead.placed[1].q; }, 2 * kPi * 7.77e6 * 330e-9 / 20.0, 0.01},
        {"R + C: C at 21.1 MHz", [&] { return capacitorRead.placed[2].capacitanceFarad; }, 47e-12, 0.01},
        {"R + C: R at 3.3 MHz", [&] { return capacitorRead.placed[0].readout.resistanceOhm; }, 5.0, 0.01},
        {"band-pass: insertion loss", [&] { return pass.filter.insertionLossDb; }, 1.0, 1e-9},
        {"band-pass: -3 dB low edge", [&] { return edge(0, false); }, band_pass_edge(f0, q, -3, -1), 0.01},
        {"band-pass: -3 dB high edge", [&] { return edge(0, true); }, band_pass_edge(f0, q, -3, 1), 0.01},
        {"band-pass: -6 dB high edge", [&] { return edge(1, true); }, band_pass_edge(f0, q, -6, 1), 0.01},
        {"band-pass: -20 dB low edge", [&] { return edge(2, false); }, band_pass_edge(f0, q, -20, -1), 0.01},
        {"band-pass: -40 dB high edge", [&] { return edge(3, true); }, band_pass_edge(f0, q, -40, 1), 0.01},
        {"band-pass: -20 dB bandwidth", [&] { return pass.filter.levels[2].bandwidthHz; }, bw(-20), 0.01},
        {"band-pass: shape factor -40/-3", [&] { return pass.filter.shapeFactor; }, bw(-40) / bw(-3), 0.01},
        {"band-stop: deepest point", [&] { return stop.notch.frequencyHz; }, f0, 1e-9},
        {"band-stop: -3 dB low edge", [&] { return stop.notch.lowHz; }, band_pass_edge(f0, q, -3, -1), 0.01},
        {"band-stop: -3 dB high edge", [&] { return stop.notch.highHz; }, band_pass_edge(f0, q, -3, 1), 0.01},
    };
    for (const AnalyticCase& test : cases) {
        const double measured = test.measured();
        // For the resonances 1e-4 is about 1 kHz at 10 MHz, while the nearest point is some 46 kHz
        // away. Returning the nearest point instead of the interpolated crossing would fail.
        EXPECT_NEAR(measured, test.analytic, std::fabs(test.analytic) * test.relativeTolerance) << test.name;
    }
    // A single hump falls away steadily on both sides, so there is no dip and the ripple is
    // exactly 0.
    EXPECT_EQ(pass.filter.rippleDb, 0.0);
    // The reactance of the series circuit rises through 0 once, that of the parallel circuit falls
    // through it once. Each must be reported as its own kind of resonance and not as the other.
    EXPECT_FALSE(seriesRead.resonances.parallel.found);
    EXPECT_FALSE(parallelRead.resonances.series.found);
    EXPECT_FALSE(pass.notch.found) << "a band-pass has no notch";
}

TEST(MarkerReadouts, RippleIsFromThePeakToTheDeepestDipInTheBand) {
    // Two resonators 1 MHz apart: two humps with a dip near 10 MHz between them.
    const std::vector<double> f = evenly(5e6, 15e6, 1001);
    // Q 10: a dip of about 2 dB, inside the -3 dB band.
    const auto h = [](double hz) { return band_pass(hz, 9.5e6, 10.0) + band_pass(hz, 10.5e6, 10.0); };
    measure::MarkerRequest request;
    request.levelsDb = {-3};
    const Transmission t = transmission(f, h);
    const auto read = read_transmission(t, request);
    const double peak = *std::max_element(t.db.begin(), t.db.end());
    ASSERT_TRUE(read.filter.rippleFound);
    // The dip is worked out at 10 MHz from the formula, where the sum of both sections is about
    // 0.999, while the peak is the highest point of the sweep. The tolerance of 0.01 dB takes up
    // the small error of both choices.
    EXPECT_NEAR(read.filter.rippleDb, peak - 20.0 * std::log10(std::abs(h(10e6))), 0.01);
}

TEST(MarkerReadouts, ANotchDeeperThanTheConvertersReachIsStillFound) {
    // 4 MHz reads below the range; the deepest point read is 5 MHz.
    const std::vector<double> f = {1e6, 2e6, 3e6, 4e6, 5e6, 6e6, 7e6};
    const std::vector<double> db = {0.0, 0.0, -10.0, kNaN, -12.0, 0.0, -0.5};
    // The unreadable point counts as the bottom, so the notch is placed at 4 MHz although 5 MHz
    // has the lowest number. The depth is what could be read, from 0 down to -12 dB.
    const measure::Notch notch = measure::find_notch(f, db);
    ASSERT_TRUE(notch.found) << notch.missing;
    EXPECT_TRUE(notch.bottomOutOfRange);
    EXPECT_DOUBLE_EQ(notch.frequencyHz, 4e6);
    EXPECT_DOUBLE_EQ(notch.depthDb, 12.0);
    // The -3 dB crossings are interpolated: from 0 to -10 dB it is 0.3 of the way from 2 to 3 MHz,
    // and from -12 to 0 dB it is 0.75 of the way from 5 to 6 MHz.
    EXPECT_DOUBLE_EQ(notch.lowHz, 2.3e6);
    EXPECT_DOUBLE_EQ(notch.highHz, 5.75e6);
    // At an end of the span, or without 3 dB to rise, there is none.
    EXPECT_FALSE(measure::find_notch(f, {-9.0, -8.0, -7.0, -6.0, -5.0, -4.0, -3.0}).found);
    EXPECT_FALSE(measure::find_notch(f, {0.0, -1.0, -2.0, -2.5, -2.0, -1.0, 0.0}).found);
}

TEST(MarkerReadouts, PlacedMarkersInterpolateAndDeltasAreExact) {
    // Points at 1, 2, 3, 4 MHz, listed falling: the order does not matter.
    Transmission t;
    t.f = {4e6, 3e6, 2e6, 1e6};
    t.db = {-4.0, kNaN, -2.0, -1.0};
    t.deg = {-170.0, 0.0, 170.0, 150.0};
    t.delay = {1.0, kNaN, 3.0, 5.0};
    measure::MarkerRequest request;
    request.atHz = {1.5e6, 2e6, 3.5e6, 0.5e6, 1e6};
    // Markers are numbered from 1 in the order they were asked for, so 5 is the one at 1 MHz,
    // while the results are indexed from 0.
    request.deltaTo = 5;
    const auto read = read_transmission(t, request);
    ASSERT_EQ(read.placed.size(), 5u);
    EXPECT_TRUE(read.placed[0].read);
    // 1.5 MHz is halfway between the points at 1 and 2 MHz: -1 and -2 dB, 150 and 170 degrees, 5
    // and 3 ns.
    EXPECT_DOUBLE_EQ(read.placed[0].db, -1.5);
    EXPECT_DOUBLE_EQ(read.placed[0].degrees, 160.0);
    EXPECT_DOUBLE_EQ(read.placed[0].groupDelayNs, 4.0);
    // The neighbour at 3 MHz cannot be read, but a marker exactly on a point does not need it.
    EXPECT_DOUBLE_EQ(read.placed[1].db, -2.0);  // on a point: the point
    EXPECT_FALSE(read.placed[2].read);
    EXPECT_NE(read.placed[2].missing.find("3 MHz next to it is out of the converters' range"), std::string::npos)
        << read.placed[2].missing;
    EXPECT_FALSE(read.placed[3].read);
    EXPECT_NE(read.placed[3].missing.find("outside the sweep (1 MHz to 4 MHz)"), std::string::npos)
        << read.placed[3].missing;
    // There is one delta per marker, the reference included, so that the indices match those of
    // the placed markers.
    ASSERT_EQ(read.deltas.size(), 5u);
    // Marker 2 less marker 5: 2 - 1 MHz, -2 - (-1) dB and 170 - 150 degrees.
    EXPECT_DOUBLE_EQ(read.deltas[1].hz, 1e6);
    EXPECT_DOUBLE_EQ(read.deltas[1].db, -1.0);
    EXPECT_DOUBLE_EQ(read.deltas[1].degrees, 20.0);
    // A delta needs both of its ends, and marker 3 has no value.
    EXPECT_FALSE(read.deltas[2].read);
    // The phase between 170 and -170 degrees runs through 180, not 0.
    t.db[1] = -3.0;
    t.deg[1] = 180.0;
    request.atHz = {2.5e6, 3.75e6};
    request.deltaTo = 1;
    const auto wrapped = read_transmission(t, request);
    // 175 is halfway from 170 to 180 degrees. The second marker is three quarters of the way from
    // 180 to 190, at 187.5, which wraps to -172.5.
    EXPECT_DOUBLE_EQ(wrapped.placed[0].degrees, 175.0);
    EXPECT_DOUBLE_EQ(wrapped.placed[1].degrees, -172.5);
    // The plain difference is -347.5 degrees; wrapped, it is 12.5.
    EXPECT_DOUBLE_EQ(wrapped.deltas[1].degrees, 12.5);
    const std::string text = measure::describe_marker_readouts(wrapped);
    EXPECT_NE(text.find("marker 2 - marker 1: +1.250000 MHz, -1.250 dB, +12.50 deg\n"), std::string::npos) << text;
}

TEST(MarkerReadouts, AnOpenAndAShortReadWithoutDividingByZero) {
    const std::vector<double> f = {1e6, 2e6};
    // A reflection of exactly 1 makes the divisor 1 - S11 of the impedance 0. A delta marker of 0
    // asks for no deltas.
    const auto open = measure::reflection_readouts(f, {1.0, 1.0}, {{1.5e6}, 0, {}});
    ASSERT_TRUE(open.placed[0].read);
    EXPECT_NE(measure::describe_marker_readouts(open).find("Z infinite"), std::string::npos);
    const auto shorted = measure::reflection_readouts(f, {-1.0, -1.0}, {{1.5e6}, 0, {}});
    // A short has neither resistance nor reactance, so Q would be 0 / 0.
    EXPECT_TRUE(std::isnan(shorted.placed[0].q));
    EXPECT_NE(measure::describe_marker_readouts(shorted).find("Q not defined"), std::string::npos);
    const std::string json = measure::marker_readouts_json(shorted);
    // JSON has no way to write NaN or infinity, so a value that is not defined must not appear as
    // a bare number after its key.
    for (const char* notJson : {":nan", ":-nan", ":inf", ":-inf"}) {
        EXPECT_EQ(json.find(notJson), std::string::npos) << json;
    }
}

TEST(MarkerReadouts, ASweepNotMeasuredHasNone) {
    const measure::MeasuredSweep sweep;
    std::string text, why;
    // The request is valid in itself, with a delta from marker 1 to marker 1, so the refusal can
    // come only from the sweep.
    EXPECT_FALSE(sweep.markers_text(measure::MarkerRequest{{1e6}, 1, {}}, &text, &why));
    EXPECT_NE(why.find("markers are read off a whole sweep, and the sweep was not measured"), std::string::npos)
        << why;
    EXPECT_FALSE(sweep.markers_json(measure::MarkerRequest{}, &text, &why));
}

TEST(MarkerRequest, Problems) {
    struct Case {
        measure::MarkerRequest request;
        const char* expected;  // empty: usable
    };
    // One list is a marker over the limit, the other exactly at it.
    const std::vector<double> nine(9, 1e6), eight(8, 1e6);
    // -200 dB is still accepted and -201 is not. Nine equal levels break two rules, and the
    // message must be the one about their number rather than the one about a level given twice.
    const std::vector<Case> cases = {
        {{eight, 8, {-3, -6, -20, -60}}, ""},
        {{{}, 0, {-0.5, -200}}, ""},
        {{nine, 0, {}}, "9 markers were asked for; at most 8"},
        {{{1e6, 2e6}, 3, {}}, "the delta is to marker 3, but the markers are numbered 1 to 2"},
        {{{}, 1, {}}, "no marker is placed"},
        {{{1e6}, -1, {}}, "the delta is to marker -1"},
        {{{kNaN}, 0, {}}, "marker 1: nan Hz is not a frequency"},
        {{{-1.0}, 0, {}}, "is not a frequency"},
        {{{}, 0, {0.0}}, "level 0 dB is not below the peak"},
        {{{}, 0, {3.0}}, "level 3 dB is not below the peak"},
        {{{}, 0, {-201.0}}, "level -201 dB"},
        {{{}, 0, {kNaN}}, "level nan dB"},
        {{{}, 0, {-3, -3}}, "-3 dB is given twice"},
        {{{}, 0, std::vector<double>(9, -3)}, "9 bandwidth levels"},
    };
    for (const Case& test : cases) {
        const std::string problem = measure::marker_request_problem(test.request);
        // The empty text needs its own branch: find of an empty string succeeds in any string, so
        // the other check would pass whatever problem was reported.
        if (test.expected[0] == '\0') {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(test.expected), std::string::npos) << problem;
        }
    }
}

}  // namespace

// The corrections of a measured sweep on the simulated instrument, noise
// off: a calibration interpolated from a coarser plan against the one made
// on the plan itself, a reflection calibration against real (non-ideal)
// standards and their kit, the isolation taken out of transmission, and
// the reference plane and impedance moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "measure/calibration/calibration.h"
#include "measure/calibration/calibration_kit.h"
#include "measure/measured_sweep.h"
#include "ostrel.h"
#include "sim_environment.h"

namespace {

using measure::Complex;
using sim_test::set;

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint32_t kClock = 180000000;

measure::SweepSettings swept(measure::Spacing spacing, std::uint32_t startHz, std::uint32_t stopHz,
                             std::uint32_t points, bool reflection) {
    measure::SweepSettings settings;
    settings.reflection = reflection;
    std::string why;
    EXPECT_TRUE(measure::make_swept_plan(spacing, startHz, stopHz, points, kClock, &settings.plan, &why)) << why;
    return settings;
}

measure::SweepSettings listed(const std::vector<std::uint32_t>& hz, bool reflection) {
    measure::SweepSettings settings;
    settings.reflection = reflection;
    std::string why;
    EXPECT_TRUE(measure::make_list_plan(hz, kClock, &settings.plan, &why)) << why;
    return settings;
}

// One whole run of `sweep` on the simulator with `dut`.
void run(measure::MeasuredSweep* sweep, const std::string& dut) {
    set("OSTREL_SIM_DUT", dut);
    std::int32_t error = 0;
    VNADeviceHelper* instrument = OstrelOpen(0, 0, 0, &error);
    ASSERT_NE(instrument, nullptr) << error;
    EXPECT_TRUE(sweep->run(instrument, {}, nullptr)) << dut;
    OstrelClose(instrument);
}

// A calibration of the named standards, each measured over `settings` as
// the front ends store them.
measure::Calibration calibrate(const measure::SweepSettings& settings, const std::vector<std::string>& standards,
                               const measure::CalibrationKit* kit = nullptr) {
    std::string text, why;
    for (const std::string& name : standards) {
        measure::MeasuredSweep sweep(settings);
        if (kit != nullptr) sweep.set_kit(*kit);
        run(&sweep, name);
        std::string updated;
        EXPECT_TRUE(sweep.calibration_text(name, text, "2026-12-19T03:00:00Z", &updated, &why)) << why;
        text = updated;
    }
    measure::Calibration calibration;
    EXPECT_TRUE(measure::parse_calibration(text, &calibration, &why)) << why;
    return calibration;
}

// What the path measured at each point: S11 for reflection, S21 otherwise.
std::vector<Complex> results(const measure::MeasuredSweep& sweep) {
    if (sweep.reflection()) return sweep.s11();
    std::vector<Complex> values;
    for (std::size_t i = 0; i < sweep.measured_count(); ++i) values.push_back(measure::s21_at(sweep.trace(), i));
    return values;
}

std::vector<Complex> measured(const measure::SweepSettings& settings, const std::string& dut,
                              const measure::Calibration* calibration, const measure::CalibrationKit* kit = nullptr,
                              const measure::ReferencePlane* plane = nullptr) {
    measure::MeasuredSweep sweep(settings);
    std::string why;
    if (kit != nullptr) sweep.set_kit(*kit);
    if (plane != nullptr) {
        EXPECT_TRUE(sweep.set_reference_plane(*plane, &why)) << why;
    }
    if (calibration != nullptr) {
        EXPECT_TRUE(sweep.apply_calibration(*calibration, &why)) << why;
    }
    run(&sweep, dut);
    return results(sweep);
}

double db(Complex value) { return 20 * std::log10(std::abs(value)); }
double degrees_between(Complex a, Complex b) { return std::abs(std::arg(a / b)) * 180.0 / kPi; }

struct Errors {
    double db = 0, degrees = 0;
};
Errors worst(const std::vector<Complex>& a, const std::vector<Complex>& b) {
    Errors e;
    EXPECT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        e.db = std::max(e.db, std::abs(db(a[i]) - db(b[i])));
        e.degrees = std::max(e.degrees, degrees_between(a[i], b[i]));
    }
    return e;
}

class CorrectionsOnSim : public sim_test::SimEnvironment {
protected:
    void SetUp() override {
        SimEnvironment::SetUp();
        // The transmission path's cables: a loss growing with the root of
        // frequency and a delay, for the thru to take out.
        set("OSTREL_SIM_FIXTURE_LOSS_DB", "2");
        set("OSTREL_SIM_FIXTURE_DELAY_NS", "7");
    }
    // The thru is the cables joined: the simulator's thru without its gain.
    static void thru_is_the_cables() { set("OSTREL_SIM_DUT_GAIN_DB", "0"); }
    static void device_gain() { set("OSTREL_SIM_DUT_GAIN_DB", "-1"); }
};

// A calibration of 201 points over 1-60 MHz applied to plans inside it,
// against a calibration made on each plan itself: the same uncalibrated
// device, so the difference is the interpolation's alone (and the
// converters' rounding, which differs between the two calibrations'
// readings).
TEST_F(CorrectionsOnSim, ACalibrationInterpolatesToAPlanInsideItsSpan) {
    const struct {
        const char* name;
        bool reflection;
        measure::SweepSettings fine;
        double dbLimit, degreeLimit;
    } cases[] = {
        {"lin, transmission", false, swept(measure::Spacing::Linear, 5000000, 15000000, 1001, false), 0.002, 0.01},
        {"log, transmission", false, swept(measure::Spacing::Logarithmic, 1500000, 59000000, 301, false), 0.002, 0.01},
        {"list, transmission", false, listed({42000000, 1000000, 7777777, 60000000}, false), 0.002, 0.01},
        {"lin, reflection", true, swept(measure::Spacing::Linear, 5000000, 15000000, 1001, true), 0.01, 0.05},
        {"log, reflection", true, swept(measure::Spacing::Logarithmic, 1500000, 59000000, 301, true), 0.01, 0.05},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reflection) set("OSTREL_SIM_PATH", "reflection");
        const std::vector<std::string> standards =
            c.reflection ? std::vector<std::string>{"open", "short", "load"} : std::vector<std::string>{"thru"};
        const std::string dut = c.reflection ? "series-rlc" : "bandpass";
        if (!c.reflection) thru_is_the_cables();
        const measure::Calibration coarse =
            calibrate(swept(measure::Spacing::Linear, 1000000, 60000000, 201, c.reflection), standards);
        const measure::Calibration own = calibrate(c.fine, standards);
        if (!c.reflection) device_gain();

        measure::MeasuredSweep interpolated(c.fine);
        std::string why;
        ASSERT_TRUE(interpolated.apply_calibration(coarse, &why)) << why;
        EXPECT_EQ(interpolated.interpolated_from(), 201u);
        run(&interpolated, dut);
        const std::vector<Complex> exact = measured(c.fine, dut, &own);
        const Errors e = worst(results(interpolated), exact);
        EXPECT_LT(e.db, c.dbLimit);
        EXPECT_LT(e.degrees, c.degreeLimit);
        std::printf("%s: worst %.5f dB, %.5f degrees from the exact calibration\n", c.name, e.db, e.degrees);

        // Said in the files: the head's comments, and the markers.
        std::vector<std::string> head = interpolated.description("now");
        EXPECT_NE(std::find(head.begin(), head.end(), "calibration interpolated from 201 points"), head.end());
        EXPECT_NE(interpolated.calibration_state().find("interpolated from 201 calibration points"), std::string::npos);
        std::string markers;
        if (interpolated.markers_text(&markers, &why)) {
            EXPECT_NE(markers.find("calibration interpolated from 201 points"), std::string::npos) << markers;
        }
        set("OSTREL_SIM_PATH", "transmission");
    }
}

// With the magnitude alone read, the thru's magnitude is interpolated and
// taken out on its own, and the isolation (a complex value) is not used.
TEST_F(CorrectionsOnSim, AMagnitudeOnlySweepIsInterpolatedToo) {
    set("OSTREL_SIM_ISOLATION_DB", "-45");
    measure::SweepSettings coarse = swept(measure::Spacing::Linear, 1000000, 60000000, 201, false);
    measure::SweepSettings fine = swept(measure::Spacing::Linear, 5000000, 15000000, 101, false);
    thru_is_the_cables();
    const measure::Calibration wide = calibrate(coarse, {"thru", "isolation"});
    const measure::Calibration own = calibrate(fine, {"thru"});
    device_gain();
    coarse.loop.selector = fine.loop.selector = OSTREL_ADC_FIRST;
    measure::MeasuredSweep interpolated(fine), exact(fine);
    std::string why;
    ASSERT_TRUE(interpolated.apply_calibration(wide, &why)) << why;
    ASSERT_TRUE(exact.apply_calibration(own, &why)) << why;
    EXPECT_FALSE(interpolated.isolation_applied());
    run(&interpolated, "bandpass");
    run(&exact, "bandpass");
    ASSERT_EQ(interpolated.measured_count(), 101u);
    for (std::size_t i = 0; i < 101; ++i) {
        EXPECT_NEAR(interpolated.trace().s21Db[i], exact.trace().s21Db[i], 0.002) << i;
        EXPECT_TRUE(std::isnan(interpolated.trace().s21Deg[i])) << i;
    }
    EXPECT_TRUE(interpolated.trace().calibrated);
}

TEST_F(CorrectionsOnSim, APlanLeavingTheSpanIsRefusedAtItsFirstFrequencyOutside) {
    thru_is_the_cables();
    const measure::Calibration coarse = calibrate(swept(measure::Spacing::Linear, 5000000, 15000000, 11, false), {"thru"});
    const struct {
        measure::SweepSettings settings;
        std::string message;
    } cases[] = {
        {swept(measure::Spacing::Linear, 4000000, 15000000, 12, false), "4 MHz (point 1) lies outside"},
        {swept(measure::Spacing::Linear, 5000000, 16000000, 12, false), "16 MHz (point 12) lies outside"},
        {listed({10000000, 20000000, 5000000}, false), "(point 2) lies outside"},
    };
    for (const auto& c : cases) {
        measure::MeasuredSweep sweep(c.settings);
        std::string why;
        EXPECT_FALSE(sweep.apply_calibration(coarse, &why));
        EXPECT_NE(why.find(c.message), std::string::npos) << why;
        EXPECT_FALSE(sweep.calibrated());
    }
    // The other settings still bind.
    measure::SweepSettings attenuated = swept(measure::Spacing::Linear, 6000000, 14000000, 5, false);
    attenuated.loop.attenuation = 1;
    measure::MeasuredSweep sweep(attenuated);
    std::string why;
    EXPECT_FALSE(sweep.apply_calibration(coarse, &why));
    EXPECT_NE(why.find("the attenuation code is 0 in the calibration and 1"), std::string::npos) << why;
}

// What a standard of the kit reflects, written from the kit's definition:
// a termination Zt at the end of a line of impedance Zc and propagation
// gamma l, against 50 ohm, with G1 the line's mismatch to 50 ohm and GT the
// termination's reflection against 50 ohm:
//   G = (G1 (1 - e - G1 GT) + e GT) / (1 - G1 (e G1 + GT (1 - e))),  e = exp(-2 gamma l)
Complex kit_standard(const measure::KitOffset& offset, Complex zt, bool open, double f) {
    const double w = 2 * kPi * f;
    const double root = std::sqrt(f / 1e9);
    const double loss = offset.lossGohmPerSecond * 1e9, tau = offset.delayPs * 1e-12;
    const double alpha = loss * tau / (2 * offset.z0Ohm) * root;
    const Complex gammaL(alpha, w * tau + alpha);
    const Complex zc = offset.z0Ohm + Complex(1, -1) * (loss / (2 * w)) * root;
    const Complex g1 = (zc - 50.0) / (zc + 50.0);
    const Complex gt = open ? (1.0 - zt * 50.0) / (1.0 + zt * 50.0) : (zt - 50.0) / (zt + 50.0);  // open: zt is j w C
    const Complex e = std::exp(-2.0 * gammaL);
    return (g1 * (1.0 - e - g1 * gt) + e * gt) / (1.0 - g1 * (e * g1 + gt * (1.0 - e)));
}

measure::ReflectionStandards kit_standards(const measure::CalibrationKit& kit, double f) {
    const double w = 2 * kPi * f, ghz = f / 1e9;
    auto poly = [ghz](const double c[4]) { return c[0] + c[1] * ghz + c[2] * ghz * ghz + c[3] * ghz * ghz * ghz; };
    measure::ReflectionStandards s;
    s.open = kit_standard(kit.open, Complex(0, w * poly(kit.openCapacitance) * 1e-15), true, f);
    s.shorted = kit_standard(kit.shorted, Complex(0, w * poly(kit.shortInductance) * 1e-12), false, f);
    s.load = kit_standard(kit.load, Complex(kit.loadResistanceOhm, kit.loadReactanceOhm), false, f);
    return s;
}

// The device's reflection from its reading and the standards' readings and
// values: a bilinear error box keeps cross-ratios, so
// CR(m, mo, ms, ml) = CR(G, Go, Gs, Gl) gives G.
Complex by_cross_ratio(Complex m, const measure::ReflectionStandards& read, const measure::ReflectionStandards& real) {
    const Complex k = ((m - read.shorted) * (read.open - read.load)) / ((m - read.load) * (read.open - read.shorted));
    const Complex a = real.open - real.load, b = real.open - real.shorted;
    return (real.shorted * a - k * real.load * b) / (a - k * b);
}

TEST(CalibrationKit, StandardsReflectAsTheKitDefinesThem) {
    measure::CalibrationKit kit;
    kit.open = {29.2, 2.2, 50.0};
    kit.shorted = {31.8, 2.4, 49.0};
    kit.load = {5.0, 1.0, 51.0};
    const double c[4] = {49.4, -310.0, 23.2, -0.16}, l[4] = {2.1, -140.0, 9.0, -0.2};
    std::copy(c, c + 4, kit.openCapacitance);
    std::copy(l, l + 4, kit.shortInductance);
    kit.loadResistanceOhm = 49.5;
    kit.loadReactanceOhm = 0.3;
    for (const double f : {1e6, 60e6, 3e9}) {
        const measure::ReflectionStandards mine = measure::kit_reflections(kit, f), theirs = kit_standards(kit, f);
        EXPECT_LT(std::abs(mine.open - theirs.open), 1e-12) << f;
        EXPECT_LT(std::abs(mine.shorted - theirs.shorted), 1e-12) << f;
        EXPECT_LT(std::abs(mine.load - theirs.load), 1e-12) << f;
    }
    const measure::ReflectionStandards ideal = measure::kit_reflections(measure::CalibrationKit{}, 30e6);
    EXPECT_EQ(ideal.open, Complex(1, 0));
    EXPECT_LT(std::abs(ideal.shorted + 1.0), 1e-15);
    EXPECT_EQ(ideal.load, Complex(0, 0));
}

// The simulator's standards behind an offset, the open with a fringing
// capacitance and the short with an inductance: with the matching kit the
// corrected S11 is what the kit's own definition gives from the same
// readings; with ideal standards it is visibly off.
TEST_F(CorrectionsOnSim, AKitCorrectsForTheStandardsAsTheyAre) {
    set("OSTREL_SIM_PATH", "reflection");
    set("OSTREL_SIM_DUT_OFFSET_PS", "200");
    set("OSTREL_SIM_DUT_C0_FF", "1000");
    set("OSTREL_SIM_DUT_L0_PH", "2000");
    measure::CalibrationKit kit;
    kit.name = "sim-kit";
    kit.open.delayPs = kit.shorted.delayPs = kit.load.delayPs = 200;
    kit.openCapacitance[0] = 1000;
    kit.shortInductance[0] = 2000;
    const measure::SweepSettings settings = swept(measure::Spacing::Linear, 1000000, 60000000, 60, true);
    const measure::Calibration calibration = calibrate(settings, {"open", "short", "load"}, &kit);
    EXPECT_TRUE(calibration.hasKit);
    EXPECT_EQ(calibration.kit.name, "sim-kit");

    std::vector<measure::ReflectionStandards> readings(60);
    for (const char* name : {"open", "short", "load"}) {
        const std::vector<Complex> read = measured(settings, name, nullptr);
        for (std::size_t i = 0; i < read.size(); ++i) {
            Complex& at = name[0] == 'o' ? readings[i].open : name[0] == 's' ? readings[i].shorted : readings[i].load;
            at = read[i];
        }
    }
    // A matched device reads the load: no kit changes it.
    const struct {
        const char* dut;
        const char* ohm;
        bool idealIsOff;
    } cases[] = {{"resistor", "10", true}, {"resistor", "50", false}, {"resistor", "200", true}, {"series-rlc", "30", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dut) + " " + c.ohm);
        set("OSTREL_SIM_DUT_R", c.ohm);
        const std::vector<Complex> raw = measured(settings, c.dut, nullptr);
        const std::vector<Complex> withKit = measured(settings, c.dut, &calibration);  // the file's own kit
        measure::CalibrationKit ideal;
        const std::vector<Complex> idealKit = measured(settings, c.dut, &calibration, &ideal);
        double worstKit = 0, worstIdeal = 0;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const double f = settings.plan.frequencyHz[i];
            const Complex expected = by_cross_ratio(raw[i], readings[i], kit_standards(kit, f));
            worstKit = std::max(worstKit, std::abs(withKit[i] - expected));
            worstIdeal = std::max(worstIdeal, std::abs(idealKit[i] - expected));
        }
        EXPECT_LT(worstKit, 1e-6);
        if (c.idealIsOff) {
            EXPECT_GT(worstIdeal, 0.01);
        }
    }
}

// A bandpass whose stopband lies below a leakage of -45 dB: the isolation
// standard takes the leakage out.
TEST_F(CorrectionsOnSim, TheIsolationTakesTheLeakageOut) {
    set("OSTREL_SIM_ISOLATION_DB", "-45");
    set("OSTREL_SIM_DUT_STAGES", "3");
    const measure::SweepSettings settings = swept(measure::Spacing::Linear, 1000000, 60000000, 60, false);
    thru_is_the_cables();
    const measure::Calibration thruOnly = calibrate(settings, {"thru"});
    const measure::Calibration both = calibrate(settings, {"thru", "isolation"});
    device_gain();
    // The bandpass itself: three sections of Q 5 about 10 MHz, -1 dB.
    auto truth = [](double f) {
        const Complex section = 1.0 / (1.0 + Complex(0, 5.0 * (f / 10e6 - 10e6 / f)));
        return std::pow(section, 3) * std::pow(10.0, -1.0 / 20);
    };
    std::vector<Complex> expected;
    for (const std::uint32_t f : settings.plan.frequencyHz) expected.push_back(truth(f));

    measure::MeasuredSweep isolated(settings);
    std::string why;
    ASSERT_TRUE(isolated.apply_calibration(both, &why)) << why;
    EXPECT_TRUE(isolated.isolation_applied());
    run(&isolated, "bandpass");
    EXPECT_NE(isolated.calibration_state().find("and the isolation of 2026-12-19T03:00:00Z"), std::string::npos);
    const Errors corrected = worst(results(isolated), expected);
    const Errors leaking = worst(measured(settings, "bandpass", &thruOnly), expected);
    EXPECT_GT(leaking.db, 3.0);
    EXPECT_LT(corrected.db, 0.05);
    EXPECT_LT(corrected.degrees, 0.5);
}

TEST_F(CorrectionsOnSim, TheReferencePlaneAndImpedanceMove) {
    // A 75 ohm resistor against 75 ohm reflects nothing; its file says R 75.
    set("OSTREL_SIM_PATH", "reflection");
    const measure::SweepSettings reflection = swept(measure::Spacing::Linear, 1000000, 60000000, 60, true);
    const measure::Calibration osl = calibrate(reflection, {"open", "short", "load"});
    set("OSTREL_SIM_DUT_R", "75");
    measure::ReferencePlane at75;
    at75.referenceOhm = 75;
    measure::MeasuredSweep sweep(reflection);
    std::string why;
    ASSERT_TRUE(sweep.set_reference_plane(at75, &why)) << why;
    ASSERT_TRUE(sweep.apply_calibration(osl, &why)) << why;
    run(&sweep, "resistor");
    for (const Complex s11 : sweep.s11()) EXPECT_LT(db(s11), -40.0);
    std::string text;
    ASSERT_TRUE(sweep.touchstone_text("r.s1p", measure::TouchstoneFormat::Db, "now", &text, &why)) << why;
    EXPECT_NE(text.find("# HZ S DB R 75\n"), std::string::npos);
    EXPECT_NE(sweep.csv_row(0).find(",75.0"), std::string::npos) << sweep.csv_row(0);
    measure::MarkerRequest asked;
    asked.atHz = {30e6};
    const measure::MarkerReadouts placed = sweep.marker_readouts(asked);
    ASSERT_EQ(placed.placed.size(), 1u);
    EXPECT_NEAR(placed.placed[0].readout.resistanceOhm, 75.0, 0.1);  // the impedance, not against 50 ohm

    // A short 250 ps beyond the calibration plane: the port extension takes
    // the delay out there and back.
    set("OSTREL_SIM_DUT_OFFSET_PS", "250");
    measure::ReferencePlane extended;
    extended.portExtensionNs = 0.25;
    const std::vector<Complex> moved = measured(reflection, "short", &osl, nullptr, &extended);
    const std::vector<Complex> unmoved = measured(reflection, "short", &osl);
    EXPECT_GT(degrees_between(unmoved.back(), -1.0), 10.0);
    for (const Complex s11 : moved) EXPECT_LT(degrees_between(s11, -1.0), 0.1);

    // A 12.5 ns delay line with its delay taken out: no phase left.
    set("OSTREL_SIM_PATH", "transmission");
    const measure::SweepSettings transmission = swept(measure::Spacing::Linear, 1000000, 60000000, 60, false);
    thru_is_the_cables();
    const measure::Calibration thru = calibrate(transmission, {"thru"});
    measure::ReferencePlane delayed;
    delayed.electricalDelayNs = 12.5;
    for (const Complex s21 : measured(transmission, "delayline", &thru, nullptr, &delayed)) {
        EXPECT_LT(std::abs(std::arg(s21)) * 180 / kPi, 0.1);
    }
    // Transmission measures no reflections to renormalise S21 with.
    measure::MeasuredSweep twoPort(transmission);
    EXPECT_FALSE(twoPort.set_reference_plane(at75, &why));
    EXPECT_NE(why.find("stays at 50 ohm"), std::string::npos) << why;
}

}  // namespace

// Response calibration on synthetic data: a fixture with a known
// frequency-dependent loss and delay, removed by its own thru; the file
// format read back, and calibrations that do not fit refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "measure/calibration/calibration.h"
#include "synthetic.h"

namespace {

// Each plan in these tests is made with this clock, and the last test expects it to be reported as
// 180 MHz, so that text must change with it.
constexpr std::uint32_t kClock = 180000000;

// A cable: 2 dB at 10 MHz growing with the square root of frequency, 7 ns.
std::complex<double> fixture(double f) {
    // The root is 1 at 10 MHz and 2 at 40 MHz, giving 2 dB and 4 dB. The loss factor has phase 0,
    // so the fixture's phase comes from the delay alone.
    const double lossDb = 2.0 * std::sqrt(f / 10e6);
    return std::polar(std::pow(10.0, -lossDb / 20.0), 0.0) * synthetic::delay(f, 7e-9);
}

// This is the answer the correction has to give back: the sweep sees fixture times device, and
// dividing by the fixture leaves this response.
std::complex<double> device(double f) {
    return synthetic::band_pass(f, 10e6, 2.0) * synthetic::delay(f, 3e-9);
}

// Code 1 matches the code passed to synthetic::measured, and the refusal tests look for it in
// their messages. The detector keeps its defaults, among them the phase slope of -5000 uV per
// degree that two tests name.
measure::CalibrationSettings settings_for(const measure::FrequencyPlan& plan) {
    measure::CalibrationSettings settings;
    settings.plan = plan;
    settings.attenuationCode = 1;
    return settings;
}

// EXPECT_TRUE is used since ASSERT_TRUE cannot return from a function that gives a value. A
// refused plan is therefore recorded as a failure and still returned to the caller.
measure::FrequencyPlan plan_of(std::uint32_t start, std::uint32_t stop, std::uint32_t points) {
    measure::FrequencyPlan plan;
    std::string why;
    EXPECT_TRUE(measure::make_swept_plan(measure::Spacing::Linear, start, stop, points, kClock, &plan, &why));
    return plan;
}

TEST(Calibration, ThruRemovesTheFixtureAndLeavesTheDevice) {
    // 118 steps over 59 MHz put the points 0.5 MHz apart, so index 5, used at the end, is 3.5 MHz.
    const measure::FrequencyPlan plan = plan_of(1000000, 60000000, 119);
    const measure::DetectorModel model;
    std::vector<std::complex<double>> thru, dut;
    for (const std::uint32_t f : plan.frequencyHz) {
        thru.push_back(fixture(f));
        // Responses in series multiply, so in dB and degrees the fixture adds to the device and
        // can be subtracted again.
        dut.push_back(fixture(f) * device(f));
    }
    measure::Calibration calibration;
    calibration.settings = settings_for(plan);
    // The thru is the fixture alone, read with the same model and attenuation code as the device,
    // so only the device is left as the difference.
    measure::store_standard(&calibration, measure::standard_from_trace(
        "thru", "2026-12-18T17:00:00Z", synthetic::measured(plan.frequencyHz, thru, model, 1)));

    measure::Trace trace = synthetic::measured(plan.frequencyHz, dut, model, 1);
    std::string why;
    ASSERT_TRUE(measure::apply_thru(calibration, &trace, &why)) << why;
    EXPECT_TRUE(trace.calibrated);
    for (std::size_t i = 0; i < plan.frequencyHz.size(); ++i) {
        const std::complex<double> expected = device(plan.frequencyHz[i]);
        // The converters' microvolt steps: 1/20000 dB and 1/5000 degree.
        EXPECT_NEAR(trace.s21Db[i], 20.0 * std::log10(std::abs(expected)), 1e-4) << i;
        // The two phases may lie a whole turn apart, such as 180 against -180, so the difference
        // is wrapped before it is compared. Both tolerances are two converter steps: 2/20000 dB
        // and 2/5000 degree.
        EXPECT_NEAR(measure::wrap_degrees(trace.s21Deg[i] - std::arg(expected) * 180.0 / synthetic::kPi), 0.0, 4e-4) << i;
    }
    // A thru point out of range leaves the corrected point without a value.
    calibration.standards[0].db[5] = NAN;
    // The correction changes the trace in place, so a fresh one is needed; the old one has already
    // had the thru taken off.
    trace = synthetic::measured(plan.frequencyHz, dut, model, 1);
    ASSERT_TRUE(measure::apply_thru(calibration, &trace, &why));
    // One missing thru point does not make the whole correction fail: the call succeeds, that
    // point becomes NaN, and its reason points to the calibration and not to a converter.
    EXPECT_TRUE(std::isnan(trace.s21Db[5]));
    EXPECT_NE(measure::missing_reason(trace, 5).find("calibration"), std::string::npos);
}

TEST(Calibration, FileReadsBackWhatWasWritten) {
    measure::Calibration calibration;
    std::string why;
    // The five points set the length of the value lists below. Logarithmic spacing gives uneven
    // frequencies, which the list read back must still match exactly.
    ASSERT_TRUE(measure::make_swept_plan(measure::Spacing::Logarithmic, 1000, 50000000, 5, kClock,
                                         &calibration.settings.plan, &why));
    // Values with many digits show up a writer that rounds, since the settings read back must have
    // no difference from these.
    calibration.settings.detector.magnitudeMicrovoltsAt0Db = 1234.5678;
    calibration.settings.detector.attenuationStepDb = 9.87654321;
    calibration.settings.attenuationCode = 3;
    calibration.updatedAt = "2026-12-18T17:01:02Z";
    measure::CalibrationStandard thru;
    thru.name = "thru";
    thru.measuredAt = "2026-12-18T17:01:00Z";
    // These are hard to write as text: -1/3 has no finite decimal form, 179.99999999999997 is the
    // double just below 180, and 1e-300 needs an exponent. The NaNs sit at different points in the
    // two lists, so each column must keep its own gaps.
    thru.db = {-0.1, -1.0 / 3.0, NAN, 12.25, -80.000000000001};
    thru.degrees = {179.99999999999997, -0.5, 3.0, NAN, 1e-300};
    measure::store_standard(&calibration, thru);
    thru.name = "load";  // a second standard beside it
    measure::store_standard(&calibration, thru);

    const std::string text = measure::format_calibration(calibration);
    measure::Calibration read;
    ASSERT_TRUE(measure::parse_calibration(text, &read, &why)) << why;
    EXPECT_EQ(measure::first_difference(read.settings, calibration.settings), "");
    EXPECT_EQ(read.settings.plan.frequencyHz, calibration.settings.plan.frequencyHz);
    EXPECT_EQ(read.updatedAt, calibration.updatedAt);
    ASSERT_EQ(read.standards.size(), 2u);
    EXPECT_EQ(read.standards[1].name, "load");
    for (std::size_t i = 0; i < thru.db.size(); ++i) {
        const double a = read.standards[0].db[i], b = read.standards[0].degrees[i];
        // NaN is not equal even to itself, so it is tested apart. The rest are compared with ==,
        // as the file must give back the same double and not a close one.
        EXPECT_TRUE(std::isnan(thru.db[i]) ? std::isnan(a) : a == thru.db[i]) << i;
        EXPECT_TRUE(std::isnan(thru.degrees[i]) ? std::isnan(b) : b == thru.degrees[i]) << i;
    }
    // Writing the result again also covers what is not compared singly above, such as each
    // standard's date.
    EXPECT_EQ(measure::format_calibration(read), text);

    // Storing a standard again replaces it.
    thru.measuredAt = "later";
    // The variable still carries the name "load" from above, so this replaces the second standard
    // and leaves the count at two.
    measure::store_standard(&read, thru);
    EXPECT_EQ(read.standards.size(), 2u);
    EXPECT_EQ(measure::find_standard(read, "load")->measuredAt, "later");
}

TEST(Calibration, AStandardJoinsAFileOfTheSameSettingsOnly) {
    const measure::CalibrationSettings settings = settings_for(plan_of(1000000, 2000000, 2));
    measure::CalibrationStandard standard;
    standard.name = "thru";
    standard.measuredAt = "2026-12-18T17:00:00Z";
    standard.db = {0.5, 0.25};
    standard.degrees = {1.0, 2.0};
    std::string text, why;
    ASSERT_TRUE(measure::calibration_with_standard("", settings, standard, "2026-12-18T17:00:00Z", &text, &why)) << why;

    // Another standard joins the first; the date is the file's last change.
    standard.name = "open";
    // The result goes to a second string, so that text still holds the thru alone for the refusals
    // below.
    std::string updated;
    ASSERT_TRUE(measure::calibration_with_standard(text, settings, standard, "2026-12-18T18:00:00Z", &updated, &why)) << why;
    measure::Calibration read;
    ASSERT_TRUE(measure::parse_calibration(updated, &read, &why)) << why;
    EXPECT_EQ(read.standards.size(), 2u);
    // The file's date is the argument of the call, 18:00, and not the standard's own measuring
    // time, which is still 17:00.
    EXPECT_EQ(read.updatedAt, "2026-12-18T18:00:00Z");

    // Other settings, or a file that is no calibration: refused, nothing made.
    measure::CalibrationSettings other = settings;
    // Only this field differs, so it must be the one the refusal names, with the file's value
    // first.
    other.attenuationCode = 2;
    updated = "untouched";
    EXPECT_FALSE(measure::calibration_with_standard(text, other, standard, "now", &updated, &why));
    EXPECT_NE(why.find("other settings: the attenuation code is 1 in the calibration and 2"), std::string::npos) << why;
    EXPECT_FALSE(measure::calibration_with_standard("hello\n", settings, standard, "now", &updated, &why));
    EXPECT_NE(why.find("not a calibration file"), std::string::npos) << why;
    EXPECT_EQ(updated, "untouched");
}

TEST(Calibration, RefusesBrokenFilesByLine) {
    measure::Calibration calibration;
    calibration.settings = settings_for(plan_of(1000000, 2000000, 2));
    calibration.updatedAt = "2026-12-18T17:00:00Z";
    measure::CalibrationStandard thru;
    thru.name = "thru";
    thru.measuredAt = "2026-12-18T17:00:00Z";
    thru.db = {0.5, 0.25};
    thru.degrees = {1.0, 2.0};
    measure::store_standard(&calibration, thru);
    const std::string good = measure::format_calibration(calibration);
    // Only the first match is changed, and it must exist: std::string::replace throws when find
    // has returned npos. Each case thus breaks one place in a good file.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const auto line_of = [&](const std::string& what) {
        return "line " + std::to_string(std::count(good.begin(), good.begin() + static_cast<long>(good.find(what)), '\n') + 1) + ": ";
    };
    const struct {
        std::string text;
        std::string says;
    } cases[] = {
        {"", "not a calibration file"},
        {"ostrel-calibration 2\n", "format '2' is not known"},
        {replaced("attenuation_code 1", "attenuation_code 9"), line_of("attenuation_code") + "the attenuation code"},
        {replaced("phase_uv_per_degree -5000", "phase_uv_per_degree 0"), "phase detector's slope"},
        {replaced("value 1 0.25 2", "value 1 0.25 two"), line_of("value 1") + "a value is not a number"},
        {replaced("value 1 0.25 2\n", ""), "the file ends within standard 'thru'"},
        {replaced("point 1 ", "point 7 "), line_of("point 1") + "point 1 was expected"},
        {replaced("spacing lin", "spacing odd"), "not lin, log or list"},
        {good + "standard thru x\nvalue 0 0 0\nvalue 1 0 0\n", "'thru' appears twice"},
        {good + "extra\n", "'standard NAME DATE' line was expected"},
    };
    for (const auto& c : cases) {
        measure::Calibration read;
        // The mark shows whether a failed parse has written to its output; it must still be there
        // afterwards.
        read.updatedAt = "untouched";
        std::string why;
        EXPECT_FALSE(measure::parse_calibration(c.text, &read, &why)) << c.says;
        EXPECT_NE(why.find(c.says), std::string::npos) << why << " / wanted: " << c.says;
        EXPECT_EQ(read.updatedAt, "untouched");
    }
}

TEST(Calibration, NamesTheFirstDifferenceFromTheSweep) {
    const measure::CalibrationSettings made = settings_for(plan_of(1000000, 2000000, 3));
    // The changes are lambdas without captures, as a plain function pointer requires, so they
    // build new plans instead of using made. With 2.1 MHz as the stop the step grows from 0.5 to
    // 0.55 MHz: the first point stays and the second moves, which the message, counting from 1,
    // calls point 2. Four points also move the frequencies, yet the count is what must be named.
    const struct {
        void (*change)(measure::CalibrationSettings*);
        const char* says;
    } cases[] = {
        {[](measure::CalibrationSettings* s) { s->plan.referenceClockHz = 100000000; },
         "the reference clock is 180 MHz in the calibration and 100 MHz in this sweep"},
        {[](measure::CalibrationSettings* s) { s->plan = plan_of(1000000, 2000000, 4); },
         "the number of points is 3 in the calibration and 4 in this sweep"},
        {[](measure::CalibrationSettings* s) { s->plan = plan_of(1000000, 2100000, 3); },
         "point 2 is 1.5 MHz (tuning word"},
        {[](measure::CalibrationSettings* s) { s->plan.spacing = measure::Spacing::List; },
         "the spacing is lin in the calibration and list in this sweep"},
        {[](measure::CalibrationSettings* s) { s->attenuationCode = 0; },
         "the attenuation code is 1 in the calibration and 0 in this sweep"},
        {[](measure::CalibrationSettings* s) { s->detector.phaseMicrovoltsPerDegree = -5100; },
         "the phase detector's slope is -5000 uV/degree in the calibration and -5100 uV/degree"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps an earlier change from being reported first.
        measure::CalibrationSettings sweep = made;
        c.change(&sweep);
        // The order of the arguments matters: the first is worded as the calibration and the
        // second as this sweep.
        EXPECT_NE(measure::first_difference(made, sweep).find(c.says), std::string::npos)
            << measure::first_difference(made, sweep);
    }

    // The trace is empty as well, but the missing thru is the reason that must be given.
    measure::Calibration withoutThru;
    withoutThru.settings = made;
    measure::Trace trace;
    std::string why;
    EXPECT_FALSE(measure::apply_thru(withoutThru, &trace, &why));
    EXPECT_EQ(why, "the calibration holds no thru");
}

}  // namespace

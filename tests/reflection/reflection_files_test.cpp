// Reflection sweeps in the layer's files: the open, short and load kept in
// a calibration file beside a thru and turned into error terms, the
// reflection columns of the CSV, and .s1p Touchstone files read back by the
// tests' own reader.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "measure/calibration/calibration.h"
#include "measure/formats/csv_format.h"
#include "measure/calibration/reflection_calibration.h"
#include "measure/formats/touchstone.h"
#include "synthetic.h"
#include "touchstone_reader.h"

namespace {

using measure::Complex;

// Computes what a bridge behind a lossy cable would read for known loads, then takes those
// readings through the calibration store, its text form, the error-term solver and the CSV and
// Touchstone writers. The fixture and the device are formulas in frequency, so each test can work
// out the expected reflection without the code under test. The helpers build on each other: a plan
// gives the frequencies, a standard holds the readings over them, and a trace is filled from such
// readings.
constexpr std::uint32_t kClock = 180000000;

// A bridge and cable whose terms turn with frequency.
measure::OnePortErrorTerms fixture(double f) {
    // One pass through the cable loses 0.3 dB at 10 MHz, growing with the square root of
    // frequency: 0.6 dB at 40 MHz.
    const Complex cable = std::polar(std::pow(10.0, -0.3 * std::sqrt(f / 10e6) / 20.0), 1.0) *
                          synthetic::delay(f, 4e-9);
    // Source match and tracking take the cable twice, since the wave goes out and comes back; the
    // directivity does not pass through it.
    return measure::OnePortErrorTerms{std::polar(0.04, f * 1e-7), std::polar(0.15, 2.0) * cable * cable,
                                      std::polar(0.8, -0.3) * cable * cable};
}

// A series RLC: 20 ohm, 1 uH, 150 pF.
Complex device(double f) {
    const double w = 2 * synthetic::kPi * f;
    // The reactances cancel near 13 MHz, where the reflection is (20 - 50) / (20 + 50), about
    // -0.43. The frequency must not be zero, as the capacitor's term divides by it.
    const Complex z(20.0, w * 1e-6 - 1.0 / (w * 150e-12));
    return (z - 50.0) / (z + 50.0);
}

measure::FrequencyPlan plan_of(std::uint32_t points) {
    measure::FrequencyPlan plan;
    std::string why;
    // A non-fatal check, because the fatal kind cannot be used in a function that returns a value.
    // After a failure the caller still gets the plan as it stands.
    EXPECT_TRUE(measure::make_swept_plan(measure::Spacing::Linear, 1000000, 60000000, points, kClock,
                                         &plan, &why));
    return plan;
}

// What the standard named `name`, reflecting `actual`, reads through the
// fixture at every point: dB and degrees as the file keeps them.
measure::CalibrationStandard standard(const std::string& name, const measure::FrequencyPlan& plan,
                                      Complex (*actual)(double)) {
    measure::CalibrationStandard s;
    s.name = name;
    s.measuredAt = "2026-12-18T18:00:00Z";
    for (const std::uint32_t f : plan.frequencyHz) {
        const Complex reading = measure::raw_reflection(fixture(f), actual(f));
        // The logarithm needs a reading other than zero. Even the perfect load gives one, since it
        // reads as the directivity: 0.04, or about -28 dB.
        s.db.push_back(20 * std::log10(std::abs(reading)));
        s.degrees.push_back(std::arg(reading) * 180 / synthetic::kPi);
    }
    return s;
}

// The unused frequency parameter is there to fit the function pointer that standard() takes.
Complex open_standard(double) { return 1.0; }
Complex short_standard(double) { return -1.0; }
Complex load_standard(double) { return 0.0; }

// A trace of the bridge's readings of the device, held exactly.
measure::Trace raw_trace(const measure::FrequencyPlan& plan) {
    measure::Trace trace;
    const measure::CalibrationStandard readings = standard("device", plan, device);
    trace.plannedHz = trace.frequencyHz = plan.frequencyHz;
    trace.synthesisedHz.assign(plan.frequencyHz.begin(), plan.frequencyHz.end());
    // In a reflection sweep the bridge's readings travel in the trace's S21 fields, as decibels
    // and degrees.
    trace.s21Db = readings.db;
    trace.s21Deg = readings.degrees;
    trace.groupDelayNs.assign(plan.frequencyHz.size(), 0.0);
    trace.magnitudeRange.assign(plan.frequencyHz.size(), 0);
    trace.phaseRange.assign(plan.frequencyHz.size(), 0);
    return trace;
}

TEST(ReflectionCalibrationFile, HoldsTheThreeStandardsBesideAThruAndGivesTheTerms) {
    const measure::FrequencyPlan plan = plan_of(60);
    measure::Calibration calibration;
    calibration.updatedAt = "2026-12-18T18:00:00Z";
    calibration.settings.plan = plan;
    // The thru's readings are only filler; what counts is that its presence does not stand in for
    // any of the three reflection standards.
    measure::store_standard(&calibration, standard("thru", plan, open_standard));
    std::vector<measure::OnePortErrorTerms> terms;
    std::string why;
    EXPECT_FALSE(measure::reflection_terms(calibration, &terms, &why));
    EXPECT_EQ(why, "the calibration lacks the open, the short and the load");

    measure::store_standard(&calibration, standard("short", plan, short_standard));
    // The short was stored first, yet the missing ones are still listed with the open ahead of the
    // load.
    EXPECT_EQ(measure::missing_reflection_standards(calibration),
              (std::vector<std::string>{"open", "load"}));
    EXPECT_FALSE(measure::reflection_terms(calibration, &terms, &why));
    EXPECT_EQ(why, "the calibration lacks the open and the load");
    measure::store_standard(&calibration, standard("open", plan, open_standard));
    measure::store_standard(&calibration, standard("load", plan, load_standard));

    // Through the file and back: every standard, the thru's too.
    measure::Calibration read;
    ASSERT_TRUE(measure::parse_calibration(measure::format_calibration(calibration), &read, &why)) << why;
    EXPECT_EQ(read.standards.size(), 4u);
    EXPECT_NE(measure::find_standard(read, "thru"), nullptr);
    // The terms come from the parsed copy, so digits lost in the text would show up as errors in
    // the corrected reflection below.
    ASSERT_TRUE(measure::reflection_terms(read, &terms, &why)) << why;
    ASSERT_EQ(terms.size(), plan.frequencyHz.size());
    const measure::Trace trace = raw_trace(plan);
    for (std::size_t i = 0; i < terms.size(); ++i) {
        const Complex s11 = measure::reflection_at(trace, i, &terms);
        EXPECT_NEAR(std::abs(s11 - device(plan.frequencyHz[i])), 0.0, 1e-9) << plan.frequencyHz[i];
        const Complex raw = measure::raw_reflection(fixture(plan.frequencyHz[i]), device(plan.frequencyHz[i]));
        // Without terms the raw reading comes back. It has only been through decibels and degrees,
        // not through the file's text or the solver, hence the tighter limit.
        EXPECT_NEAR(std::abs(measure::reflection_at(trace, i, nullptr) - raw), 0.0, 1e-12) << "uncorrected";
    }

    // A short measured where the open should have been: refused with the
    // frequency.
    measure::store_standard(&read, standard("open", plan, short_standard));
    EXPECT_FALSE(measure::reflection_terms(read, &terms, &why));
    EXPECT_EQ(why, "at " + std::to_string(plan.frequencyHz[0]) + " Hz the open and the short read alike");
}

TEST(ReflectionFiles, S1pReadsBackInEachFormatAndLeavesOutWhatIsNotMeasured) {
    const measure::FrequencyPlan plan = plan_of(12);
    measure::Trace trace = raw_trace(plan);
    std::vector<Complex> s11;
    for (const std::uint32_t f : plan.frequencyHz) s11.push_back(device(f));
    s11[3] = 0.0;  // a perfect match: -300 dB in DB
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Point 7 is marked as unmeasured in three places: the reflection, the trace's magnitude and
    // the range flag. The flag of -1 is what the reason in the file's text is checked against.
    s11[7] = Complex(nan, nan);
    trace.s21Db[7] = nan;
    trace.magnitudeRange[7] = -1;
    for (const measure::TouchstoneFormat format :
         {measure::TouchstoneFormat::Db, measure::TouchstoneFormat::Ma, measure::TouchstoneFormat::Ri}) {
        const std::string text = measure::touchstone_s1p_text(trace, s11, format, {"a reflection sweep"});
        TouchstoneFile file;
        std::string why;
        ASSERT_TRUE(read_touchstone(text, 1, &file, &why)) << why << "\n" << text;
        ASSERT_EQ(file.records.size(), s11.size() - 1) << text;
        // Counts records while i counts plan points. Past the gap they differ by one: point 8 is
        // record 7.
        std::size_t r = 0;
        for (std::size_t i = 0; i < s11.size(); ++i) {
            if (i == 7) continue;
            const TouchstoneRecord& record = file.records[r++];
            EXPECT_EQ(record.frequencyHz, plan.frequencyHz[i]);
            ASSERT_EQ(record.values.size(), 1u);
            // 9 significant digits a number.
            EXPECT_NEAR(std::abs(record.values[0] - s11[i]), 0.0, 1e-8) << i << "\n" << text;
        }
        EXPECT_NE(text.find("! " + std::to_string(plan.frequencyHz[7]) +
                            " Hz left out: the magnitude converter read below its range"),
                  std::string::npos)
            << text;
    }
}

TEST(ReflectionFiles, CsvHasTheReflectionColumns) {
    // This header is for both converters. The rows below select the first one alone, so they leave
    // out the four adc2 fields and end after seven: word, counts, microvolts, range and three
    // times.
    EXPECT_EQ(measure::reflection_csv_header(OSTREL_ADC_BOTH),
              "frequency_hz,planned_hz,tuning_word,s11_db,s11_deg,return_loss_db,vswr,z_re_ohm,"
              "z_im_ohm,calibrated,adc1_word,adc1_counts,adc1_uv,adc1_range,adc2_word,adc2_counts,adc2_uv,"
              "adc2_range,dds_us,start_us,done_us\n");
    const measure::FrequencyPlan plan = plan_of(2);
    measure::Trace trace = raw_trace(plan);
    measure::PointResult point;
    // The second of two points, so a row that took its values from the start of the trace would
    // not match.
    point.index = 1;
    point.tuningWord = plan.tuningWords[1];
    point.magnitude.lastWord = 0x12345678;
    const std::string prefix = std::to_string(trace.frequencyHz[1]) + ".000," +
                               std::to_string(trace.plannedHz[1]) + "," +
                               std::to_string(plan.tuningWords[1]) + ",";
    EXPECT_EQ(measure::reflection_csv_row(OSTREL_ADC_FIRST, point, trace, Complex(0, -0.5)),
              prefix + "-6.020600,-90.000000,6.020600,3.000000,30.0000,-40.0000,0,0x12345678,0,0,0,0,0,0\n");
    // The calibrated column follows this flag; the reflection passed in is written as given. The
    // next row also pins that infinite values are written as inf.
    trace.calibrated = true;
    EXPECT_EQ(measure::reflection_csv_row(OSTREL_ADC_FIRST, point, trace, Complex(1, 0)),
              prefix + "0.000000,0.000000,0.000000,inf,inf,inf,1,0x12345678,0,0,0,0,0,0\n");
}

}  // namespace

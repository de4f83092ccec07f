// What the layer writes: Touchstone files read back by the tests' own
// reader, the CSV's columns, time stamps.
#include <gtest/gtest.h>

#include <cmath>

#include "measure/formats/csv_format.h"
#include "measure/formats/file_head.h"
#include "measure/formats/touchstone.h"
#include "synthetic.h"
#include "touchstone_reader.h"

namespace {

// Four points: the second too strong for the magnitude converter.
measure::Trace small_trace() {
    // A magnitude of 2000 is about 66 dB, or -1.32 V at the default -20000 uV per dB, which is
    // below the converter's range. The other three points can be read.
    const measure::DetectorModel model;
    measure::Trace trace = synthetic::measured(
        {1000000, 2000000, 3000000, 4000000},
        {std::polar(0.5, 0.3), std::polar(2000.0, 0.0), std::polar(1e-3, -2.5), std::polar(1.0, 3.1)},
        model, 0);
    // The delay comes from the phases of neighbouring points, so it is worked out once the whole
    // trace exists.
    measure::update_group_delay(&trace);
    return trace;
}

TEST(Touchstone, EachFormatReadsBackWithTheSameValues) {
    const measure::Trace trace = small_trace();
    for (const measure::TouchstoneFormat format :
         {measure::TouchstoneFormat::Db, measure::TouchstoneFormat::Ma, measure::TouchstoneFormat::Ri}) {
        const std::string text = measure::touchstone_text(trace, format, {"plan: a test", "measured: today"});
        TouchstoneFile file;
        std::string why;
        ASSERT_TRUE(read_touchstone(text, 2, &file, &why)) << why << "\n" << text;
        EXPECT_EQ(file.parameter, "S");
        EXPECT_EQ(file.referenceOhms, 50.0);
        EXPECT_EQ(file.comments.front(), "plan: a test");
        // The loop below indexes three records, so the test must stop here on another count.
        ASSERT_EQ(file.records.size(), 3u) << text;  // the point out of range left out
        EXPECT_NE(text.find("! 2000000 Hz left out: the magnitude converter read below its range"), std::string::npos);
        // Record numbers and trace indexes part after the left-out point: record 1 is trace point
        // 2.
        const std::size_t kept[] = {0, 2, 3};
        for (std::size_t r = 0; r < 3; ++r) {
            const TouchstoneRecord& record = file.records[r];
            EXPECT_EQ(record.frequencyHz, trace.frequencyHz[kept[r]]);
            ASSERT_EQ(record.values.size(), 4u);
            // A two-port record holds S11, S21, S12 and S22 in that order, so index 1 is S21.
            // Comparing complex values lets one check serve all three formats.
            EXPECT_LT(std::abs(record.values[1] - measure::s21_at(trace, kept[r])), 1e-9) << text;
            // The other three were not measured and must read as nothing. Zero has no value in dB,
            // so the bound of 1e-12 accepts any level below -240 dB.
            for (const std::size_t unmeasured : {0, 2, 3}) EXPECT_LT(std::abs(record.values[unmeasured]), 1e-12);
        }
    }
}

TEST(Csv, HeaderAndRowCarryRfAndRawColumns) {
    measure::Trace trace = small_trace();
    measure::PointResult point;
    // The index picks the trace point the RF columns come from, here the one out of range; the
    // tuning word, raw readings and stamps come from the point itself.
    point.index = 1;
    point.tuningWord = 23860929;
    point.magnitude.lastWord = 0x3FFFFFFF;
    point.magnitude.range = 1;
    point.phase.microvolts = -25;
    point.ddsStamp = 10;
    point.startStamp = 20;
    point.doneStamp = 30;
    // The mask chooses the raw columns: both converters, or one of them, while the RF and stamp
    // columns stay.
    EXPECT_EQ(measure::csv_header(OSTREL_ADC_BOTH),
              "frequency_hz,planned_hz,tuning_word,s21_db,s21_deg,group_delay_ns,calibrated,"
              "adc1_word,adc1_counts,adc1_uv,adc1_range,adc2_word,adc2_counts,adc2_uv,adc2_range,"
              "dds_us,start_us,done_us\n");
    EXPECT_EQ(measure::csv_header(OSTREL_ADC_FIRST),
              "frequency_hz,planned_hz,tuning_word,s21_db,s21_deg,group_delay_ns,calibrated,"
              "adc1_word,adc1_counts,adc1_uv,adc1_range,dds_us,start_us,done_us\n");
    EXPECT_EQ(measure::csv_header(OSTREL_ADC_SECOND),
              "frequency_hz,planned_hz,tuning_word,s21_db,s21_deg,group_delay_ns,calibrated,"
              "adc2_word,adc2_counts,adc2_uv,adc2_range,dds_us,start_us,done_us\n");
    // Out of the magnitude converter's range: no |S21|, no phase (the
    // phase detector has no usable signal) and no delay.
    std::string row = measure::csv_row(OSTREL_ADC_BOTH, point, trace);
    // The first 43 characters are the seven columns up to calibrated, with the comma after it.
    EXPECT_EQ(row.substr(0, 43), "2000000.000,2000000,23860929,nan,nan,nan,0,") << row;
    // Stepping back two characters from the first hexadecimal word takes in ",0", the calibrated
    // column.
    EXPECT_EQ(row.substr(row.find(",0x") - 2), ",0,0x3FFFFFFF,0,0,1,0x00000000,0,-25,0,10,20,30\n");
    point.index = 0;
    // The magnitude is still printed without its converter's raw columns, as it is taken from the
    // trace. The phase of 0.3 rad is 17.18873 degrees, or -85943.7 uV; rounded to -85944 uV it
    // reads 17.188800.
    row = measure::csv_row(OSTREL_ADC_SECOND, point, trace);
    // No delay either: the only neighbour has no phase.
    EXPECT_EQ(row.substr(0, row.find(",0x")), "1000000.000,1000000,23860929,-6.020600,17.188800,nan,0");
    // The last column follows the trace's flag alone; the values before it stay the same.
    trace.calibrated = true;
    row = measure::csv_row(OSTREL_ADC_SECOND, point, trace);
    EXPECT_EQ(row.substr(0, row.find(",0x")), "1000000.000,1000000,23860929,-6.020600,17.188800,nan,1");
}

TEST(SweepDescription, TimeStampsInUtc) {
    // The dates try the leap year rules: 2000 has a 29 February, being divisible by 400, while
    // 2100 has none, so the last case is one second before 1 March.
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {{0, "1970-01-01T00:00:00Z"},
                 {951782400, "2000-02-29T00:00:00Z"},
                 {1798043531, "2026-12-23T16:32:11Z"},
                 {4107542399, "2100-02-28T23:59:59Z"}};
    for (const auto& c : cases) EXPECT_EQ(measure::utc_timestamp(c.seconds), c.text) << c.seconds;
}

}  // namespace

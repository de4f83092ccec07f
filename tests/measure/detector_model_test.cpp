// The detector model and the attenuator correction, by a table of readings
// worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "measure/traces/detector_model.h"

namespace {

// The defaults make a usable reading; a range other than 0, or read as false, makes one without a
// value.
measure::ConverterReading reading(std::int32_t microvolts, std::int32_t range = 0, bool read = true) {
    measure::ConverterReading r;
    r.read = read;
    r.microvolts = microvolts;
    r.range = range;
    return r;
}

TEST(DetectorModel, MicrovoltsToDbWithTheAttenuatorTakenOff) {
    measure::DetectorModel shifted;
    shifted.magnitudeMicrovoltsPerDb = 25000.0;
    shifted.magnitudeMicrovoltsAt0Db = -500000.0;
    shifted.attenuationStepDb = 6.0;
    const measure::DetectorModel standard;
    // With the default model 20000 uV is -1 dB and each attenuator step is 10 dB. So 1250000 uV at
    // code 7 is -62.5 dB at the detector plus 70, or 7.5 dB.
    const struct {
        const measure::DetectorModel* model;
        std::int32_t microvolts;
        int attenuation;
        double db;
    } cases[] = {
        {&standard, 0, 0, 0.0},
        {&standard, 20000, 0, -1.0},
        {&standard, 420000, 2, -1.0},    // -21 dB at the detector, 20 dB of it the attenuator's
        {&standard, -140000, 0, 7.0},
        {&standard, 1250000, 7, 7.5},
        {&shifted, -500000, 0, 0.0},
        {&shifted, -550000, 3, 16.0},   // -2 dB at the detector plus 3 steps of 6 dB
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(measure::magnitude_db(*c.model, reading(c.microvolts), c.attenuation), c.db, 1e-12)
            << c.microvolts << " uV, code " << c.attenuation;
    }
}

TEST(DetectorModel, MicrovoltsToDegreesWrapped) {
    measure::DetectorModel offset;
    offset.phaseMicrovoltsAt0Degrees = 100000.0;
    const measure::DetectorModel standard;
    // The default slope is -5000 uV per degree: 1000000 uV is -200 degrees, which wraps to 160.
    // Both -180 and 180 come out as 180, so the range leaves out -180. With the offset, -850000 uV
    // is 950000 below the intercept: 190 degrees, wrapped to -170.
    const struct {
        const measure::DetectorModel* model;
        std::int32_t microvolts;
        double degrees;
    } cases[] = {
        {&standard, 0, 0.0},         {&standard, -450000, 90.0},  {&standard, 900000, 180.0},
        {&standard, -900000, 180.0}, {&standard, 1000000, 160.0}, {&offset, 100000, 0.0},
        {&offset, 1000000, 180.0},   {&offset, -850000, -170.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(measure::phase_degrees(*c.model, reading(c.microvolts)), c.degrees, 1e-12) << c.microvolts;
    }
}

TEST(DetectorModel, OutOfRangeOrUnreadIsNoNumber) {
    const measure::DetectorModel model;
    // All three hold 0 uV, which would be a valid 0 dB and 0 degrees, so NaN can only come from
    // the range or the read flag.
    for (const measure::ConverterReading& r : {reading(0, -1), reading(0, 1), reading(0, 0, false)}) {
        EXPECT_TRUE(std::isnan(measure::magnitude_db(model, r, 0)));
        EXPECT_TRUE(std::isnan(measure::phase_degrees(model, r)));
    }
}

TEST(DetectorModel, RefusesUnusableModels) {
    measure::DetectorModel model;
    EXPECT_EQ(measure::check_detector_model(model), "");
    model.phaseMicrovoltsPerDegree = 0.0;
    EXPECT_NE(measure::check_detector_model(model).find("phase detector's slope"), std::string::npos);
    // Starting again from the defaults removes the zero phase slope, which could otherwise be the
    // fault reported.
    model = measure::DetectorModel();
    model.magnitudeMicrovoltsAt0Db = NAN;
    EXPECT_NE(measure::check_detector_model(model).find("intercept"), std::string::npos);
}

}  // namespace

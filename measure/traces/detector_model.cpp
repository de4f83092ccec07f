/*
 * Converts raw converter readings into decibels and degrees along the model's straight lines. Both
 * conversions give NaN for a reading that was not taken or was out of range, and they divide by
 * the model's slopes, so check_detector_model should have accepted the model first.
 */
#include "measure/traces/detector_model.h"

#include <cmath>
#include <limits>

namespace measure {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool usable(const ConverterReading& reading) { return reading.read && reading.range == 0; }

}  // namespace

std::string check_detector_model(const DetectorModel& model) {
    // The slopes are divisors, hence the test for 0; a negative slope is accepted.
    const auto slope = [](double value) { return std::isfinite(value) && value != 0.0; };
    if (!slope(model.magnitudeMicrovoltsPerDb)) return "the magnitude detector's slope must be a number other than 0";
    if (!slope(model.phaseMicrovoltsPerDegree)) return "the phase detector's slope must be a number other than 0";
    if (!std::isfinite(model.magnitudeMicrovoltsAt0Db) || !std::isfinite(model.phaseMicrovoltsAt0Degrees)) {
        return "a detector's intercept must be a number";
    }
    if (!std::isfinite(model.attenuationStepDb)) return "the attenuator step must be a number";
    return "";
}

double magnitude_db(const DetectorModel& model, const ConverterReading& reading,
                    int attenuationCode) {
    if (!usable(reading)) return kNaN;
    // With a slope of 30000 and 900000 uV at 0 dB, 600000 uV reads -10 dB; attenuation code 1 with
    // a 10 dB step brings it back to 0 dB.
    return (reading.microvolts - model.magnitudeMicrovoltsAt0Db) / model.magnitudeMicrovoltsPerDb +
           model.attenuationStepDb * attenuationCode;
}

double phase_degrees(const DetectorModel& model, const ConverterReading& reading) {
    if (!usable(reading)) return kNaN;
    return wrap_degrees((reading.microvolts - model.phaseMicrovoltsAt0Degrees) /
                        model.phaseMicrovoltsPerDegree);
}

double wrap_degrees(double degrees) {
    // fmod keeps the sign and leaves less than one turn, so a single correction is enough: 270
    // becomes -90, and -180 becomes 180.
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped > 180.0) wrapped -= 360.0;
    if (wrapped <= -180.0) wrapped += 360.0;
    return wrapped;
}

}  // namespace measure

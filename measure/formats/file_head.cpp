/*
 * Words a sweep's time, plan, calibration and settings for the heads of its files. sweep_time
 * gives the seconds and utc_timestamp turns them into text, which describe_sweep takes ready made
 * as its date. The describe_sweep that takes a standard words it through calibration_state and
 * passes it to the other overload, which builds the lines.
 */
#include "measure/formats/file_head.h"

#include <cstdlib>
#include <ctime>

#include "measure/plans/frequency_text.h"
#include "measure/formats/file_numbers.h"
#include "ostrel.h"

namespace measure {
namespace {

// Holds for 0 to 99 only: 100 would make the first character ':' instead of a digit.
std::string two_digits(std::int64_t value) {
    return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

}  // namespace

std::int64_t sweep_time() {
    const char* fixed = std::getenv("SOURCE_DATE_EPOCH");
    if (fixed != nullptr && *fixed != '\0') {
        char* end = nullptr;
        const long long seconds = std::strtoll(fixed, &end, 10);
        // The number must reach the end of the text: "12x", like a negative value, is ignored and
        // the clock is used.
        if (*end == '\0' && seconds >= 0) return seconds;
    }
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::string utc_timestamp(std::int64_t secondsSinceEpoch) {
    // The civil date of a day count (days since 1970-01-01), by eras of
    // 400 years.
    const std::int64_t days = secondsSinceEpoch / 86400;
    // Division and remainder round toward zero, so the seconds must not be negative, or the time
    // of day would be too.
    const std::int64_t second = secondsSinceEpoch % 86400;
    // Moves day 0 to 1 March of year 0. With years starting in March, the leap day comes last and
    // does not shift the other months. For 1970-01-01, z is 719468, era 4 and dayOfEra 135080.
    const std::int64_t z = days + 719468;
    const std::int64_t era = z / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    // Takes the leap days out before dividing by 365; otherwise the last day of a leap year would
    // fall into the next. Here 135080 - 92 + 3 - 0 gives year 369 of the era, and dayOfYear comes
    // to 306.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months from March span 153 days, which this uses to find the month without a table. Day
    // 306 gives mp 10, which is January, and day 1.
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next calendar year:
    // 369 + 1600 + 1 is 1970.
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return std::to_string(year) + "-" + two_digits(month) + "-" + two_digits(day) + "T" +
           two_digits(second / 3600) + ":" + two_digits(second / 60 % 60) + ":" +
           two_digits(second % 60) + "Z";
}

std::string plan_summary(const FrequencyPlan& plan) {
    const std::size_t n = plan.plannedHz.size();
    if (n == 0) return "no points";
    // front and back need at least one point, which the return above ensures.
    const std::string span = n == 1 ? format_frequency(plan.plannedHz.front())
                                    : format_frequency(plan.plannedHz.front()) + " to " +
                                          format_frequency(plan.plannedHz.back());
    return span + ", " + std::to_string(n) + (n == 1 ? " point, " : " points, ") +
           spacing_name(plan.spacing);
}

std::string calibration_state(const CalibrationStandard* thru) {
    if (thru == nullptr) return "uncalibrated";
    return "calibrated with the thru of " + thru->measuredAt;
}

std::vector<std::string> describe_sweep(const CalibrationSettings& settings,
                                        const CalibrationStandard* thru, const std::string& date) {
    return describe_sweep(settings, calibration_state(thru), date);
}

std::vector<std::string> describe_sweep(const CalibrationSettings& settings,
                                        const std::string& calibrationState, const std::string& date) {
    const DetectorModel& model = settings.detector;
    // exact_number keeps each setting's full precision, so the printed value reads back as the
    // same double.
    return {
        "Ostrel vector network analyser, library version " + std::to_string(OstrelVersion()),
        "plan: " + plan_summary(settings.plan) + ", reference clock " +
            format_frequency(settings.plan.referenceClockHz),
        "attenuation code " + std::to_string(settings.attenuationCode) + " (" +
            exact_number(model.attenuationStepDb) + " dB a step, taken back off)",
        "detectors: " + exact_number(model.magnitudeMicrovoltsPerDb) + " uV/dB through " +
            exact_number(model.magnitudeMicrovoltsAt0Db) + " uV at 0 dB, " +
            exact_number(model.phaseMicrovoltsPerDegree) + " uV/degree through " +
            exact_number(model.phaseMicrovoltsAt0Degrees) + " uV at 0 degrees",
        calibrationState,
        "measured: " + date,
    };
}

}  // namespace measure

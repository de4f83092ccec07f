// The defaults as docs/measurement.md states them are the values the front
// ends take (measure/defaults.h): its table and the constants agree row by
// row, and every constant has its row.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "measure/defaults.h"
#include "measure/formats/file_numbers.h"

namespace {

// The "## Defaults" section's table: setting -> value.
std::map<std::string, std::string> documented_defaults() {
    // A file that does not open is recorded here, and the empty map then fails the comparison too.
    std::ifstream file(OSTREL_MEASUREMENT_DOC);
    EXPECT_TRUE(file) << OSTREL_MEASUREMENT_DOC;
    std::map<std::string, std::string> values;
    bool inSection = false;
    for (std::string line; std::getline(file, line);) {
        // Each second-level heading sets the flag anew, so the next one ends the section. A "### "
        // heading does not match and leaves it as it is.
        if (line.rfind("## ", 0) == 0) inSection = line == "## Defaults";
        if (!inSection || line.rfind("| ", 0) != 0) continue;
        // Dropping the leading "| " makes the first cell the setting: "| points | 11 |" gives
        // "points " and " 11 ".
        std::istringstream cells(line.substr(2));
        std::string setting, value;
        std::getline(cells, setting, '|');
        std::getline(cells, value, '|');
        const auto trim = [](std::string text) {
            // Text of spaces alone becomes empty: the first erase clears it, and npos + 1 wraps to
            // 0 in the second.
            text.erase(0, text.find_first_not_of(' '));
            text.erase(text.find_last_not_of(' ') + 1);
            return text;
        };
        // The heading row is left out; a setting listed twice keeps its last value.
        if (trim(setting) != "setting") values[trim(setting)] = trim(value);
    }
    return values;
}

TEST(Defaults, TheDocumentedTableIsTheConstants) {
    // Values are compared as text, so the table must write whole numbers as std::to_string does,
    // without separators or units.
    const std::map<std::string, std::string> constants = {
        {"start frequency", std::to_string(measure::kDefaultStartHz)},
        {"stop frequency", std::to_string(measure::kDefaultStopHz)},
        {"points", std::to_string(measure::kDefaultPoints)},
        {"reference clock", std::to_string(measure::kDefaultReferenceClockHz)},
        {"ADC speed code", std::to_string(measure::kDefaultSpeedCode)},
        {"settle delay", std::to_string(measure::kDefaultSettleMicroseconds)},
        {"averages", std::to_string(measure::kDefaultAverages)},
        {"time-out", std::to_string(measure::kDefaultTimeoutMilliseconds)},
        {"retries", std::to_string(measure::kDefaultRetries)},
        {"magnitude slope", measure::exact_number(measure::kDefaultMagnitudeMicrovoltsPerDb)},
        {"magnitude at 0 dB", measure::exact_number(measure::kDefaultMagnitudeMicrovoltsAt0Db)},
        {"phase slope", measure::exact_number(measure::kDefaultPhaseMicrovoltsPerDegree)},
        {"phase at 0 degrees", measure::exact_number(measure::kDefaultPhaseMicrovoltsAt0Degrees)},
        {"attenuation step", measure::exact_number(measure::kDefaultAttenuationStepDb)},
        {"group delay aperture", std::to_string(measure::kDefaultGroupDelayAperture)},
    };
    // Comparing whole maps fails on a missing row, an extra row or a different value alike.
    EXPECT_EQ(documented_defaults(), constants);
}

}  // namespace

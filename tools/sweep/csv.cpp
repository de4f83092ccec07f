#include "csv.h"

#include <cinttypes>
#include <cstdio>

namespace sweep {
namespace {

std::string adc_columns(const char* name) {
    const std::string n = name;
    return "," + n + "_word," + n + "_counts," + n + "_uv," + n + "_range";
}

std::string adc_values(const AdcPoint& adc) {
    char text[80];
    std::snprintf(text, sizeof text, ",0x%08" PRIX32 ",%" PRId32 ",%" PRId32 ",%" PRId32,
                  adc.lastWord, adc.counts, adc.microvolts, adc.range);
    return text;
}

}  // namespace

std::string csv_header(const Options& options) {
    std::string header = "frequency_hz,tuning_word";
    if (measures_magnitude(options)) header += adc_columns("adc1");
    if (measures_phase(options)) header += adc_columns("adc2");
    return header + ",dds_us,start_us,done_us\n";
}

std::string csv_row(const Options& options, const PointResult& point) {
    std::string row = std::to_string(point.frequencyHz) + "," + std::to_string(point.tuningWord);
    if (measures_magnitude(options)) row += adc_values(point.magnitude);
    if (measures_phase(options)) row += adc_values(point.phase);
    return row + "," + std::to_string(point.ddsStamp) + "," + std::to_string(point.startStamp) + "," +
           std::to_string(point.doneStamp) + "\n";
}

}  // namespace sweep

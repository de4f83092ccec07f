#include "measure/csv_format.h"

#include <cinttypes>
#include <cstdio>

#include "measure/number_format.h"

namespace measure {
namespace {

constexpr int kDecimals = 6;  // dB, degrees
constexpr int kDelayDecimals = 4;  // ns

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

bool reads_magnitude(int selector) { return selector != OSTREL_ADC_SECOND; }
bool reads_phase(int selector) { return selector != OSTREL_ADC_FIRST; }

}  // namespace

std::string csv_header(int selector) {
    std::string header = "frequency_hz,planned_hz,tuning_word,s21_db,s21_deg,group_delay_ns";
    if (reads_magnitude(selector)) header += adc_columns("adc1");
    if (reads_phase(selector)) header += adc_columns("adc2");
    return header + ",dds_us,start_us,done_us\n";
}

std::string csv_row(int selector, const PointResult& point, const Trace& trace) {
    const std::size_t i = point.index;
    std::string row = std::to_string(trace.frequencyHz[i]) + "," + std::to_string(trace.plannedHz[i]) +
                      "," + std::to_string(point.tuningWord) + "," +
                      fixed_number(trace.s21Db[i], kDecimals) + "," +
                      fixed_number(trace.s21Deg[i], kDecimals) + "," +
                      fixed_number(trace.groupDelayNs[i], kDelayDecimals);
    if (reads_magnitude(selector)) row += adc_values(point.magnitude);
    if (reads_phase(selector)) row += adc_values(point.phase);
    return row + "," + std::to_string(point.ddsStamp) + "," + std::to_string(point.startStamp) + "," +
           std::to_string(point.doneStamp) + "\n";
}

}  // namespace measure

/*
 * Writes a sweep as CSV text, a header line and then a row for each point handed in. The selector
 * decides which converters' column groups appear, so the header and the rows must be made with the
 * same selector for the columns to line up.
 */
#include "measure/csv_format.h"


#include "measure/number_format.h"

namespace measure {
namespace {

constexpr int kDecimals = 6;  // dB, degrees
constexpr int kDelayDecimals = 4;  // ns

std::string adc_columns(const char* name) {
    const std::string n = name;
    return "," + n + "_word," + n + "_counts," + n + "_uv," + n + "_range";
}

void append_adc(std::string* row, const AdcPoint& adc) {
    static const char kHex[] = "0123456789ABCDEF";
    *row += ",0x";
    // Writes eight digits, highest four bits first, keeping leading zeros: 0x1A becomes
    // 0x0000001A.
    for (int shift = 28; shift >= 0; shift -= 4) row->push_back(kHex[(adc.lastWord >> shift) & 0xF]);
    for (const std::int32_t value : {adc.counts, adc.microvolts, adc.range}) {
        row->push_back(',');
        append_integer(row, value);
    }
}

// Each test excludes only the opposite single-converter selector, so a value that is neither
// constant selects both groups.
bool reads_magnitude(int selector) { return selector != OSTREL_ADC_SECOND; }
bool reads_phase(int selector) { return selector != OSTREL_ADC_FIRST; }

}  // namespace

std::string csv_header(int selector) {
    std::string header = "frequency_hz,planned_hz,tuning_word,s21_db,s21_deg,group_delay_ns,calibrated";
    if (reads_magnitude(selector)) header += adc_columns("adc1");
    if (reads_phase(selector)) header += adc_columns("adc2");
    return header + ",dds_us,start_us,done_us\n";
}

// point.index picks the entries of the trace's vectors and must lie inside all of them. The fields
// follow the order of csv_header; change the two together.
std::string csv_row(int selector, const PointResult& point, const Trace& trace) {
    const std::size_t i = point.index;
    std::string row;
    row.reserve(160);
    for (const std::uint32_t value : {trace.frequencyHz[i], trace.plannedHz[i], point.tuningWord}) {
        append_integer(&row, value);
        row += ',';
    }
    append_fixed(&row, trace.s21Db[i], kDecimals);
    row += ',';
    append_fixed(&row, trace.s21Deg[i], kDecimals);
    row += ',';
    append_fixed(&row, trace.groupDelayNs[i], kDelayDecimals);
    row += trace.calibrated ? ",1" : ",0";
    if (reads_magnitude(selector)) append_adc(&row, point.magnitude);
    if (reads_phase(selector)) append_adc(&row, point.phase);
    for (const std::uint32_t stamp : {point.ddsStamp, point.startStamp, point.doneStamp}) {
        row += ',';
        append_integer(&row, stamp);
    }
    row += '\n';
    return row;
}

}  // namespace measure

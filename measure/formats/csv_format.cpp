/*
 * Builds the header and rows of a sweep's CSV, for transmission or reflection, around one shared
 * frame. header_of and row_of lay out the common columns in the same order and use the same
 * selector tests, which keeps headings and values aligned. The public functions supply the RF
 * part, as heading text or as a lambda. That heading text ends with "calibrated", while row_of
 * writes its value, so the two must change together.
 */
#include "measure/formats/csv_format.h"


#include "measure/formats/file_numbers.h"
#include "measure/readouts/reflection_readouts.h"

namespace measure {
namespace {

constexpr int kDecimals = 6;  // dB, degrees
constexpr int kDelayDecimals = 4;  // ns
constexpr int kOhmDecimals = 4;
constexpr int kHertzDecimals = 3;  // a synthesised frequency to the millihertz

// The order must match append_adc: word, counts, microvolts, range. Each name brings its own
// leading comma.
std::string adc_columns(const char* name) {
    const std::string n = name;
    return "," + n + "_word," + n + "_counts," + n + "_uv," + n + "_range";
}

void append_adc(std::string* row, const AdcPoint& adc) {
    static const char kHex[] = "0123456789ABCDEF";
    *row += ",0x";
    // Eight hex digits from the top four bits down, with leading zeros kept: 0x1A is written
    // 0x0000001A.
    for (int shift = 28; shift >= 0; shift -= 4) row->push_back(kHex[(adc.lastWord >> shift) & 0xF]);
    for (const std::int32_t value : {adc.counts, adc.microvolts, adc.range}) {
        row->push_back(',');
        append_integer(row, value);
    }
}

// Each test excludes only the other converter, so OSTREL_ADC_BOTH passes both and gives two groups
// of columns.
bool reads_magnitude(int selector) { return selector != OSTREL_ADC_SECOND; }
bool reads_phase(int selector) { return selector != OSTREL_ADC_FIRST; }

std::string header_of(int selector, const char* rfColumns) {
    std::string header = std::string("frequency_hz,planned_hz,tuning_word,") + rfColumns;
    if (reads_magnitude(selector)) header += adc_columns("adc1");
    if (reads_phase(selector)) header += adc_columns("adc2");
    return header + ",dds_us,start_us,done_us\n";
}

// A row's columns: the point's frequencies and tuning word, then `rf`
// (which appends the RF values, without a comma before the first), then
// whether the trace is calibrated, then the raw columns.
template <typename RfValues>
std::string row_of(int selector, const PointResult& point, const Trace& trace, RfValues rf) {
    // The index picks this point's values from the trace's arrays without a bounds check, so the
    // trace must already hold the point.
    const std::size_t i = point.index;
    std::string row;
    // Only spares regrowth while appending; a longer row still comes out whole.
    row.reserve(200);
    append_fixed(&row, trace.synthesisedHz[i], kHertzDecimals);
    for (const std::uint32_t value : {trace.plannedHz[i], point.tuningWord}) {
        row += ',';
        append_integer(&row, value);
    }
    row += ',';
    rf(&row);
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

}  // namespace

std::string csv_header(int selector) {
    return header_of(selector, "s21_db,s21_deg,group_delay_ns,calibrated");
}

std::string csv_row(int selector, const PointResult& point, const Trace& trace) {
    const std::size_t i = point.index;
    return row_of(selector, point, trace, [&](std::string* row) {
        append_fixed(row, trace.s21Db[i], kDecimals);
        *row += ',';
        append_fixed(row, trace.s21Deg[i], kDecimals);
        *row += ',';
        append_fixed(row, trace.groupDelayNs[i], kDelayDecimals);
    });
}

std::string reflection_csv_header(int selector) {
    return header_of(selector, "s11_db,s11_deg,return_loss_db,vswr,z_re_ohm,z_im_ohm,calibrated");
}

std::string reflection_csv_row(int selector, const PointResult& point, const Trace& trace,
                               std::complex<double> s11, double referenceOhm) {
    // The RF values come from `s11` alone; the trace supplies the frequencies and the calibrated
    // mark. The lambda may hold the readout by reference because row_of calls it before returning.
    const ReflectionReadout readout = reflection_readout(s11, referenceOhm);
    return row_of(selector, point, trace, [&](std::string* row) {
        append_fixed(row, readout.s11Db, kDecimals);
        *row += ',';
        append_fixed(row, readout.s11Degrees, kDecimals);
        *row += ',';
        append_fixed(row, readout.returnLossDb, kDecimals);
        *row += ',';
        append_fixed(row, readout.vswr, kDecimals);
        *row += ',';
        append_fixed(row, readout.resistanceOhm, kOhmDecimals);
        *row += ',';
        append_fixed(row, readout.reactanceOhm, kOhmDecimals);
    });
}

}  // namespace measure

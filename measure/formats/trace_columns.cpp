/*
 * Builds the CSV text for the reference, maths and smoothing columns, the names in one function
 * and a row's values in another. Both test the same fields of TraceColumns in the same order, so a
 * change to one needs the same change to the other or values land under the wrong names. Complex
 * values go through one helper that writes the dB and degrees pair.
 */
#include "measure/formats/trace_columns.h"

#include <cmath>

#include "measure/formats/file_numbers.h"

namespace measure {
namespace {

constexpr int kDecimals = 6;  // dB, degrees, as the sweep's own columns
constexpr double kPi = 3.14159265358979323846;

const char* math_columns(TraceMath math) {
    switch (math) {
        case TraceMath::Divide: return ",data_over_reference_db,data_over_reference_deg";
        case TraceMath::Subtract: return ",data_minus_reference_db,data_minus_reference_deg";
        case TraceMath::None: break;
    }
    return "";
}

void append_db_deg(std::string* row, std::complex<double> value) {
    const double magnitude = std::abs(value);
    const bool known = std::isfinite(magnitude);
    *row += ',';
    // Zero is written as -300 dB because its logarithm would be minus infinity; 0.1 gives -20. A
    // magnitude that is not finite makes both columns nan.
    append_fixed(row, !known ? NAN : magnitude == 0.0 ? -300.0 : 20.0 * std::log10(magnitude), kDecimals);
    *row += ',';
    append_fixed(row, known ? std::arg(value) * 180.0 / kPi : NAN, kDecimals);
}

}  // namespace

std::string trace_columns_header(const TraceColumns& columns) {
    std::string header;
    if (columns.reference) header += std::string(",reference_db,reference_deg") + math_columns(columns.math);
    if (columns.smoothPercent > 0.0) header += ",smoothing_percent";
    return header;
}

void append_trace_columns(std::string* row, const TraceColumns& columns, std::complex<double> reference,
                          std::complex<double> math) {
    if (columns.reference) {
        append_db_deg(row, reference);
        if (columns.math != TraceMath::None) append_db_deg(row, math);
    }
    if (columns.smoothPercent > 0.0) {
        *row += ',';
        append_exact(row, columns.smoothPercent);
    }
}

}  // namespace measure

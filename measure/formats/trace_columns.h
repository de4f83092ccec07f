// The CSV's columns after the sweep's own, when a sweep is compared with a
// reference or smoothed: reference_db and reference_deg (the reference at
// the point), then the maths' dB and degrees (data_over_reference_db and
// _deg, or data_minus_reference_db and _deg), then smoothing_percent (the
// aperture the RF values were smoothed over). "nan" where there is no
// value.
#ifndef OSTREL_MEASURE_TRACE_COLUMNS_H
#define OSTREL_MEASURE_TRACE_COLUMNS_H

#include <complex>
#include <string>

#include "measure/traces/trace_math.h"

namespace measure {

struct TraceColumns {
    bool reference = false;
    TraceMath math = TraceMath::None;  // shown only with a reference
    double smoothPercent = 0.0;        // 0: not smoothed, no column
};

// The header's added names, each after a comma ("" when none).
std::string trace_columns_header(const TraceColumns& columns);

// Appends the added values of one row, each after a comma.
void append_trace_columns(std::string* row, const TraceColumns& columns, std::complex<double> reference,
                          std::complex<double> math);

}  // namespace measure

#endif

// The CSV of a sweep: a header, then one line a point.
//
// Columns: frequency_hz (what the synthesisers produce of the tuning word,
// to the millihertz: 9999999.991), planned_hz (whole hertz),
// tuning_word, s21_db, s21_deg (calibrated when the sweep is),
// group_delay_ns, calibrated (1 when a calibration was applied, else 0), then for each converter read adcN_word (the last raw
// result word), adcN_counts, adcN_uv (means over the point's readings within
// the range), adcN_range (-1 below, 0 within, +1 above), then dds_us,
// start_us and done_us (clock readings). A value that could not be measured
// is written "nan".
#ifndef OSTREL_MEASURE_CSV_FORMAT_H
#define OSTREL_MEASURE_CSV_FORMAT_H

#include <complex>
#include <string>

#include "measure/loop/measuring_loop.h"
#include "measure/traces/trace.h"

namespace measure {

// `selector`: which converters the sweep read (OSTREL_ADC_FIRST, _SECOND
// or _BOTH).
std::string csv_header(int selector);

// The row of `point`, whose RF values are the trace's at point.index (its
// group delay included, so the row of a point is whole once the next point
// is in the trace, or the sweep has ended).
std::string csv_row(int selector, const PointResult& point, const Trace& trace);

// A reflection sweep's CSV: s21_db, s21_deg and group_delay_ns give way to
// s11_db, s11_deg, return_loss_db, vswr, z_re_ohm and z_im_ohm (the
// readouts of `s11`, reflection_readouts.h: "inf" where VSWR or impedance
// are infinite); the other columns are the same, `calibrated` as the
// trace is marked.
std::string reflection_csv_header(int selector);
std::string reflection_csv_row(int selector, const PointResult& point, const Trace& trace,
                               std::complex<double> s11, double referenceOhm = 50.0);

}  // namespace measure

#endif

// The CSV of a sweep, point by point, for callers that hand on each point
// the moment it is measured and keep no trace: the measurement layer's rows
// (measure/csv_format.h) of the point converted on its own, so without a
// group delay (it needs the neighbours). The sweep tool itself writes the
// rows from its trace, group delay included.
#ifndef OSTREL_SWEEP_CSV_H
#define OSTREL_SWEEP_CSV_H

#include <string>

#include "loop_input.h"
#include "options.h"

namespace sweep {

std::string csv_header(const Options& options);
std::string csv_row(const Options& options, const PointResult& point);

}  // namespace sweep

#endif

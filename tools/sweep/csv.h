// The CSV that ostrel-sweep writes: a header, then one whole line a point.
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

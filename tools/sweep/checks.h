// What is checked before anything is measured, so that a sweep is never
// lost to a problem that was known at its start.
#ifndef OSTREL_SWEEP_CHECKS_H
#define OSTREL_SWEEP_CHECKS_H

#include <string>
#include <vector>

#include "measure/sweep_loop.h"
#include "options.h"

namespace sweep {

// -1 when every check passed; otherwise the exit code, having said why on
// stderr. Warns, and goes on, when the time-out is shorter than a reading
// takes on the simulated instrument.
int check_before_measuring(const Options& options, const std::vector<measure::PlannedPoint>& points);

// The first pair of neighbours with the same tuning word: the index of the
// second, or 0 when there is none.
std::size_t first_repeat(const std::vector<measure::PlannedPoint>& points);

// The longest a reading takes: the settle delay plus the conversion time of
// the speed code, as the simulated instrument's table gives it.
std::uint32_t reading_microseconds(const Options& options);

}  // namespace sweep

#endif

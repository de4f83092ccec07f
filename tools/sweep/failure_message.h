// The message of a sweep that stopped on a failed library call.
#ifndef OSTREL_SWEEP_FAILURE_MESSAGE_H
#define OSTREL_SWEEP_FAILURE_MESSAGE_H

#include <string>

#include "measure/sweep_loop.h"
#include "options.h"

namespace sweep {

// "the sweep stopped at point 4 of 10 (8.333333 MHz), reading 2 of 2:
// OstrelGetADCResult returned 2 (...)" with what the code means there.
std::string describe_failure(const measure::Failure& failure, const Options& options);

}  // namespace sweep

#endif

// What the sweep tool (and the live view) say when a library call fails:
// at OstrelOpen, or mid-sweep.
#ifndef OSTREL_SWEEP_FAILURE_MESSAGE_H
#define OSTREL_SWEEP_FAILURE_MESSAGE_H

#include <cstdint>
#include <string>

#include "measure/sweep_loop.h"
#include "options.h"

namespace sweep {

// "the sweep stopped at point 4 of 10 (8.333333 MHz), reading 2 of 2:
// OstrelGetADCResult returned 2 (...)" with what the code means there.
std::string describe_failure(const measure::Failure& failure, const Options& options);

// "no instrument: OstrelOpen reported error code 103 (not opened); check
// that ..." with what to check on this platform.
std::string describe_no_instrument(std::int32_t errorCode);

}  // namespace sweep

#endif

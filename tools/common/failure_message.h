// What the sweep tool and the live view say when a library call fails: at
// OstrelOpen, or mid-sweep.
#ifndef OSTREL_TOOLS_FAILURE_MESSAGE_H
#define OSTREL_TOOLS_FAILURE_MESSAGE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "measure/loop/measuring_loop.h"

namespace common {

// "the sweep stopped at point 4 of 10 (8.333333 MHz), reading 2 of 2:
// OstrelGetADCResult returned 2 (...)" with what the code means there, for
// a sweep of `pointCount` points measured with `loop`.
std::string describe_failure(const measure::Failure& failure, const measure::LoopSettings& loop,
                             std::size_t pointCount);

// "no instrument: OstrelOpen reported error code 103 (not opened); check
// that ..." with what to check on this platform.
std::string describe_no_instrument(std::int32_t errorCode);

}  // namespace common

#endif

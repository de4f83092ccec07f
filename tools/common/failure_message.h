// What the sweep tool and the live view say when the instrument cannot be
// opened (a failed sweep is said by the measurement layer:
// measure/loop/failure_text.h).
#ifndef OSTREL_TOOLS_FAILURE_MESSAGE_H
#define OSTREL_TOOLS_FAILURE_MESSAGE_H

#include <cstdint>
#include <string>

namespace common {

// "no instrument: OstrelOpen reported error code 103 (not opened); check
// that ..." with what to check on this platform.
std::string describe_no_instrument(std::int32_t errorCode);

}  // namespace common

#endif

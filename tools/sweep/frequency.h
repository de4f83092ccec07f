// Frequencies as people type them and as they are shown: the measurement
// layer's (measure/frequency_text.h), under the names the tool's parts use.
#ifndef OSTREL_SWEEP_FREQUENCY_H
#define OSTREL_SWEEP_FREQUENCY_H

#include "measure/frequency_text.h"

namespace sweep {

using measure::format_frequency;
using measure::parse_frequency;

}  // namespace sweep

#endif

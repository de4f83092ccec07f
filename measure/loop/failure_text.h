// A failed sweep in words, the same from every front end: where it stopped
// and what the failed call's result means there.
#ifndef OSTREL_MEASURE_FAILURE_TEXT_H
#define OSTREL_MEASURE_FAILURE_TEXT_H

#include <cstddef>
#include <string>

#include "measure/loop/measuring_loop.h"

namespace measure {

// "the sweep stopped at point 4 of 10 (8.333333 MHz), reading 2 of 2" (and
// ", attempt 3" after retries), or "the sweep stopped before the first
// point", for a sweep of `pointCount` points measured with `loop`.
std::string failure_place(const Failure& failure, const LoopSettings& loop, std::size_t pointCount);

// What the failed call's result means there: "no reading within 1000 ms, a
// failed read, or the device not usable".
std::string failure_meaning(const Failure& failure, const LoopSettings& loop);

// The whole sentence: "<place>: OstrelGetADCResult returned 2 (<meaning>)".
std::string describe_failure(const Failure& failure, const LoopSettings& loop, std::size_t pointCount);

}  // namespace measure

#endif

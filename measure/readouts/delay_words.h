// Group delay's limits in words, for files, markers and warnings.
#ifndef OSTREL_MEASURE_DELAY_WORDS_H
#define OSTREL_MEASURE_DELAY_WORDS_H

#include <cstdint>
#include <string>
#include <vector>

#include "measure/plans/frequency_plan.h"
#include "measure/traces/group_delay_aperture.h"

namespace measure {

// "+/-1000 ns (1 / (2 x the 500 kHz step))", or for a plan of uneven steps
// "+/-200 ns (1 / (2 x the largest step, 2.5 MHz))"; empty for a plan of
// fewer than two frequencies.
std::string delay_range_words(const FrequencyPlan& plan, const FrequencyOrder& order);

// Empty without such steps; otherwise one warning naming the first step
// and how many more there are, e.g. "group delay may be folded back: the
// phase steps more than 90 degrees between neighbours from 5 MHz to
// 5.5 MHz (-144 degrees) and at 19 more steps up to 15 MHz; there the delay
// lies within a factor of two of the unambiguous +/-1000 ns (...), or
// beyond it and folded back: use smaller steps".
std::string folding_warning(const FrequencyPlan& plan, const FrequencyOrder& order,
                            const std::vector<PhaseStep>& steps);

}  // namespace measure

#endif

// One two-port Touchstone file from two sweeps on the same plan: S11 from a
// reflection sweep's .s1p, S21 from a transmission sweep's .s2p. S12 and
// S22 are not measured by either and are written as zero, as in a
// transmission sweep's own file.
#ifndef OSTREL_MEASURE_TOUCHSTONE_MERGE_H
#define OSTREL_MEASURE_TOUCHSTONE_MERGE_H

#include <string>
#include <vector>

#include "measure/formats/touchstone.h"
#include "measure/formats/touchstone_reader.h"

namespace measure {

// False, with *why, unless `reflection` is a one-port file and
// `transmission` a two-port one at the same frequencies (the first
// difference named). `comments` are written first, each as a '!' line.
bool merged_touchstone_text(const NetworkData& reflection, const NetworkData& transmission,
                            TouchstoneFormat format, const std::vector<std::string>& comments, std::string* text,
                            std::string* why);

}  // namespace measure

#endif

// The hot paths, each beside its floor.
#ifndef OSTREL_BENCH_HOT_PATHS_H
#define OSTREL_BENCH_HOT_PATHS_H

#include <vector>

#include "ratio_report.h"

namespace ostrel_bench {

const std::vector<PathPair>& hot_paths();

}  // namespace ostrel_bench

#endif

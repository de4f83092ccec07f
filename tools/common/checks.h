// What is checked before anything is measured, so that a sweep is never
// lost to a problem that was known at its start.
#ifndef OSTREL_TOOLS_CHECKS_H
#define OSTREL_TOOLS_CHECKS_H

#include <cstdint>

#include "options.h"

namespace common {

// The checks both front ends make: the files to be written can be, and the
// plan repeats no tuning word (unless allowed). -1 when every check passed; otherwise the exit code,
// having said why on stderr. Warns, and goes on, when the time-out is
// shorter than a reading takes.
int check_before_measuring(const Options& options);

// The longest a reading takes: the settle delay plus the conversion time of
// the speed code.
std::uint32_t reading_microseconds(const measure::LoopSettings& loop);

// Says why, adding that nothing was measured, and answers `exitCode`.
int refuse_before_measuring(int exitCode, const std::string& message);

}  // namespace common

#endif

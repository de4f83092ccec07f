// The time-domain CSV: comment lines saying how it was made (the mode,
// window, velocity factor, resolution, alias-free range and any gate),
// then time_ns, distance_m, impulse, step and, for a reflection, step_ohm,
// one row a time. Band-pass rows have no step: "nan".
#ifndef OSTREL_MEASURE_TIMEDOMAIN_TIME_DOMAIN_CSV_H
#define OSTREL_MEASURE_TIMEDOMAIN_TIME_DOMAIN_CSV_H

#include <string>
#include <vector>

#include "measure/timedomain/transform.h"

namespace measure {

// "low-pass, kaiser:6 window, velocity factor 0.66, resolution 0.5 ns
// (0.05 m), alias-free range 100 ns (9.9 m)".
std::string time_domain_summary(const TimeDomainResponse& response);

// `head` lines (each without "# ") go first, then the summary.
std::string time_domain_csv_text(const TimeDomainResponse& response, const std::vector<std::string>& head);

}  // namespace measure

#endif

// The live view's time-domain data: the last complete sweep transformed
// with the settings a request gives (or the command line's), as JSON for
// the page's time-domain chart (GET /api/timedomain).
//
// Query parameters, each optional: mode (lowpass or bandpass), window
// (rect, hann, hamming, kaiser, kaiser:BETA), velocity_factor, gate
// (START:STOP in ns, or metres as 1.5m:3m), gate_window.
//
// The JSON: {"sweep": its number, "mode", "window", "velocityFactor",
// "reflection", "resolutionNs", "resolutionM", "rangeNs", "rangeM",
// "summary" (the words the CSV and the plot give), "timeNs", "distanceM",
// "impulse", "step" and "stepOhm" (arrays of one number a row; step and
// stepOhm null where the mode has none, stepOhm null for transmission;
// an infinite impedance is null), "gate": null, or {"startNs", "stopNs",
// "window", "description" ("gated 10 to 20 ns (hann)"), "frequencyHz",
// "db", "deg": the gated response at each point}}.
#ifndef OSTREL_LIVE_TIME_DOMAIN_JSON_H
#define OSTREL_LIVE_TIME_DOMAIN_JSON_H

#include <cstdint>
#include <map>
#include <string>

#include "measure/measured_sweep.h"
#include "options.h"

namespace live {

struct TimeDomainRequest {
    measure::TimeDomainSettings settings;
    bool gated = false;
    measure::TimeGate gate;
};

// The request's settings over `defaults` (the command line's). False, with
// *why naming the parameter, for a value that cannot be used.
bool time_domain_request(const std::multimap<std::string, std::string>& params, const common::Options& defaults,
                         TimeDomainRequest* request, std::string* why);

// The JSON of `sweep` (complete) under `request`. False, with *why (what
// to change: a plan the mode cannot use, a point without a value).
bool time_domain_json(const measure::MeasuredSweep& sweep, std::uint64_t number, const TimeDomainRequest& request,
                      std::string* json, std::string* why);

}  // namespace live

#endif

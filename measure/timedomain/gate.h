// Gating: keeping one stretch of a time-domain response and taking the
// rest away, then going back to the frequencies: the response without a
// fixture's or a connector's reflection.
//
// The band is windowed and transformed to time as transform.h does, the
// time response is multiplied by the gate, transformed back, and the
// window divided out again at each planned point. The gate passes its
// span whole; beyond each end it falls to nothing over two resolution
// cells as the gate's window does (a rectangular gate cuts hard at the
// ends). A response that the gate cuts into (one within about two cells
// of an end) comes back wrong, most of all near the band's ends, where the
// window divided out is small.
#ifndef OSTREL_MEASURE_TIMEDOMAIN_GATE_H
#define OSTREL_MEASURE_TIMEDOMAIN_GATE_H

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "measure/timedomain/transform.h"

namespace measure {

struct TimeGate {
    double startNs = 0.0;
    double stopNs = 0.0;
    Window window{WindowKind::Hann, 6.0};
};

// "10:20" (nanoseconds) or "1.5m:3m" (metres along the cable, through the
// velocity factor of `settings`). False, with *why, for a gate that is not
// two numbers, or whose stop is not after its start.
bool parse_gate(const std::string& text, const TimeDomainSettings& settings, TimeGate* gate, std::string* why);

// "gated 10 to 20 ns (hann)".
std::string gate_description(const TimeGate& gate);

// The gate's weight at a time.
double gate_value(const TimeGate& gate, double resolutionNs, double timeNs);

// The gated response at every planned point. False, with *why, as
// transform_to_time, or for a gate that lies outside the alias-free range.
bool gate_response(const std::vector<std::uint32_t>& plannedHz, const std::vector<std::complex<double>>& values,
                   const TimeDomainSettings& settings, const TimeGate& gate,
                   std::vector<std::complex<double>>* gated, std::string* why);

}  // namespace measure

#endif

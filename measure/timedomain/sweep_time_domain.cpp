// MeasuredSweep's time-domain view and gating (measured_sweep.h), kept
// beside the transforms they use.
#include <cmath>

#include "measure/measured_sweep.h"
#include "measure/timedomain/time_domain_csv.h"

namespace measure {
namespace {

// A reflection sweep already holds complex values; for transmission they are rebuilt point by
// point from the trace.
std::vector<Complex> response_of(const MeasuredSweep& sweep) {
    if (sweep.reflection()) return sweep.s11();
    std::vector<Complex> values;
    for (std::size_t i = 0; i < sweep.trace().s21Db.size(); ++i) values.push_back(s21_at(sweep.trace(), i));
    return values;
}

}  // namespace

bool MeasuredSweep::time_domain(const TimeDomainSettings& settings, TimeDomainResponse* response,
                                std::string* why) const {
    if (!complete()) {
        *why = "a time-domain view needs a whole sweep, and " + incomplete_reason();
        return false;
    }
    // The sweep's own kind replaces the caller's flag, since it decides whether distances are
    // halved and whether the step is also given in ohms.
    TimeDomainSettings used = settings;
    used.reflection = settings_.reflection;
    return transform_to_time(settings_.plan.plannedHz, response_of(*this), used, response, why);
}

// Replaces the sweep's values with the gated ones. The gate is worked out into a local vector
// first, so a refusal leaves the sweep unchanged.
bool MeasuredSweep::apply_gate(const TimeDomainSettings& settings, const TimeGate& gate, std::string* why) {
    if (!complete()) {
        *why = "gating needs a whole sweep, and " + incomplete_reason();
        return false;
    }
    // A non-empty state means that the stored values are gated already, and a second gate would
    // act on those and not on the measured ones.
    if (!gateState_.empty()) {
        *why = "the sweep is " + gateState_ + " already";
        return false;
    }
    TimeDomainSettings used = settings;
    used.reflection = settings_.reflection;
    std::vector<Complex> gated;
    if (!gate_response(settings_.plan.plannedHz, response_of(*this), used, gate, &gated, why)) return false;
    if (settings_.reflection) {
        s11_ = gated;
    } else {
        for (std::size_t i = 0; i < gated.size(); ++i) {
            const double magnitude = std::abs(gated[i]);
            // The logarithm of 0 would be -infinity, so a finite floor stands in; a magnitude of
            // 0.5 gives -6.02 dB.
            trace_.s21Db[i] = magnitude > 0.0 ? 20.0 * std::log10(magnitude) : -300.0;  // as smoothing writes 0
            double degrees = std::arg(gated[i]) * 180.0 / 3.14159265358979323846;
            // Moves an angle of exactly -180 to +180.
            if (degrees <= -180.0) degrees += 360.0;
            trace_.s21Deg[i] = degrees;
        }
        // Runs after the loop, when the whole trace holds gated values.
        update_group_delay(&trace_);
    }
    // Set last, since this text both describes the gate and blocks another one, for instance
    // "gated 10 to 20 ns (hann), lowpass, kaiser:6 window".
    gateState_ = gate_description(gate) + ", " + time_domain_mode_name(used.mode) + ", " +
                 window_name(used.window) + " window";
    return true;
}

}  // namespace measure

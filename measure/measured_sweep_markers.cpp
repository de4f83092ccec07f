// The measured sweep's placed markers and searches (marker_readouts.h).
#include "measure/measured_sweep.h"

namespace measure {
namespace {

// Shared gate of both writers. An incomplete sweep is reported before the request is examined, and
// success leaves *why empty, because an empty problem text is what marks the request as
// acceptable.
bool can_read(const MeasuredSweep& sweep, const MarkerRequest& request, std::string* why) {
    if (!sweep.complete()) {
        *why = "markers are read off a whole sweep, and " + sweep.incomplete_reason();
        return false;
    }
    *why = marker_request_problem(request);
    return why->empty();
}

}  // namespace

MarkerReadouts MeasuredSweep::marker_readouts(const MarkerRequest& request) const {
    // At the planned frequencies, as the fixed markers.
    const std::vector<double> hertz(trace_.plannedHz.begin(), trace_.plannedHz.end());
    // Reflection readouts need the plane's reference resistance besides S11; transmission ones
    // take level, phase and group delay from the trace.
    if (settings_.reflection) return reflection_readouts(hertz, s11_, request, plane_.referenceOhm);
    return transmission_readouts(hertz, trace_.s21Db, trace_.s21Deg, trace_.groupDelayNs, request);
}

bool MeasuredSweep::markers_text(const MarkerRequest& request, std::string* text, std::string* why) const {
    if (!can_read(*this, request, why)) return false;
    // The fixed markers' text is collected locally, so *text keeps its old content when that
    // overload fails.
    std::string fixed;
    if (!markers_text(&fixed, why)) return false;
    *text = fixed + describe_marker_readouts(marker_readouts(request));
    return true;
}

bool MeasuredSweep::markers_json(const MarkerRequest& request, std::string* json, std::string* why) const {
    if (!can_read(*this, request, why)) return false;
    *json = marker_readouts_json(marker_readouts(request));
    return true;
}

}  // namespace measure

/*
 * Reads a sweep at chosen frequencies by weighting the measured points on either side. Both
 * readers first look up the two bracketing points, and return a marker carrying only its frequency
 * and a reason when the frequency lies outside them or a needed value there is NaN. Otherwise the
 * same fraction weights each interpolated quantity, and the rest are derived from the result. Two
 * markers read this way can then be subtracted to give a delta. Quantities that do not apply to a
 * path are set to NaN, so they cannot pass for a measured zero.
 */
#include "measure/readouts/placed_markers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace measure {
namespace {

constexpr double kPi = 3.14159265358979323846;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string megahertz(double hz) {
    char text[40];
    std::snprintf(text, sizeof text, "%.6g MHz", hz / 1e6);
    return text;
}

double wrap(double degrees) {
    // The remainder keeps the sign of its input and stays within 360 either way, so one correction
    // is enough: 270 becomes -90 and -180 becomes 180. NaN passes through.
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped > 180.0) wrapped -= 360.0;
    if (wrapped <= -180.0) wrapped += 360.0;
    return wrapped;
}

// The two points a marker lies between, by frequency: `low` at or below
// it, `high` at or above it (the same point for a marker on a point), and
// the marker's fraction of the way from one to the other.
struct Neighbours {
    bool inside = false;
    std::size_t low = 0, high = 0;
    double fraction = 0.0;
};

Neighbours neighbours(const std::vector<double>& frequencyHz, std::size_t n, double atHz) {
    Neighbours found;
    bool haveLow = false, haveHigh = false;
    // The whole list is scanned because its order is not assumed. The strict comparisons keep the
    // first of several points at the same frequency.
    for (std::size_t i = 0; i < n; ++i) {
        const double f = frequencyHz[i];
        if (f <= atHz && (!haveLow || f > frequencyHz[found.low])) {
            found.low = i;
            haveLow = true;
        }
        if (f >= atHz && (!haveHigh || f < frequencyHz[found.high])) {
            found.high = i;
            haveHigh = true;
        }
    }
    found.inside = haveLow && haveHigh;
    if (!found.inside) return found;
    const double span = frequencyHz[found.high] - frequencyHz[found.low];
    // A marker at 12.5 MHz between points at 10 and 20 MHz gets 0.25. The span is zero when the
    // marker sits on a point, hence the guard against dividing by it.
    found.fraction = span > 0.0 ? (atHz - frequencyHz[found.low]) / span : 0.0;
    if (found.fraction == 0.0) found.high = found.low;
    return found;
}

PlacedMarker unread(double atHz, const std::string& why) {
    PlacedMarker marker;
    marker.frequencyHz = atHz;
    marker.missing = why;
    return marker;
}

std::string outside_text(const std::vector<double>& frequencyHz, std::size_t n) {
    if (n == 0) return "no point was measured";
    const auto [low, high] = std::minmax_element(frequencyHz.begin(), frequencyHz.begin() + static_cast<std::ptrdiff_t>(n));
    return "outside the sweep (" + megahertz(*low) + " to " + megahertz(*high) + ")";
}

std::string out_of_range_text(double hz) {
    return "the point at " + megahertz(hz) + " next to it is out of the converters' range";
}

double between(double a, double b, double fraction) { return a + fraction * (b - a); }

}  // namespace

PlacedMarker transmission_marker(const std::vector<double>& frequencyHz, const std::vector<double>& db,
                                 const std::vector<double>& degrees, const std::vector<double>& groupDelayNs,
                                 double atHz) {
    // The delay list is left out of this minimum, so a short one costs the marker its delay and
    // not its whole reading.
    const std::size_t n = std::min({frequencyHz.size(), db.size(), degrees.size()});
    const Neighbours around = neighbours(frequencyHz, n, atHz);
    if (!around.inside) return unread(atHz, outside_text(frequencyHz, n));
    for (const std::size_t i : {around.low, around.high}) {
        if (std::isnan(db[i])) return unread(atHz, out_of_range_text(frequencyHz[i]));
    }
    PlacedMarker marker;
    marker.frequencyHz = atHz;
    marker.read = true;
    const double t = around.fraction;
    marker.db = between(db[around.low], db[around.high], t);
    // The phase the shorter way round from the lower point to the upper.
    const double low = degrees[around.low], high = degrees[around.high];
    // From 170 to -170 degrees the step wraps from -340 to +20, so halfway reads 180 instead of 0.
    // A missing phase leaves the dB value readable.
    marker.degrees = std::isnan(low) || std::isnan(high) ? kNaN : wrap(low + t * wrap(high - low));
    const bool delays = around.high < groupDelayNs.size() && around.low < groupDelayNs.size();
    marker.groupDelayNs =
        delays ? between(groupDelayNs[around.low], groupDelayNs[around.high], t) : kNaN;
    // A default S11 of 0 would look like a perfect match, so the reflection fields are filled from
    // NaN.
    marker.s11 = {kNaN, kNaN};
    marker.readout = reflection_readout(marker.s11);
    marker.impedanceMagnitudeOhm = marker.inductanceHenry = marker.capacitanceFarad = marker.q = kNaN;
    return marker;
}

PlacedMarker reflection_marker(const std::vector<double>& frequencyHz,
                               const std::vector<std::complex<double>>& s11, double atHz, double referenceOhm) {
    const std::size_t n = std::min(frequencyHz.size(), s11.size());
    const Neighbours around = neighbours(frequencyHz, n, atHz);
    if (!around.inside) return unread(atHz, outside_text(frequencyHz, n));
    for (const std::size_t i : {around.low, around.high}) {
        if (std::isnan(s11[i].real()) || std::isnan(s11[i].imag())) {
            return unread(atHz, out_of_range_text(frequencyHz[i]));
        }
    }
    PlacedMarker marker;
    marker.frequencyHz = atHz;
    marker.read = true;
    // The complex value is interpolated, not its dB and phase: halfway between 1 and -1 this gives
    // 0, where averaging the magnitudes would give 1.
    marker.s11 = s11[around.low] + around.fraction * (s11[around.high] - s11[around.low]);
    marker.readout = reflection_readout(marker.s11, referenceOhm);
    marker.db = marker.readout.s11Db;
    marker.degrees = marker.readout.s11Degrees;
    marker.groupDelayNs = kNaN;
    const double r = marker.readout.resistanceOhm, x = marker.readout.reactanceOhm;
    marker.impedanceMagnitudeOhm = std::hypot(r, x);
    const double omega = 2.0 * kPi * atHz;
    // The sign of X decides which element is given, and at 0 Hz or X = 0 neither is. At 10 MHz, X
    // = 50 ohm gives about 796 nH and X = -50 ohm about 318 pF.
    marker.inductanceHenry = x > 0.0 && omega > 0.0 ? x / omega : kNaN;
    marker.capacitanceFarad = x < 0.0 && omega > 0.0 ? -1.0 / (omega * x) : kNaN;
    marker.q = r > 0.0 ? std::fabs(x) / r : kNaN;
    return marker;
}

MarkerDelta marker_delta(const PlacedMarker& marker, const PlacedMarker& reference) {
    MarkerDelta delta;
    // The delta returned here keeps its default zeros, so read must be checked before its numbers
    // are used.
    if (!marker.read || !reference.read) return delta;
    delta.read = true;
    delta.hz = marker.frequencyHz - reference.frequencyHz;
    delta.db = marker.db - reference.db;
    // Wrapped again because the difference of two wrapped phases can reach nearly 360: 170 less
    // -170 is 340, reported as -20.
    delta.degrees = wrap(marker.degrees - reference.degrees);
    return delta;
}

}  // namespace measure

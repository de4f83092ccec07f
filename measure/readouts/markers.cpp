#include "measure/readouts/markers.h"

#include <cmath>
#include <cstdio>

namespace measure {
namespace {

constexpr double kBandDropDb = 3.0;
// A crossing found between two points is refined by a straight line fitted
// in dB to the run of points around it within this much of the level, when
// there are at least kEdgeFitPoints of them: the noise of two points would
// otherwise move it by the noise over the slope.
constexpr double kEdgeWindowDb = 1.0;
constexpr std::size_t kEdgeFitPoints = 5;

// The frequency where a line fitted to the points around the crossing
// between `before` and `after` (neighbours, `before` above `target`) meets
// `target`; `interpolated` when too few points are near or the line does not
// meet it within them.
double refined_crossing(const std::vector<std::uint32_t>& frequencyHz, const std::vector<double>& db,
                        std::size_t before, std::size_t after, double target, double interpolated) {
    auto near = [&](std::size_t i) { return !std::isnan(db[i]) && std::fabs(db[i] - target) <= kEdgeWindowDb; };
    std::size_t first = before < after ? before : after, last = before < after ? after : before;
    if (!near(first) || !near(last)) return interpolated;
    while (first > 0 && near(first - 1)) --first;
    while (last + 1 < db.size() && near(last + 1)) ++last;
    if (last - first + 1 < kEdgeFitPoints) return interpolated;
    const double origin = frequencyHz[before];
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = first; i <= last; ++i) {
        const double x = static_cast<double>(frequencyHz[i]) - origin, y = db[i];
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double denominator = n * sxx - sx * sx;
    if (!(std::fabs(denominator) > 0.0)) return interpolated;
    const double slope = (n * sxy - sx * sy) / denominator, intercept = (sy - slope * sx) / n;
    if (!(slope != 0.0)) return interpolated;
    const double crossing = origin + (target - intercept) / slope;
    const double low = frequencyHz[first] < frequencyHz[last] ? frequencyHz[first] : frequencyHz[last];
    const double high = frequencyHz[first] < frequencyHz[last] ? frequencyHz[last] : frequencyHz[first];
    return crossing >= low && crossing <= high ? crossing : interpolated;
}

Marker missing(const std::string& why) {
    Marker marker;
    marker.missing = why;
    return marker;
}

// Walks from the peak in `step` (-1 or +1) to the first point at least
// 3 dB below it and interpolates the crossing. `spanEnd` is the end of
// the span the walk runs towards: "start" (the lowest frequency) or "stop".
Marker band_edge(const std::vector<std::uint32_t>& frequencyHz, const std::vector<double>& db,
                 std::size_t peak, double referenceDb, int step, const char* spanEnd) {
    const double target = referenceDb - kBandDropDb;
    std::size_t previous = peak;
    for (std::size_t i = peak; (step < 0 ? i > 0 : i + 1 < db.size());) {
        i = step < 0 ? i - 1 : i + 1;
        if (std::isnan(db[i])) {
            return missing("a point without a magnitude (" + hertz_text(frequencyHz[i]) +
                           ") lies before the response falls 3 dB");
        }
        if (db[i] <= target) {
            const double f0 = frequencyHz[previous], f1 = frequencyHz[i];
            Marker marker;
            marker.found = true;
            marker.db = target;
            const double interpolated = f0 + (target - db[previous]) * (f1 - f0) / (db[i] - db[previous]);
            marker.frequencyHz = refined_crossing(frequencyHz, db, previous, i, target, interpolated);
            return marker;
        }
        previous = i;
    }
    return missing(std::string("the response does not fall 3 dB below the peak before the ") +
                   spanEnd + " of the span");
}

std::string marker_line(const char* name, const Marker& marker, bool withLevel) {
    if (!marker.found) return std::string(name) + ": not found (" + marker.missing + ")\n";
    std::string line = std::string(name) + ": " + hertz_text(marker.frequencyHz);
    if (withLevel) {
        char level[48];
        std::snprintf(level, sizeof level, ", %.3f dB", marker.db);
        line += level;
    }
    if (marker.orLower) {
        line += " or lower (" + hertz_text(marker.belowRangeHz) + " read below the converter's range)";
    }
    return line + "\n";
}

// Why no point has a magnitude, from the range flags when every point has
// one out of range.
std::string no_magnitude_reason(const std::vector<std::int32_t>& magnitudeRange, std::size_t n) {
    if (n == 0) return "the sweep has no points";
    int below = 0, above = 0;
    for (std::size_t i = 0; i < n && i < magnitudeRange.size(); ++i) {
        below += magnitudeRange[i] < 0 ? 1 : 0;
        above += magnitudeRange[i] > 0 ? 1 : 0;
    }
    const std::size_t flagged = static_cast<std::size_t>(below + above);
    if (flagged == n && above == 0) return "every point read below the magnitude converter's range";
    if (flagged == n && below == 0) return "every point read above the magnitude converter's range";
    if (flagged == n) return "every point read outside the magnitude converter's range";
    return "no point has a magnitude";
}

}  // namespace

Markers find_markers(const std::vector<std::uint32_t>& frequencyHz, const std::vector<double>& db,
                     const std::vector<std::int32_t>& magnitudeRange) {
    Markers markers;
    const std::size_t n = db.size() < frequencyHz.size() ? db.size() : frequencyHz.size();
    std::size_t peak = n, minimum = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(db[i])) continue;
        if (peak == n || db[i] > db[peak]) peak = i;
        if (minimum == n || db[i] < db[minimum]) minimum = i;
    }
    if (peak == n) {
        const Marker none = missing(no_magnitude_reason(magnitudeRange, n));
        markers.peak = markers.lower3Db = markers.upper3Db = markers.minimum = none;
        return markers;
    }
    const std::vector<double> values(db.begin(), db.begin() + static_cast<std::ptrdiff_t>(n));
    const std::vector<std::uint32_t> hertz(frequencyHz.begin(), frequencyHz.begin() + static_cast<std::ptrdiff_t>(n));
    markers.peak.found = markers.minimum.found = true;
    markers.peak.frequencyHz = frequencyHz[peak];
    markers.peak.db = db[peak];
    markers.minimum.frequencyHz = frequencyHz[minimum];
    markers.minimum.db = db[minimum];
    for (std::size_t i = 0; i < n && i < magnitudeRange.size(); ++i) {
        if (magnitudeRange[i] < 0) {
            markers.minimum.orLower = true;
            markers.minimum.belowRangeHz = frequencyHz[i];
            break;
        }
    }
    markers.reference = reference_level(hertz, values, peak);
    // A listed plan may run from its highest frequency down; below the
    // peak is then further on in the list.
    const int down = frequencyHz[n - 1] < frequencyHz[0] ? +1 : -1;
    markers.lower3Db = band_edge(frequencyHz, values, peak, markers.reference.db, down, "start");
    markers.upper3Db = band_edge(frequencyHz, values, peak, markers.reference.db, -down, "stop");
    if (markers.lower3Db.found && markers.upper3Db.found &&
        markers.upper3Db.frequencyHz > markers.lower3Db.frequencyHz && markers.lower3Db.frequencyHz > 0) {
        markers.bandFound = true;
        markers.bandwidthHz = markers.upper3Db.frequencyHz - markers.lower3Db.frequencyHz;
        markers.centreHz = 0.5 * (markers.lower3Db.frequencyHz + markers.upper3Db.frequencyHz);
        markers.loadedQ = markers.centreHz / markers.bandwidthHz;
    }
    return markers;
}

std::string hertz_text(double hertz) {
    static const char* const kUnits[] = {"Hz", "kHz", "MHz", "GHz"};
    int unit = 0;
    double scale = 1.0;
    while (unit < 3 && std::fabs(hertz) >= scale * 1000.0) {
        scale *= 1000.0;
        ++unit;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f %s", unit * 3, hertz / scale, kUnits[unit]);
    return text;
}

std::string format_markers(const Markers& markers) {
    std::string text = marker_line("peak", markers.peak, true);
    if (markers.peak.found) {
        char level[48];
        std::snprintf(level, sizeof level, "%.3f dB", markers.reference.db);
        text += std::string("-3 dB reference: ") + level + " at " + hertz_text(markers.reference.frequencyHz) +
                " (" + reference_level_method(markers.reference) + ")\n";
    }
    text += marker_line("-3 dB below the peak", markers.lower3Db, false);
    text += marker_line("-3 dB above the peak", markers.upper3Db, false);
    if (markers.bandFound) {
        char q[48];
        std::snprintf(q, sizeof q, "%.3f", markers.loadedQ);
        text += "bandwidth: " + hertz_text(markers.bandwidthHz) + "\n";
        text += "centre: " + hertz_text(markers.centreHz) + " (midpoint of the -3 dB points; peak at " +
                hertz_text(markers.reference.frequencyHz) + ")\n";
        text += std::string("loaded Q: ") + q + " (centre / bandwidth)\n";
    } else {
        const char* why = "not found (it needs both -3 dB points)\n";
        text += std::string("bandwidth: ") + why + "centre: " + why + "loaded Q: " + why;
    }
    return text + marker_line("minimum", markers.minimum, true);
}

}  // namespace measure

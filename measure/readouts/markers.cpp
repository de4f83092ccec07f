#include "measure/readouts/markers.h"

#include <cmath>
#include <cstdio>

namespace measure {
namespace {

constexpr double kBandDropDb = 3.0;

// A frequency to the hertz in a unit chosen from its size.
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

Marker missing(const std::string& why) {
    Marker marker;
    marker.missing = why;
    return marker;
}

// Walks from the peak in `step` (-1 or +1) to the first point at least
// 3 dB below it and interpolates the crossing. `spanEnd` is the end of
// the span the walk runs towards: "start" (the lowest frequency) or "stop".
Marker band_edge(const std::vector<std::uint32_t>& frequencyHz, const std::vector<double>& db,
                 std::size_t peak, int step, const char* spanEnd) {
    const double target = db[peak] - kBandDropDb;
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
            marker.frequencyHz = f0 + (target - db[previous]) * (f1 - f0) / (db[i] - db[previous]);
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
    return line + "\n";
}

}  // namespace

Markers find_markers(const std::vector<std::uint32_t>& frequencyHz, const std::vector<double>& db) {
    Markers markers;
    const std::size_t n = db.size() < frequencyHz.size() ? db.size() : frequencyHz.size();
    std::size_t peak = n, minimum = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(db[i])) continue;
        if (peak == n || db[i] > db[peak]) peak = i;
        if (minimum == n || db[i] < db[minimum]) minimum = i;
    }
    if (peak == n) {
        const Marker none = missing("no point has a magnitude");
        markers.peak = markers.lower3Db = markers.upper3Db = markers.minimum = none;
        return markers;
    }
    const std::vector<double> values(db.begin(), db.begin() + static_cast<std::ptrdiff_t>(n));
    markers.peak.found = markers.minimum.found = true;
    markers.peak.frequencyHz = frequencyHz[peak];
    markers.peak.db = db[peak];
    markers.minimum.frequencyHz = frequencyHz[minimum];
    markers.minimum.db = db[minimum];
    // A listed plan may run from its highest frequency down; below the
    // peak is then further on in the list.
    const int down = frequencyHz[n - 1] < frequencyHz[0] ? +1 : -1;
    markers.lower3Db = band_edge(frequencyHz, values, peak, down, "start");
    markers.upper3Db = band_edge(frequencyHz, values, peak, -down, "stop");
    if (markers.lower3Db.found && markers.upper3Db.found &&
        markers.upper3Db.frequencyHz > markers.lower3Db.frequencyHz && markers.lower3Db.frequencyHz > 0) {
        markers.bandFound = true;
        markers.bandwidthHz = markers.upper3Db.frequencyHz - markers.lower3Db.frequencyHz;
        markers.centreHz = std::sqrt(markers.lower3Db.frequencyHz * markers.upper3Db.frequencyHz);
        markers.loadedQ = markers.centreHz / markers.bandwidthHz;
    }
    return markers;
}

std::string format_markers(const Markers& markers) {
    std::string text = marker_line("peak", markers.peak, true);
    text += marker_line("-3 dB below the peak", markers.lower3Db, false);
    text += marker_line("-3 dB above the peak", markers.upper3Db, false);
    if (markers.bandFound) {
        char q[48];
        std::snprintf(q, sizeof q, "%.3f", markers.loadedQ);
        text += "bandwidth: " + hertz_text(markers.bandwidthHz) + "\n";
        text += "centre: " + hertz_text(markers.centreHz) + "\n";
        text += std::string("loaded Q: ") + q + "\n";
    } else {
        const char* why = "not found (it needs both -3 dB points)\n";
        text += std::string("bandwidth: ") + why + "centre: " + why + "loaded Q: " + why;
    }
    return text + marker_line("minimum", markers.minimum, true);
}

}  // namespace measure

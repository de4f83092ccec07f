// Markers read off a magnitude response: the peak, the points 3 dB below it
// on either side (linear interpolation between the two points around each
// crossing), the bandwidth between them, their centre and the loaded Q, and
// the minimum.
//
// The centre is the geometric mean of the two -3 dB points, which for a
// resonator is its resonant frequency; the loaded Q is centre / bandwidth.
// A marker that cannot be found carries the reason instead of a value: the
// response does not fall 3 dB within the span, or an unmeasured point lies
// between the peak and the crossing.
#ifndef OSTREL_MEASURE_MARKERS_H
#define OSTREL_MEASURE_MARKERS_H

#include <cstdint>
#include <string>
#include <vector>

namespace measure {

struct Marker {
    bool found = false;
    double frequencyHz = 0.0;
    double db = 0.0;
    std::string missing;  // why not found
};

struct Markers {
    Marker peak;
    Marker lower3Db;  // below the peak's frequency
    Marker upper3Db;  // above it
    bool bandFound = false;  // both -3 dB points found
    double bandwidthHz = 0.0;
    double centreHz = 0.0;
    double loadedQ = 0.0;
    Marker minimum;
};

// `db` is |S21| at each frequency (NaN where unmeasured); frequencies rising.
Markers find_markers(const std::vector<std::uint32_t>& frequencyHz, const std::vector<double>& db);

// The markers as lines of text, one marker a line ("peak: 10.000000 MHz,
// -1.000 dB").
std::string format_markers(const Markers& markers);

}  // namespace measure

#endif

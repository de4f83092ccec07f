// Markers read off a magnitude response: the peak, the points 3 dB below it
// on either side (linear interpolation between the two points around each
// crossing), the bandwidth between them, their centre and the loaded Q, and
// the minimum.
//
// The -3 dB points are 3 dB below a reference level robust to noise
// (reference_level.h), not below the single highest point. The centre is the
// arithmetic midpoint of the two -3 dB points, as bench instruments report
// it, and the peak frequency (the reference level's) is given beside it; the
// loaded Q is centre / bandwidth.
// A marker that cannot be found carries the reason instead of a value: the
// response does not fall 3 dB within the span, or an unmeasured point lies
// between the peak and the crossing.
#ifndef OSTREL_MEASURE_MARKERS_H
#define OSTREL_MEASURE_MARKERS_H

#include <cstdint>
#include <string>
#include <vector>

#include "measure/readouts/reference_level.h"

namespace measure {

struct Marker {
    bool found = false;
    double frequencyHz = 0.0;
    double db = 0.0;
    std::string missing;  // why not found
    // The minimum only: a point read below the converters' range, so the
    // response may go lower than this marker ("or lower").
    bool orLower = false;
    double belowRangeHz = 0.0;  // the first such point
};

struct Markers {
    Marker peak;  // the highest point
    ReferenceLevel reference;  // what the -3 dB points are taken from
    Marker lower3Db;  // below the peak's frequency
    Marker upper3Db;  // above it
    bool bandFound = false;  // both -3 dB points found
    double bandwidthHz = 0.0;
    double centreHz = 0.0;  // midpoint of the -3 dB points
    double loadedQ = 0.0;
    Marker minimum;
};

// `db` is |S21| at each frequency (NaN where unmeasured); frequencies rising
// (or, for a listed plan, falling). `magnitudeRange`, when given, holds the
// magnitude converter's range flag of each point (-1 below its range), so
// that the minimum can say when a point below the range lies under it.
Markers find_markers(const std::vector<std::uint32_t>& frequencyHz, const std::vector<double>& db,
                     const std::vector<std::int32_t>& magnitudeRange = {});

// A frequency to the hertz in a unit chosen from its size, as every
// marker prints it ("10.000000 MHz", "894.761 kHz").
std::string hertz_text(double hertz);

// The markers as lines of text, one marker a line ("peak: 10.000000 MHz,
// -1.000 dB").
std::string format_markers(const Markers& markers);

}  // namespace measure

#endif

// The markers of a reflection sweep: where the device is best matched, and
// the span around it where its VSWR stays below 2 (|S11| below 1/3, a
// return loss above 9.54 dB).
#ifndef OSTREL_MEASURE_REFLECTION_MARKERS_H
#define OSTREL_MEASURE_REFLECTION_MARKERS_H

#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace measure {

struct ReflectionMarkers {
    // The point of least |S11|; not found when no point is a number.
    bool minimumFound = false;
    std::size_t minimumIndex = 0;
    double minimumHz = 0.0;
    double minimumDb = 0.0;
    double returnLossDb = 0.0;
    double vswr = 0.0;
    // A point read below the magnitude converter's range: |S11| may be
    // lower there than at the minimum ("or lower"); the first such point.
    bool minimumOrLower = false;
    double belowRangeHz = 0.0;
    // With no point in range: why, from the range flags when every point
    // has one ("every point read below the magnitude converter's range").
    std::string noPointReason;

    // The span around the minimum where the VSWR is below 2, its edges
    // found by linear interpolation between the points either side. An
    // edge the sweep ends at (or a point out of range ends at) is open: the
    // span may go on beyond it. Not found when the minimum's VSWR is 2 or
    // more.
    bool spanFound = false;
    double spanLowHz = 0.0;
    double spanHighHz = 0.0;
    bool lowEdgeOpen = false;
    bool highEdgeOpen = false;
};

constexpr double kVswrLimit = 2.0;

// `frequenciesHz` ascending, one S11 each; NaN for a point out of range.
// `magnitudeRange`, when given, holds the magnitude converter's range flag
// of each point (-1 below its range, +1 above).
ReflectionMarkers find_reflection_markers(const std::vector<double>& frequenciesHz,
                                          const std::vector<std::complex<double>>& s11,
                                          const std::vector<std::int32_t>& magnitudeRange = {});

// The markers as lines of text, e.g.
//   minimum |S11|: -21.31 dB at 15.9155 MHz (return loss 21.31 dB, VSWR 1.19)
//   VSWR < 2: 14.2011 MHz to 17.8363 MHz (3.6352 MHz)
// with an open edge as "1 MHz or lower" (or "or higher").
std::string describe_reflection_markers(const ReflectionMarkers& markers);

}  // namespace measure

#endif

/*
 * Finds the point of least |S11| in a sweep and the stretch around it where the VSWR stays below
 * kVswrLimit, then puts the result into words. find_reflection_markers passes over the range
 * flags, then over the magnitudes, and last walks outward from the minimum both ways, with
 * crossing placing each edge between two points. A NaN is skipped in the search for the minimum
 * and ends a walk. describe_reflection_markers works from the finished struct alone and tests
 * minimumFound, then spanFound, before it prints the fields that depend on them.
 */
#include "measure/readouts/reflection_markers.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "measure/readouts/reflection_readouts.h"

namespace measure {
namespace {

// Where the VSWR crosses the limit between point `inside` (below it) and
// point `outside` (at or above it).
double crossing(const std::vector<double>& frequenciesHz, const std::vector<double>& vswr,
                std::size_t inside, std::size_t outside) {
    // The callers pass an inside value below the limit and an outside one at or above it, so the
    // divisor is positive and the fraction lies above 0 and at most 1. With 1.8 inside and 2.3
    // outside it is 0.2 / 0.5 = 0.4 of the way.
    const double below = vswr[inside], above = vswr[outside];
    // Dividing by an infinite difference would give a fraction of 0 and put the edge on the inside
    // point, so the outside frequency is taken.
    if (std::isinf(above)) return frequenciesHz[outside];
    const double fraction = (kVswrLimit - below) / (above - below);
    return frequenciesHz[inside] + fraction * (frequenciesHz[outside] - frequenciesHz[inside]);
}

// Six significant digits: 15915494 Hz reads "15.9155 MHz".
std::string megahertz(double hz) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g MHz", hz / 1e6);
    return text;
}

}  // namespace

ReflectionMarkers find_reflection_markers(const std::vector<double>& frequenciesHz,
                                          const std::vector<std::complex<double>>& s11,
                                          const std::vector<std::int32_t>& magnitudeRange) {
    ReflectionMarkers markers;
    // The shorter list bounds every later loop, so lists of unequal length are never read past
    // their end.
    const std::size_t n = frequenciesHz.size() < s11.size() ? frequenciesHz.size() : s11.size();
    std::size_t below = 0, above = 0;
    for (std::size_t i = 0; i < n && i < magnitudeRange.size(); ++i) {
        // The count goes up at each flag below range, but only the first, met while the count is
        // still 0, stores its frequency.
        if (magnitudeRange[i] < 0 && below++ == 0) {
            markers.minimumOrLower = true;
            markers.belowRangeHz = frequenciesHz[i];
        }
        above += magnitudeRange[i] > 0 ? 1 : 0;
    }
    // A reason is given only when each point carries a flag. With magnitudeRange left empty both
    // counts stay 0 and the reason stays empty.
    if (n > 0 && below + above == n) {
        markers.noPointReason = above == 0   ? "every point read below the magnitude converter's range"
                                : below == 0 ? "every point read above the magnitude converter's range"
                                             : "every point read outside the magnitude converter's range";
    }
    std::vector<double> magnitude(n), vswr(n);
    for (std::size_t i = 0; i < n; ++i) {
        magnitude[i] = std::abs(s11[i]);
        vswr[i] = vswr_of(magnitude[i]);
        // A NaN taken as the first minimum would stay there, since no later magnitude compares
        // less than it.
        if (std::isnan(magnitude[i])) continue;
        // The strict comparison keeps the first of several equal minima.
        if (!markers.minimumFound || magnitude[i] < magnitude[markers.minimumIndex]) {
            markers.minimumFound = true;
            markers.minimumIndex = i;
        }
    }
    if (!markers.minimumFound) return markers;
    const std::size_t best = markers.minimumIndex;
    markers.minimumHz = frequenciesHz[best];
    // A magnitude of 0 gives -infinity dB, and so an infinite return loss.
    markers.minimumDb = 20.0 * std::log10(magnitude[best]);
    markers.returnLossDb = -markers.minimumDb;
    markers.vswr = vswr[best];
    // vswr_of never falls as the magnitude rises, so when the minimum itself is not below the
    // limit, no other point is either.
    if (!(vswr[best] < kVswrLimit)) return markers;

    markers.spanFound = true;
    std::size_t low = best;
    while (low > 0 && vswr[low - 1] < kVswrLimit) --low;
    // The test for index 0 comes first, as low - 1 would wrap round. The walk also stops at a NaN,
    // because the comparison is false there; with no value to interpolate towards, the edge stays
    // on the last good point.
    if (low == 0 || std::isnan(vswr[low - 1])) {
        markers.spanLowHz = frequenciesHz[low];
        markers.lowEdgeOpen = true;
    } else {
        markers.spanLowHz = crossing(frequenciesHz, vswr, low, low - 1);
    }
    std::size_t high = best;
    while (high + 1 < n && vswr[high + 1] < kVswrLimit) ++high;
    if (high + 1 == n || std::isnan(vswr[high + 1])) {
        markers.spanHighHz = frequenciesHz[high];
        markers.highEdgeOpen = true;
    } else {
        markers.spanHighHz = crossing(frequenciesHz, vswr, high, high + 1);
    }
    // The walks above run by the list's order; a listed plan may run from
    // its highest frequency down, and the edges are named by frequency.
    if (markers.spanLowHz > markers.spanHighHz) {
        // Each open flag belongs to the frequency its own walk found, so both pairs are swapped
        // together.
        std::swap(markers.spanLowHz, markers.spanHighHz);
        std::swap(markers.lowEdgeOpen, markers.highEdgeOpen);
    }
    return markers;
}

std::string describe_reflection_markers(const ReflectionMarkers& markers) {
    if (!markers.minimumFound) {
        const std::string why = markers.noPointReason.empty() ? "" : ": " + markers.noPointReason;
        return "minimum |S11|: not found (no point within the detectors' range" + why + ")\n"
               "VSWR < 2: not found\n";
    }
    char line[200];
    const std::string lower =
        markers.minimumOrLower ? ", or lower: " + megahertz(markers.belowRangeHz) + " read below the converter's range"
                               : "";
    std::snprintf(line, sizeof line, "minimum |S11|: %.2f dB at %s (return loss %.2f dB, VSWR %.3g)%s\n",
                  markers.minimumDb, megahertz(markers.minimumHz).c_str(), markers.returnLossDb, markers.vswr,
                  lower.c_str());
    std::string text = line;
    if (!markers.spanFound) return text + "VSWR < 2: not found (the VSWR is 2 or more everywhere)\n";
    const std::string low = megahertz(markers.spanLowHz), high = megahertz(markers.spanHighHz);
    // One open edge is enough to make the printed width a lower bound, worded "or more".
    const bool open = markers.lowEdgeOpen || markers.highEdgeOpen;
    std::snprintf(line, sizeof line, "VSWR < 2: %s to %s (%s%s)\n",
                  (markers.lowEdgeOpen ? low + " or lower" : low).c_str(),
                  (markers.highEdgeOpen ? high + " or higher" : high).c_str(),
                  megahertz(markers.spanHighHz - markers.spanLowHz).c_str(), open ? " or more" : "");
    return text + line;
}

}  // namespace measure

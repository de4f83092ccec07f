/*
 * Turns a marker request into either an empty string or a sentence naming the first rule it
 * breaks. The checks run in a fixed order, markers, then delta, then levels, and the first failure
 * returns, so a later problem shows only once the earlier ones are gone.
 */
#include "measure/readouts/marker_request.h"

#include <cmath>
#include <cstdio>

namespace measure {
namespace {

std::string number_text(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

std::string marker_request_problem(const MarkerRequest& request) {
    if (request.atHz.size() > kMaxPlacedMarkers) {
        return std::to_string(request.atHz.size()) + " markers were asked for; at most " +
               std::to_string(kMaxPlacedMarkers) + " can be placed";
    }
    for (std::size_t i = 0; i < request.atHz.size(); ++i) {
        const double hz = request.atHz[i];
        // NaN and infinity are refused along with negatives; 0 Hz passes.
        if (!std::isfinite(hz) || hz < 0.0) {
            return "marker " + std::to_string(i + 1) + ": " + number_text(hz) +
                   " Hz is not a frequency";
        }
    }
    // With 3 markers, 1 to 3 pass and 4 or -1 is refused; with no markers, anything but 0 is
    // refused.
    if (request.deltaTo != 0 &&
        (request.deltaTo < 1 || static_cast<std::size_t>(request.deltaTo) > request.atHz.size())) {
        return "the delta is to marker " + std::to_string(request.deltaTo) + ", but " +
               (request.atHz.empty() ? std::string("no marker is placed")
                                     : "the markers are numbered 1 to " + std::to_string(request.atHz.size()));
    }
    if (request.levelsDb.size() > kMaxBandwidthLevels) {
        return std::to_string(request.levelsDb.size()) + " bandwidth levels were asked for; at most " +
               std::to_string(kMaxBandwidthLevels) + " can be read";
    }
    for (std::size_t i = 0; i < request.levelsDb.size(); ++i) {
        const double level = request.levelsDb[i];
        // Written as a negation so that NaN, which fails every ordering comparison, is refused
        // too. -200 itself is accepted.
        if (!(level < 0.0) || level < kLowestBandwidthLevelDb) {
            return "the bandwidth level " + number_text(level) +
                   " dB is not below the peak: give a level from -200 dB up to (not including) 0 dB, "
                   "e.g. -3";
        }
        for (std::size_t j = 0; j < i; ++j) {
            // Exact equality: -3 and -3.0001 count as two levels.
            if (request.levelsDb[j] == level) {
                return "the bandwidth level " + number_text(level) + " dB is given twice";
            }
        }
    }
    return "";
}

}  // namespace measure

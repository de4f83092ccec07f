// What a caller asks of the markers beyond the fixed searches: markers
// placed at chosen frequencies, a marker the others are read against, and
// the levels a filter's shape is read at.
#ifndef OSTREL_MEASURE_MARKER_REQUEST_H
#define OSTREL_MEASURE_MARKER_REQUEST_H

#include <cstddef>
#include <string>
#include <vector>

namespace measure {

constexpr std::size_t kMaxPlacedMarkers = 8;
constexpr std::size_t kMaxBandwidthLevels = 8;
constexpr double kLowestBandwidthLevelDb = -200.0;

struct MarkerRequest {
    std::vector<double> atHz;   // placed markers, numbered from 1 in this order
    int deltaTo = 0;            // 1..atHz.size(): read every marker against it; 0: none
    std::vector<double> levelsDb;  // below the peak, each negative, e.g. -3, -6, -20, -60
};

// Empty when the request can be read; otherwise why not: more than 8
// markers, a frequency that is not a finite number at or above 0, a delta
// to a marker that is not placed, more than 8 levels, a level that is not
// below 0 dB (or is below -200 dB), the same level twice.
std::string marker_request_problem(const MarkerRequest& request);

// True when the request asks for nothing beyond the fixed searches.
inline bool is_plain(const MarkerRequest& request) {
    return request.atHz.empty() && request.levelsDb.empty() && request.deltaTo == 0;
}

}  // namespace measure

#endif

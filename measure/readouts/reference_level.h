// The level the -3 dB points are taken from, made robust to noise: a
// parabola fitted in dB (least squares) to the run of points around the
// highest one that lie within kReferenceWindowDb of it, then fitted again
// to the run within kReferenceWindowDb of the first fit's level (twice), so
// that a single point lifted by noise does not narrow the run. Its vertex is
// the reference level and the peak frequency. The single highest point of a
// noisy response is high by about two to three times the noise, which moves
// both -3 dB points inwards and reads the bandwidth low; the fit averages the
// noise of all the points in the window.
//
// With fewer than kReferenceFitPoints points in the window (a coarse plan,
// where the noise is not what limits the markers), or when the fit does not
// bend down with its vertex inside the window (a flat or odd response), the
// highest point itself is the reference, and the result says so.
#ifndef OSTREL_MEASURE_REFERENCE_LEVEL_H
#define OSTREL_MEASURE_REFERENCE_LEVEL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace measure {

constexpr double kReferenceWindowDb = 1.0;
constexpr std::size_t kReferenceFitPoints = 5;
constexpr int kReferencePasses = 3;

struct ReferenceLevel {
    double db = 0.0;
    double frequencyHz = 0.0;
    bool fitted = false;         // false: the highest point itself
    std::size_t pointsUsed = 1;  // points the fit went through
};

// `highest` is the index of the highest point of `db` (not NaN); NaN marks
// an unmeasured point, which ends the window. Frequencies may run either
// way.
ReferenceLevel reference_level(const std::vector<std::uint32_t>& frequencyHz, const std::vector<double>& db,
                               std::size_t highest);

// How the level was found, in words ("quadratic fit in dB over 71 points
// within 1 dB of the highest" or "the highest point").
std::string reference_level_method(const ReferenceLevel& level);

}  // namespace measure

#endif

// A filter's shape read off its magnitude response.
//
// Band-pass: the edges at chosen levels below the peak, each the first
// crossing walking out from the peak (linear interpolation between the
// two points around it), with the bandwidth and the centre (the midpoint
// of the edges) at each level; the insertion loss at the peak; the
// passband ripple, from the peak to the deepest dip (a point below both
// its neighbours) between the -3 dB edges (0 dB for a single hump); and
// the shape factor, the bandwidth at the widest level asked for over the
// -3 dB bandwidth.
//
// Band-stop: the notch is the deepest point with the response rising on
// both sides of it; its shoulders are the highest levels on either side,
// its depth is measured from the lower shoulder, and its edges are where
// the response comes back to 3 dB below that shoulder. A notch deeper than
// the converters reach has points without a value at its bottom, next to
// the deepest point: they are taken as the bottom (its frequency their
// middle, its level at most the deepest point's), so that the edges are
// still found outside them (walked over at the deepest point's level).
#ifndef OSTREL_MEASURE_FILTER_SHAPE_H
#define OSTREL_MEASURE_FILTER_SHAPE_H

#include <string>
#include <vector>

namespace measure {

struct LevelBand {
    double levelDb = 0.0;  // below the peak, e.g. -20
    bool found = false;
    std::string missing;   // why not found
    double lowHz = 0.0, highHz = 0.0;
    double bandwidthHz = 0.0;
    double centreHz = 0.0;
};

struct FilterShape {
    bool found = false;  // a peak was found
    std::string missing;
    double peakHz = 0.0;
    double peakDb = 0.0;
    double insertionLossDb = 0.0;  // -peak
    std::vector<LevelBand> levels;  // in the order asked
    bool rippleFound = false;       // needs the -3 dB edges
    double rippleDb = 0.0;
    bool shapeFactorFound = false;  // needs the -3 dB edges and the widest level's
    double shapeFactorLevelDb = 0.0;  // the widest level
    double shapeFactor = 0.0;
};

struct Notch {
    bool found = false;
    std::string missing;
    double frequencyHz = 0.0;  // the deepest point
    double db = 0.0;
    bool bottomOutOfRange = false;  // deeper than `db`, the deepest point read
    double shoulderDb = 0.0;  // the lower shoulder
    double depthDb = 0.0;     // shoulder - deepest
    double lowHz = 0.0, highHz = 0.0;  // 3 dB below the shoulder
    double widthHz = 0.0;
};

// `frequencyHz` in any order; `db` NaN where unmeasured.
FilterShape find_filter_shape(const std::vector<double>& frequencyHz, const std::vector<double>& db,
                              const std::vector<double>& levelsDb);
Notch find_notch(const std::vector<double>& frequencyHz, const std::vector<double>& db);

}  // namespace measure

#endif

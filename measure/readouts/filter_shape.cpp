/*
 * Reads band-pass and band-stop figures off a magnitude response. Both searches first sort the
 * points by frequency, find an extreme point (the peak or the deepest), and then walk outwards
 * from it with walk_to until the response crosses a target level. A point without a value stops a
 * walk, so an edge is never interpolated across a gap. Each result carries a found flag, and its
 * figures count only when that flag is set; otherwise missing says why.
 */
#include "measure/readouts/filter_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "measure/readouts/reference_level.h"

namespace measure {
namespace {

constexpr double kNotchWidthDb = 3.0;

std::string megahertz(double hz) {
    char text[40];
    std::snprintf(text, sizeof text, "%.6g MHz", hz / 1e6);
    return text;
}

std::string level_text(double db) {
    char text[40];
    std::snprintf(text, sizeof text, "%g dB", db);
    return text;
}

// The points by rising frequency.
struct Sorted {
    std::vector<double> hz, db;
};

// Sorts indices rather than values so that each level stays with its frequency. Surplus entries of
// the longer array are dropped, points at equal frequencies keep their input order, and NaN levels
// are kept for the callers to handle.
Sorted sorted(const std::vector<double>& frequencyHz, const std::vector<double>& db) {
    const std::size_t n = std::min(frequencyHz.size(), db.size());
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return frequencyHz[a] < frequencyHz[b]; });
    Sorted out;
    for (const std::size_t i : order) {
        out.hz.push_back(frequencyHz[i]);
        out.db.push_back(db[i]);
    }
    return out;
}

// Walks from point `from` by `step` to the first point where the response
// has gone past `target` (below it when `falling`, above it otherwise) and
// interpolates the crossing. False, with *why, at a point without a value
// or the end of the span.
bool walk_to(const Sorted& s, std::size_t from, int step, double target, bool falling, double* hz,
             std::string* why) {
    std::size_t previous = from;
    // The loop moves i itself. Testing i > 0 before stepping down keeps the unsigned index from
    // wrapping below zero.
    for (std::size_t i = from; step < 0 ? i > 0 : i + 1 < s.db.size();) {
        i = step < 0 ? i - 1 : i + 1;
        if (std::isnan(s.db[i])) {
            *why = "the point at " + megahertz(s.hz[i]) + " has no magnitude";
            return false;
        }
        if (falling ? s.db[i] <= target : s.db[i] >= target) {
            // Linear between the last point before the crossing and the first past it: from -2 dB
            // at 10 MHz to -4 dB at 11 MHz, a target of -3 dB gives 10.5 MHz. The starting point
            // is not itself tested against the target, so both levels can be equal, and then the
            // division must be avoided.
            const double f0 = s.hz[previous], f1 = s.hz[i], d0 = s.db[previous], d1 = s.db[i];
            *hz = d1 == d0 ? f1 : f0 + (target - d0) * (f1 - f0) / (d1 - d0);
            return true;
        }
        previous = i;
    }
    *why = std::string("the span ") + (step < 0 ? "starts" : "stops") + " before it does";
    return false;
}

// `referenceDb` is the level the bands are taken below: the markers'
// reference level, robust to noise (reference_level.h).
LevelBand level_band(const Sorted& s, std::size_t peak, double referenceDb, double levelDb) {
    LevelBand band;
    band.levelDb = levelDb;
    const double target = referenceDb + levelDb;
    std::string why;
    // The upper walk runs only if the lower one succeeds, so why describes the first side that
    // failed. lowHz may already be set in a band that is not found.
    if (!walk_to(s, peak, -1, target, true, &band.lowHz, &why) ||
        !walk_to(s, peak, +1, target, true, &band.highHz, &why)) {
        band.missing = "the response does not fall " + level_text(-levelDb) + ": " + why;
        return band;
    }
    band.found = true;
    band.bandwidthHz = band.highHz - band.lowHz;
    band.centreHz = 0.5 * (band.lowHz + band.highHz);
    return band;
}

}  // namespace

FilterShape find_filter_shape(const std::vector<double>& frequencyHz, const std::vector<double>& db,
                              const std::vector<double>& levelsDb) {
    FilterShape shape;
    const Sorted s = sorted(frequencyHz, db);
    // The size serves as "no peak yet". The strict comparison keeps the lowest frequency among
    // equal peaks.
    std::size_t peak = s.db.size();
    for (std::size_t i = 0; i < s.db.size(); ++i) {
        if (!std::isnan(s.db[i]) && (peak == s.db.size() || s.db[i] > s.db[peak])) peak = i;
    }
    if (peak == s.db.size()) {
        shape.missing = "no point has a magnitude";
        return shape;
    }
    shape.found = true;
    shape.peakHz = s.hz[peak];
    shape.peakDb = s.db[peak];
    shape.insertionLossDb = -s.db[peak];
    // reference_level gets whole hertz, so the frequencies are rounded for it alone; the band
    // edges are interpolated from the unrounded ones.
    std::vector<std::uint32_t> hertz;
    for (const double hz : s.hz) hertz.push_back(static_cast<std::uint32_t>(std::lround(std::clamp(hz, 0.0, 4294967295.0))));
    const double referenceDb = reference_level(hertz, s.db, peak).db;
    for (const double level : levelsDb) shape.levels.push_back(level_band(s, peak, referenceDb, level));

    // Ripple and shape factor need this band whether or not -3 dB was asked for. Without it the
    // peak and the requested levels are still returned.
    const LevelBand edges = level_band(s, peak, referenceDb, -3.0);
    if (!edges.found) return shape;
    shape.rippleFound = true;
    double deepest = s.db[peak];
    for (std::size_t i = 1; i + 1 < s.db.size(); ++i) {
        if (s.hz[i] <= edges.lowHz || s.hz[i] >= edges.highHz) continue;
        // A comparison with NaN is false, so a point without a value, or next to one, never counts
        // as a dip. With a peak of -1 dB and dips at -1.2 and -1.4 dB the ripple is 0.4 dB.
        if (s.db[i] < s.db[i - 1] && s.db[i] < s.db[i + 1]) deepest = std::min(deepest, s.db[i]);
    }
    shape.rippleDb = s.db[peak] - deepest;
    if (levelsDb.empty()) return shape;
    // The most negative level is chosen even if its edges were not found; the shape factor is then
    // left out rather than taken from a narrower level. Widths of 6 MHz there and 2 MHz at -3 dB
    // give 3.
    const auto widest = std::min_element(shape.levels.begin(), shape.levels.end(),
                                         [](const LevelBand& a, const LevelBand& b) { return a.levelDb < b.levelDb; });
    shape.shapeFactorLevelDb = widest->levelDb;
    if (widest->found && edges.bandwidthHz > 0.0) {
        shape.shapeFactorFound = true;
        shape.shapeFactor = widest->bandwidthHz / edges.bandwidthHz;
    }
    return shape;
}

Notch find_notch(const std::vector<double>& frequencyHz, const std::vector<double>& db) {
    Notch notch;
    const Sorted s = sorted(frequencyHz, db);
    const std::size_t n = s.db.size();
    std::size_t deepest = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isnan(s.db[i]) && (deepest == n || s.db[i] < s.db[deepest])) deepest = i;
    }
    if (deepest == n) {
        notch.missing = "no point has a magnitude";
        return notch;
    }
    // The bottom: the deepest point and the points without a value next to it.
    std::size_t low = deepest, high = deepest;
    while (low > 0 && std::isnan(s.db[low - 1])) --low;
    while (high + 1 < n && std::isnan(s.db[high + 1])) ++high;
    // A bottom that touches either end has no shoulder on that side, so neither a depth nor both
    // edges can be read.
    if (low == 0 || high + 1 == n) {
        notch.missing = "the deepest point (" + megahertz(s.hz[deepest]) + ") is at an end of the span";
        return notch;
    }
    double lowShoulder = s.db[deepest], highShoulder = s.db[deepest];
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(s.db[i]) || (i >= low && i <= high)) continue;
        double& shoulder = i < low ? lowShoulder : highShoulder;
        shoulder = std::max(shoulder, s.db[i]);
    }
    notch.bottomOutOfRange = low < deepest || high > deepest;
    // Picks the run of points without a value: with the deepest point at index 10 and gaps at 11
    // and 12, the frequency is midway between 11 and 12. With gaps on both sides the run spans the
    // deepest point too. Without gaps these indices are not used.
    const std::size_t lowMissing = low < deepest ? low : deepest + 1, highMissing = high > deepest ? high : deepest - 1;
    notch.frequencyHz = notch.bottomOutOfRange ? 0.5 * (s.hz[lowMissing] + s.hz[highMissing]) : s.hz[deepest];
    notch.db = s.db[deepest];
    notch.shoulderDb = std::min(lowShoulder, highShoulder);
    notch.depthDb = notch.shoulderDb - notch.db;
    // The depth must exceed 3 dB so that the target below lies above the deepest level; otherwise
    // the walks would start already past it.
    if (notch.depthDb <= kNotchWidthDb) {
        notch.missing = "the response does not rise 3 dB above the deepest point (" +
                        megahertz(notch.frequencyHz) + ") on both sides";
        return notch;
    }
    const double target = notch.shoulderDb - kNotchWidthDb;
    std::string why;
    // The bottom's points without a value are at most as high as the
    // deepest point: walked over at its level.
    Sorted filled = s;
    for (std::size_t i = low; i <= high; ++i) filled.db[i] = notch.db;
    // Both shoulders reach above the target, so a walk can fail only at a point without a value
    // outside the bottom.
    if (!walk_to(filled, deepest, -1, target, false, &notch.lowHz, &why) ||
        !walk_to(filled, deepest, +1, target, false, &notch.highHz, &why)) {
        notch.missing = "its -3 dB edges were not found: " + why;
        return notch;
    }
    notch.found = true;
    notch.widthHz = notch.highHz - notch.lowHz;
    return notch;
}

}  // namespace measure

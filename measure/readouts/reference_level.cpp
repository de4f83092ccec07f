#include "measure/readouts/reference_level.h"

#include <cmath>
#include <cstdio>

namespace measure {
namespace {

// Solves the 3 x 3 system `a` x = `b` by Cramer's rule; false when it is
// (nearly) singular.
bool solve3(const double a[3][3], const double b[3], double x[3]) {
    auto det = [](const double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det(a);
    if (!(std::fabs(d) > 1e-12)) return false;
    for (int column = 0; column < 3; ++column) {
        double m[3][3];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) m[r][c] = c == column ? b[r] : a[r][c];
        }
        x[column] = det(m) / d;
    }
    return true;
}

}  // namespace

namespace {

// One fit over the run of points around `highest` that lie no lower than
// `floor`; false when it does not give a maximum inside the run.
bool fit_once(const std::vector<std::uint32_t>& frequencyHz, const std::vector<double>& db, std::size_t n,
              std::size_t highest, double floor, ReferenceLevel* level) {
    auto inside = [&](std::size_t i) { return !std::isnan(db[i]) && db[i] >= floor; };
    std::size_t first = highest, last = highest;
    while (first > 0 && inside(first - 1)) --first;
    while (last + 1 < n && inside(last + 1)) ++last;
    const std::size_t count = last - first + 1;
    if (count < kReferenceFitPoints) return false;

    // x in units of the run's half width about its middle, for a well
    // conditioned fit.
    const double low = frequencyHz[first], high = frequencyHz[last];
    const double middle = 0.5 * (low + high), half = 0.5 * std::fabs(high - low);
    if (!(half > 0.0)) return false;
    double s[5] = {0, 0, 0, 0, 0}, t[3] = {0, 0, 0};
    for (std::size_t i = first; i <= last; ++i) {
        const double x = (frequencyHz[i] - middle) / half;
        double power = 1.0;
        for (int k = 0; k < 5; ++k, power *= x) {
            s[k] += power;
            if (k < 3) t[k] += power * db[i];
        }
    }
    const double a[3][3] = {{s[0], s[1], s[2]}, {s[1], s[2], s[3]}, {s[2], s[3], s[4]}};
    double c[3];
    if (!solve3(a, t, c)) return false;
    // db = c0 + c1 x + c2 x^2: a maximum needs c2 < 0 and its vertex within
    // the run.
    if (!(c[2] < 0.0)) return false;
    const double vertex = -c[1] / (2.0 * c[2]);
    if (!(std::fabs(vertex) <= 1.0)) return false;
    level->db = c[0] + c[1] * vertex + c[2] * vertex * vertex;
    level->frequencyHz = middle + vertex * half;
    level->fitted = true;
    level->pointsUsed = count;
    return true;
}

}  // namespace

ReferenceLevel reference_level(const std::vector<std::uint32_t>& frequencyHz, const std::vector<double>& db,
                               std::size_t highest) {
    ReferenceLevel level;
    level.db = db[highest];
    level.frequencyHz = frequencyHz[highest];
    const std::size_t n = db.size() < frequencyHz.size() ? db.size() : frequencyHz.size();
    // The first run is taken below the highest point, which noise lifts; the
    // next ones below the fitted level, so that a point lifted far above the
    // rest narrows the run no more than once.
    for (int pass = 0; pass < kReferencePasses; ++pass) {
        ReferenceLevel next = level;
        if (!fit_once(frequencyHz, db, n, highest, level.db - kReferenceWindowDb, &next)) break;
        level = next;
    }
    return level;
}

std::string reference_level_method(const ReferenceLevel& level) {
    if (!level.fitted) return "the highest point";
    char text[96];
    std::snprintf(text, sizeof text, "quadratic fit in dB over %zu points within %g dB of the highest",
                  level.pointsUsed, kReferenceWindowDb);
    return text;
}

}  // namespace measure

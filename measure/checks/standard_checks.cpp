/*
 * Looks for calibration standards whose readings are implausible and words a warning for each kind
 * of trouble. Each check hands failing_points a test for a single point, and warn turns the
 * failing indices into one sentence, with frequency_runs naming the frequencies. Points without
 * finite values are passed over, and a missing standard skips the checks that need it. Nothing in
 * the calibration is changed; the callers get only a list of texts, empty when there is nothing to
 * say.
 */
#include "measure/checks/standard_checks.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>

#include "measure/plans/frequency_text.h"

namespace measure {
namespace {

// Runs written out in full; further ones are only counted, which keeps a warning short when
// failures are scattered.
constexpr std::size_t kRunsNamed = 4;
constexpr double kPi = 3.14159265358979323846;

using Complex = std::complex<double>;

// Turns decibels and degrees into a phasor: -20 dB at 180 degrees becomes about -0.1. It does not
// check the index, so has_value must have held for the point first.
Complex value_of(const CalibrationStandard& standard, std::size_t i) {
    return std::polar(std::pow(10.0, standard.db[i] / 20.0), standard.degrees[i] * kPi / 180.0);
}

// Accepts null, so a test may ask about an absent standard. The sizes are compared before the
// elements are read, because a standard may hold fewer values than the plan has points.
bool has_value(const CalibrationStandard* standard, std::size_t i) {
    return standard != nullptr && i < standard->db.size() && i < standard->degrees.size() &&
           std::isfinite(standard->db[i]) && std::isfinite(standard->degrees[i]);
}

// The points of the plan where `fails` holds.
std::vector<std::size_t> failing_points(const Calibration& calibration, const std::function<bool(std::size_t)>& fails) {
    std::vector<std::size_t> points;
    for (std::size_t i = 0; i < calibration.settings.plan.plannedHz.size(); ++i) {
        if (fails(i)) points.push_back(i);
    }
    return points;
}

void warn(const Calibration& calibration, const std::vector<std::size_t>& points, const std::string& what,
          std::vector<std::string>* warnings) {
    // No failing points, no warning; the checks can therefore call this unconditionally.
    if (points.empty()) return;
    warnings->push_back(what + " at " + frequency_runs(calibration.settings.plan, points));
}

std::string decibels(double db) {
    char text[32];
    std::snprintf(text, sizeof text, "%g dB", db);
    return text;
}

}  // namespace

// Groups indices that follow each other by one. For the indices 0, 1, 2 and 7 it writes the first
// and third frequency as a range with "(3 points)", then the eighth alone. The indices must rise
// and lie inside the plan.
std::string frequency_runs(const FrequencyPlan& plan, const std::vector<std::size_t>& indices) {
    std::string text;
    std::size_t runs = 0;
    for (std::size_t k = 0; k < indices.size();) {
        std::size_t end = k;
        while (end + 1 < indices.size() && indices[end + 1] == indices[end] + 1) ++end;
        // Reached only when a fifth run begins, so exactly four runs get no "more" ending.
        if (runs == kRunsNamed) {
            std::size_t more = 0;
            for (std::size_t j = k; j < indices.size(); ++j) {
                // A run starts at k or wherever an index does not follow its predecessor. With 0,
                // 2, 4, 6, 8, 9, 11 the first four are named, and 8 to 9 and 11 count as "2 more
                // runs".
                more += j == k || indices[j] != indices[j - 1] + 1 ? 1 : 0;
            }
            text += " and " + std::to_string(more) + (more == 1 ? " more run" : " more runs");
            return text;
        }
        if (runs > 0) text += ", ";
        text += format_frequency(plan.plannedHz[indices[k]]);
        if (end > k) {
            text += " to " + format_frequency(plan.plannedHz[indices[end]]) + " (" + std::to_string(end - k + 1) +
                    " points)";
        }
        ++runs;
        k = end + 1;
    }
    return text;
}

std::vector<std::string> thru_warnings(const Calibration& calibration) {
    std::vector<std::string> warnings;
    const CalibrationStandard* thru = find_standard(calibration, "thru");
    if (thru == nullptr) return warnings;
    warn(calibration,
         failing_points(calibration, [&](std::size_t i) { return has_value(thru, i) && thru->db[i] < kThruLowestDb; }),
         "the thru reads more than " + decibels(-kThruLowestDb) +
             " below 0 dB (an attenuator or a wrong connection? sweeps corrected by it read that much too high)",
         &warnings);
    return warnings;
}

std::vector<std::string> reflection_standard_warnings(const Calibration& calibration) {
    std::vector<std::string> warnings;
    const CalibrationStandard* open = find_standard(calibration, "open");
    const CalibrationStandard* shorted = find_standard(calibration, "short");
    const CalibrationStandard* load = find_standard(calibration, "load");
    for (const CalibrationStandard* standard : {open, shorted}) {
        if (standard == nullptr) continue;
        warn(calibration,
             failing_points(calibration,
                            [&](std::size_t i) { return has_value(standard, i) && standard->db[i] < kOpenShortLowestDb; }),
             "the " + standard->name + " reflects less than " + decibels(kOpenShortLowestDb) +
                 " (is it connected, and is it " + (standard == open ? "an open" : "a short") + "?)",
             &warnings);
    }
    // One of the open and the short is enough to judge the load against; the test below ignores
    // whichever is absent or has no value at the point.
    if (load != nullptr && (open != nullptr || shorted != nullptr)) {
        warn(calibration, failing_points(calibration, [&](std::size_t i) {
                 if (!has_value(load, i)) return false;
                 // With the open at -1 dB the limit is -11 dB: a load at -10.5 dB is reported, one
                 // at exactly -11 dB is not.
                 const bool aboveOpen = has_value(open, i) && load->db[i] > open->db[i] - kLoadBelowDb;
                 const bool aboveShort = has_value(shorted, i) && load->db[i] > shorted->db[i] - kLoadBelowDb;
                 return aboveOpen || aboveShort;
             }),
             "the load does not lie " + decibels(kLoadBelowDb) +
                 " below both the open and the short (an open or a short stored as the load?)",
             &warnings);
    }
    if (open != nullptr && shorted != nullptr && load != nullptr) {
        warn(calibration, failing_points(calibration, [&](std::size_t i) {
                 if (!has_value(open, i) || !has_value(shorted, i) || !has_value(load, i)) return false;
                 // Subtracting the load's reading removes what all three readings share, so that
                 // the open and the short can be compared as phasors around it.
                 const Complex o = value_of(*open, i) - value_of(*load, i);
                 const Complex s = value_of(*shorted, i) - value_of(*load, i);
                 // A standard that reads exactly like the load has no direction to compare, and
                 // the division and logarithm below would break down, so the point fails here.
                 if (std::abs(o) == 0.0 || std::abs(s) == 0.0) return true;
                 // The angle of the quotient is the angle between the two phasors. Ideal opposites
                 // give 180; with 45 degrees allowed, 140 passes and 130 is reported.
                 const double apart = std::fabs(std::arg(o / s)) * 180.0 / kPi;  // 0..180
                 // The absolute value makes the order of the two irrelevant: a size ratio of 2 or
                 // of one half is 6.02 dB, just over the limit.
                 const double sizes = std::fabs(20.0 * std::log10(std::abs(o) / std::abs(s)));
                 return apart < 180.0 - kOppositeWithinDegrees || sizes > kOppositeWithinDb;
             }),
             "the open and the short, each taken relative to the load, are not roughly opposite (within " +
                 std::to_string(static_cast<int>(kOppositeWithinDegrees)) +
                 " degrees of 180 apart and " + decibels(kOppositeWithinDb) + " of each other in size)",
             &warnings);
    }
    return warnings;
}

std::vector<std::string> standard_warnings(const Calibration& calibration) {
    std::vector<std::string> warnings = thru_warnings(calibration);
    const std::vector<std::string> reflection = reflection_standard_warnings(calibration);
    warnings.insert(warnings.end(), reflection.begin(), reflection.end());
    return warnings;
}

std::vector<std::string> standard_warnings_for_path(const Calibration& calibration, bool reflection) {
    return reflection ? reflection_standard_warnings(calibration) : thru_warnings(calibration);
}

}  // namespace measure

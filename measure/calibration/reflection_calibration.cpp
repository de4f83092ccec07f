/*
 * Joins a stored calibration to the one-port solver. reflection_terms gathers the open, short and
 * load readings, converts them from dB and degrees to complex values, and solves each frequency
 * against ideal standards or a kit's. reflection_at later applies the terms to a trace point by
 * index, so the trace must have the same frequencies in the same order as the calibration. The
 * remaining functions say which standards are missing and word the calibration's state for a
 * reader.
 */
#include "measure/calibration/reflection_calibration.h"

#include <cmath>
#include <limits>

namespace measure {
namespace {

// These are the names looked up in a calibration, and their order is the order in which messages
// list them.
constexpr const char* kStandardNames[] = {"open", "short", "load"};

// "the short", "the short and the load", "the open, the short and the load".
std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Only the last name is joined with "and"; a single name gets no joiner at all.
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += "the " + names[i];
    }
    return text;
}

}  // namespace

bool is_reflection_standard(const std::string& name) {
    for (const char* standard : kStandardNames) {
        if (name == standard) return true;
    }
    return false;
}

std::vector<std::string> missing_reflection_standards(const Calibration& calibration) {
    std::vector<std::string> missing;
    for (const char* standard : kStandardNames) {
        if (find_standard(calibration, standard) == nullptr) missing.emplace_back(standard);
    }
    return missing;
}

bool reflection_terms(const Calibration& calibration, std::vector<OnePortErrorTerms>* terms,
                      std::string* why, const CalibrationKit* kit) {
    const std::vector<std::string> missing = missing_reflection_standards(calibration);
    // From here on the three lookups below can be used without a null check, since each name has
    // just been found.
    if (!missing.empty()) {
        *why = "the calibration lacks " + listed(missing);
        return false;
    }
    const CalibrationStandard* open = find_standard(calibration, "open");
    const CalibrationStandard* shorted = find_standard(calibration, "short");
    const CalibrationStandard* load = find_standard(calibration, "load");
    const std::vector<std::uint32_t>& hz = calibration.settings.plan.frequencyHz;
    // A double holds every 32-bit integer exactly, so the frequencies lose nothing here.
    std::vector<double> frequencies(hz.begin(), hz.end());
    std::vector<ReflectionStandards> readings(frequencies.size());
    for (const CalibrationStandard* standard : {open, shorted, load}) {
        // The loop below reads all six columns with one index, so each must have exactly one value
        // per point of the plan.
        if (standard->db.size() != frequencies.size() || standard->degrees.size() != frequencies.size()) {
            *why = "the " + standard->name + " standard has " + std::to_string(standard->db.size()) +
                   " values for " + std::to_string(frequencies.size()) + " points";
            return false;
        }
    }
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        readings[i].open = complex_from_db(open->db[i], open->degrees[i]);
        readings[i].shorted = complex_from_db(shorted->db[i], shorted->degrees[i]);
        readings[i].load = complex_from_db(load->db[i], load->degrees[i]);
    }
    // A kit passed by the caller takes precedence over the one stored with the calibration; with
    // neither, the standards count as ideal.
    const CalibrationKit* used = kit != nullptr ? kit : calibration.hasKit ? &calibration.kit : nullptr;
    // Ideal standards reflect +1, -1 and 0 at every frequency, so the solver for a whole sweep can
    // take its default definitions.
    if (used == nullptr || is_ideal_kit(*used)) {
        *why = solve_one_port_calibration(frequencies, readings, terms);
        return why->empty();
    }
    // Each frequency against what the kit's standards reflect there.
    terms->clear();
    std::vector<OnePortErrorTerms> solved(frequencies.size());
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        // A kit's reflections change with frequency, so they are worked out anew for each point.
        // Two standards may coincide at one frequency and differ at the next, which is why the
        // message names the frequency.
        const std::string problem = solve_one_port_terms(readings[i], &solved[i], kit_reflections(*used, frequencies[i]));
        if (!problem.empty()) {
            *why = "at " + std::to_string(hz[i]) + " Hz " + problem;
            return false;
        }
    }
    // The caller's vector stays empty until every point is solved.
    terms->swap(solved);
    return true;
}

std::string reflection_calibration_state(const Calibration* calibration) {
    if (calibration == nullptr) return "uncalibrated";
    std::vector<std::string> dates, standards;
    for (const char* name : kStandardNames) {
        const CalibrationStandard* standard = find_standard(*calibration, name);
        // A missing standard shows as "?" so that the text can still be built from an incomplete
        // calibration.
        dates.push_back(standard != nullptr ? standard->measuredAt : "?");
        standards.push_back(std::string(name) + " of " + dates.back());
    }
    // One shared date gives the short wording. If only the load differs, the text becomes "the
    // open of A, the short of A and the load of B".
    if (dates[0] == dates[1] && dates[1] == dates[2]) {
        return "calibrated with the open, short and load of " + dates[0];
    }
    return "calibrated with " + listed(standards);
}

Complex reflection_at(const Trace& trace, std::size_t index,
                      const std::vector<OnePortErrorTerms>* terms) {
    const Complex reading = s21_at(trace, index);
    // Without terms the raw reading is returned, and a NaN reading is passed on as it is.
    // Otherwise `index` must lie within the terms, since the access is not checked.
    if (terms == nullptr || std::isnan(reading.real())) return reading;
    return corrected_reflection((*terms)[index], reading);
}

}  // namespace measure

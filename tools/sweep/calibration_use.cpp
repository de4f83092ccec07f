/*
 * Checks the calibration file before a sweep and updates it after a standard was measured. With a
 * standard named, the first check only makes sure that the file can take it; without one, it loads
 * the calibration to apply and compares its settings with the run's. A reflection run then has its
 * error terms solved from that loaded calibration, so prepare_reflection_terms comes after a
 * successful prepare_calibration. Storing a standard reads the file again, merges the new trace in
 * memory and writes the whole text back.
 */
#include "calibration_use.h"

#include <cmath>
#include <cstdio>

#include "files.h"

namespace sweep {
namespace {

int refuse(const std::string& message) {
    std::fprintf(stderr, "ostrel-sweep: --calibration %s; nothing was measured\n", message.c_str());
    return kExitBadInput;
}

}  // namespace

// The same three fields serve the comparison before the sweep and the file stored after it, so a
// setting added here reaches both.
measure::CalibrationSettings calibration_settings(const Options& options) {
    measure::CalibrationSettings settings;
    settings.plan = options.plan;
    settings.detector = options.detector;
    settings.attenuationCode = options.attenuation;
    return settings;
}

int prepare_calibration(const Options& options, measure::Calibration* applied) {
    const std::string& path = options.calibrationPath;
    std::string text, why;
    if (!options.standard.empty()) {
        // The standard's file: new, or one this sweep may join.
        if (!file_exists(path)) {
            // A new file has no settings to compare, so being able to write it is enough.
            return can_write_file(path, &why) ? -1 : refuse(path + ": " + why);
        }
        if (!read_file(path, &text, &why)) return refuse(path + ": " + why);
        // Parsed only for the comparison: on this path *applied is never filled, as no calibration
        // is applied while a standard is measured.
        measure::Calibration held;
        if (!measure::parse_calibration(text, &held, &why)) {
            return refuse(path + ": it is not a calibration file (" + why + "), so it is not replaced");
        }
        const std::string difference = measure::first_difference(held.settings, calibration_settings(options));
        if (!difference.empty()) {
            return refuse(path + " holds a calibration made with other settings: " + difference +
                          "; measure into another file");
        }
        return can_write_file(path, &why) ? -1 : refuse(path + ": " + why);
    }
    if (!read_file(path, &text, &why)) return refuse(path + ": " + why);
    // This fills *applied before the checks below, so after a refusal it may hold a calibration
    // that does not fit; use it only when -1 came back.
    if (!measure::parse_calibration(text, applied, &why)) return refuse(path + ": " + why);
    const std::string difference = measure::first_difference(applied->settings, calibration_settings(options));
    if (!difference.empty()) {
        return refuse(path + " does not fit this sweep: " + difference);
    }
    // A reflection sweep's standards are checked by prepare_reflection_terms.
    if (options.reflection) return -1;
    if (measure::find_standard(*applied, "thru") == nullptr) {
        return refuse(path + " holds no thru (measure one with --standard thru)");
    }
    return -1;
}

int prepare_reflection_terms(const Options& options, const measure::Calibration& applied,
                             std::vector<measure::OnePortErrorTerms>* terms) {
    std::string why;
    if (measure::reflection_terms(applied, terms, &why)) return -1;
    // The terms can also fail with all standards present; the list is then empty, no hint is added
    // and the message ends with the reason alone.
    const std::vector<std::string> missing = measure::missing_reflection_standards(applied);
    std::string hint;
    for (const std::string& name : missing) {
        // With A and B missing the hint ends up as " (measure them with --standard A, --standard
        // B)"; with only A it says "it".
        hint += (hint.empty() ? "" : ", ") + ("--standard " + name);
    }
    if (!hint.empty()) {
        hint = std::string(" (measure ") + (missing.size() == 1 ? "it" : "them") + " with " + hint + ")";
    }
    return refuse(options.calibrationPath + ": " + why + hint);
}

bool store_measured_standard(const Options& options, const measure::Trace& trace,
                             const std::string& date, std::string* why) {
    std::string existing;
    // A file that does not exist leaves the text empty, and the standard is merged into that. A
    // file that exists but cannot be read must stop here, or its other standards would be replaced
    // by this one alone.
    if (file_exists(options.calibrationPath) && !read_file(options.calibrationPath, &existing, why)) {
        return false;
    }
    std::string text;
    if (!measure::calibration_with_standard(existing, calibration_settings(options),
                                            measure::standard_from_trace(options.standard, date, trace),
                                            date, &text, why)) {
        *why = options.calibrationPath + ": " + *why;
        return false;
    }
    std::size_t missing = 0;
    for (std::size_t i = 0; i < trace.s21Db.size(); ++i) {
        // A point lacking both level and phase counts once. The count only leads to a warning; the
        // standard is stored all the same.
        if (std::isnan(trace.s21Db[i]) || std::isnan(trace.s21Deg[i])) ++missing;
    }
    if (missing > 0) {
        std::fprintf(stderr,
                     "ostrel-sweep: warning: the %s has %zu points without a whole value (out of "
                     "the converters' range, or a detector not read); sweeps calibrated with it "
                     "have none there either\n",
                     options.standard.c_str(), missing);
    }
    return write_file_whole(options.calibrationPath, text, why);
}

}  // namespace sweep

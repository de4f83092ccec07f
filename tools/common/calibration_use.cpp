/*
 * Decides before a sweep whether its calibration file can be used, and stores a measured standard
 * after one. prepare_calibration either checks that a standard may join the file, or loads the
 * calibration and tries it on a sweep built from the same options. store_measured_standard reads
 * the file again, has the sweep merge the standard into its text and writes the result whole.
 */
#include "calibration_use.h"

#include "files.h"
#include "measure/calibration/reflection_calibration.h"
#include "measure/checks/standard_checks.h"
#include "program.h"

namespace common {
namespace {

int refuse(const std::string& message) {
    say("--calibration " + message + "; nothing was measured");
    return kExitBadInput;
}

// How to measure what the calibration lacks, for the message.
std::string hint_for(const Options& options, const measure::Calibration& calibration) {
    // Transmission needs only the thru named here; when the calibration holds one, the refusal has
    // another cause and the hint stays empty.
    if (!options.settings.reflection) {
        return measure::find_standard(calibration, "thru") == nullptr ? " (measure one with --standard thru)" : "";
    }
    const std::vector<std::string> missing = measure::missing_reflection_standards(calibration);
    std::string hint;
    // With open and load missing this builds "--standard open, --standard load", and the sentence
    // below then says "them" rather than "it".
    for (const std::string& name : missing) hint += (hint.empty() ? "" : ", ") + ("--standard " + name);
    if (hint.empty()) return "";
    return std::string(" (measure ") + (missing.size() == 1 ? "it" : "them") + " with " + hint + ")";
}

}  // namespace

int prepare_calibration(const Options& options, measure::Calibration* applied) {
    const std::string& path = options.calibrationPath;
    const measure::CalibrationSettings settings = measure::calibration_settings_of(options.settings);
    std::string text, why;
    if (!options.standard.empty()) {
        // The standard's file: new, or one this sweep may join.
        if (!file_exists(path)) {
            return can_write_file(path, &why) ? -1 : refuse(path + ": " + why);
        }
        if (!read_file(path, &text, &why)) return refuse(path + ": " + why);
        // Parsed into a local, so *applied stays untouched when a standard is being measured.
        measure::Calibration held;
        if (!measure::parse_calibration(text, &held, &why)) {
            return refuse(path + ": it is not a calibration file (" + why + "), so it is not replaced");
        }
        const std::string difference = measure::first_difference(held.settings, settings);
        if (!difference.empty()) {
            return refuse(path + " holds a calibration made with other settings: " + difference +
                          "; measure into another file");
        }
        return can_write_file(path, &why) ? -1 : refuse(path + ": " + why);
    }
    if (!read_file(path, &text, &why)) return refuse(path + ": " + why);
    if (!measure::parse_calibration(text, applied, &why)) return refuse(path + ": " + why);
    // The calibration is tried on a throwaway sweep, so that one that does not fit is refused now
    // and not after measuring.
    measure::MeasuredSweep trial = common::sweep_of(options);
    if (!trial.apply_calibration(*applied, &why)) return refuse(path + ": " + why + hint_for(options, *applied));
    return -1;
}

bool store_measured_standard(const Options& options, const measure::MeasuredSweep& sweep,
                             const std::string& date, std::string* why) {
    // Stays empty when the file does not exist yet; a file that exists but cannot be read stops
    // the store before anything is written.
    std::string existing;
    if (file_exists(options.calibrationPath) && !read_file(options.calibrationPath, &existing, why)) {
        return false;
    }
    std::string text;
    if (!sweep.calibration_text(options.standard, existing, date, &text, why)) {
        *why = options.calibrationPath + ": " + *why;
        return false;
    }
    if (const std::size_t missing = sweep.points_without_value()) {
        say("warning: the " + options.standard + " has " + std::to_string(missing) +
            " points without a whole value (out of the converters' range, or a detector not read); "
            "sweeps calibrated with it have none there either");
    }
    measure::Calibration stored;
    std::string unread;
    // The new text is parsed back only to collect warnings about its standards; should that fail,
    // they are skipped and the file is still written.
    if (measure::parse_calibration(text, &stored, &unread)) {
        for (const std::string& warning : measure::standard_warnings_for_path(stored, options.settings.reflection)) {
            say("warning: " + options.calibrationPath + ": " + warning);
        }
    }
    return write_file_whole(options.calibrationPath, text, why);
}

void say_calibration_warnings(const measure::MeasuredSweep& sweep) {
    for (const std::string& warning : sweep.calibration_warnings()) say("warning: the calibration: " + warning);
}

}  // namespace common

/*
 * Decides from the named calibration file whether the live view starts corrected, starts
 * uncalibrated or stops. A file that reads is tried on a throwaway sweep of the same options, and
 * a rejection is then sorted into one the page can complete and one that ends the program.
 */
#include "start_calibration.h"

#include "files.h"
#include "measure/calibration/reflection_calibration.h"
#include "measure/measured_sweep.h"
#include "program.h"

namespace live {

int read_start_calibration(const common::Options& options, StartCalibration* out) {
    const std::string& path = options.calibrationPath;
    if (path.empty()) return -1;
    std::string text, why;
    if (!common::file_exists(path)) {
        // Tested before any sweep, so that an unwritable path stops the program now and not at
        // Save, after the standards were measured.
        if (!common::can_write_file(path, &why)) {
            common::say("--calibration " + path + " does not exist, and cannot be made: " + why);
            return common::kExitBadInput;
        }
        common::say("note: " + path +
                    " does not exist yet: the sweeps are uncalibrated until a calibration is applied in the "
                    "page, and Save there writes it");
        return -1;
    }
    measure::Calibration calibration;
    if (!common::read_file(path, &text, &why) || !measure::parse_calibration(text, &calibration, &why)) {
        common::say("--calibration " + path + ": " + why + "; nothing was measured");
        return common::kExitBadInput;
    }
    measure::MeasuredSweep trial = common::sweep_of(options);
    if (trial.apply_calibration(calibration, &why)) {
        out->applied = true;
        out->calibration = std::move(calibration);
        return -1;
    }
    // Standards still to be measured, over this sweep's settings: the page
    // goes on with them.
    const bool lacking = options.settings.reflection
                             ? !measure::missing_reflection_standards(calibration).empty()
                             : measure::find_standard(calibration, "thru") == nullptr;
    const std::string difference =
        measure::first_difference(calibration.settings, measure::calibration_settings_of(options.settings));
    // Both conditions are needed: a file lacking its load but made over other settings is refused
    // too, since new standards would not match those it holds.
    if (!lacking || !difference.empty()) {
        common::say("--calibration " + path + ": " + why + "; nothing was measured");
        return common::kExitBadInput;
    }
    common::say("note: " + path + ": " + why +
                ": the sweeps are uncalibrated until the page measures the rest and applies it");
    // `applied` stays false here; only the file's text is passed on.
    out->benchText = text;
    return -1;
}

}  // namespace live

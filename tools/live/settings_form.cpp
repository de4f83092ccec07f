/*
 * Carries the sweep settings between the page and the program's options. A form's body is split
 * and decoded into a multimap, which is then applied to a copy of the current options; a kit's
 * text takes a separate path to the same kind of copy. Both paths end by trying the calibration in
 * use, if there is one, on a throwaway sweep of the new options, and hand the copy out only once
 * it passes, so a refusal at any step leaves *next alone. The way back to the page is a JSON
 * object built from the options.
 */
#include "settings_form.h"

#include <cstdlib>
#include <vector>

#include "json_text.h"
#include "measure/calibration/kit_file.h"
#include "measure/measured_sweep.h"
#include "measure/numbers/number_text.h"
#include "measure/plans/frequency_plan.h"
#include "measure/plans/frequency_text.h"

namespace live {
namespace {

// Ten digits are enough for any 32-bit value, and the longest text let through, 9999999999, still
// fits 64 bits, so the range check sees the true number and the cast loses nothing. Signs, spaces
// and an empty text are refused, and *value is written only on success.
bool whole_number(const std::string& text, std::uint32_t low, std::uint32_t high, std::uint32_t* value) {
    if (text.empty() || text.size() > 10) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    const unsigned long long number = std::strtoull(text.c_str(), nullptr, 10);
    if (number < low || number > high) return false;
    *value = static_cast<std::uint32_t>(number);
    return true;
}

// A field as the page shows it in a reason: short, and only printable.
std::string shown(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < 40; ++i) out += text[i] >= ' ' && text[i] <= '~' ? text[i] : '?';
    return "'" + out + (text.size() > 40 ? "...'" : "'");
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// '+' is a space, %XX the byte XX.
bool form_decode(const std::string& text, std::string* out) {
    out->clear();
    // Both digits must lie inside the text: "%41" has size 3, so 0 + 2 < 3 holds and it gives 4 *
    // 16 + 1 = 65, 'A', while "%4" fails the test and the whole field is refused.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            *out += ' ';
        } else if (text[i] != '%') {
            *out += text[i];
        } else if (i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            *out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

bool parse_form_fields(const std::string& body, std::multimap<std::string, std::string>* fields,
                       std::string* why) {
    std::multimap<std::string, std::string> parsed;
    for (std::size_t from = 0; from < body.size();) {
        std::size_t end = body.find('&', from);
        if (end == std::string::npos) end = body.size();
        const std::string field = body.substr(from, end - from);
        const std::size_t equals = field.find('=');
        // An '&' at the end leaves no empty field to find, since the loop would simply stop after
        // it, so it is caught by position: in "a=1&" the '&' is at 3 and 3 + 1 is the size, 4.
        if (field.empty() || end + 1 == body.size()) {
            *why = "the form has an empty field (two '&' in a row, or one at an end)";
            return false;
        }
        if (equals == std::string::npos) {
            *why = "the field " + shown(field) + " has no '=': each field is NAME=VALUE";
            return false;
        }
        // Counted before decoding, so a value may still hold an '=' sent as %3D: "a=b%3Dc" gives
        // the name a and the value "b=c".
        if (field.find('=', equals + 1) != std::string::npos) {
            *why = "the field " + shown(field) + " has more than one '=': each field is NAME=VALUE";
            return false;
        }
        std::string name, value;
        if (!form_decode(field.substr(0, equals), &name) || !form_decode(field.substr(equals + 1), &value)) {
            *why = "the field " + shown(field) + " has a '%' not followed by two hexadecimal digits";
            return false;
        }
        if (name.empty()) {
            *why = "the field " + shown(field) + " has no name: each field is NAME=VALUE";
            return false;
        }
        parsed.emplace(std::move(name), std::move(value));
        from = end + 1;
    }
    *fields = std::move(parsed);
    return true;
}

// The fields arrive sorted by name, not in the order sent, so no step in the loop may rely on
// another field having been read. Start, stop, points and spacing are therefore gathered in locals
// that begin at the current plan's values, and the plan is made once after the loop; the other
// settings go straight into the copy.
bool apply_settings_form(const std::multimap<std::string, std::string>& fields,
                         const common::Options& current, const measure::Calibration* calibration,
                         common::Options* next, std::string* why) {
    if (fields.empty()) {
        *why = "no setting was given";
        return false;
    }
    const measure::FrequencyPlan& currentPlan = current.settings.plan;
    const bool listed = currentPlan.spacing == measure::Spacing::List;
    std::uint32_t startHz = common::lowest_planned_hz(currentPlan);
    std::uint32_t stopHz = common::highest_planned_hz(currentPlan);
    std::uint32_t points = static_cast<std::uint32_t>(currentPlan.plannedHz.size());
    measure::Spacing spacing = currentPlan.spacing;
    common::Options options = current;
    bool planChanged = false;
    for (const auto& [name, value] : fields) {
        // The multimap keeps repeats so that they can be refused here, instead of one value
        // silently winning.
        if (fields.count(name) > 1) {
            *why = "the setting '" + name + "' was given more than once";
            return false;
        }
        std::string frequencyWhy;
        if (name == "start" || name == "stop") {
            std::uint32_t* target = name == "start" ? &startHz : &stopHz;
            if (!measure::parse_frequency(value, target, &frequencyWhy)) {
                *why = name + ": '" + value + "' " + frequencyWhy;
                return false;
            }
            planChanged = true;
        } else if (name == "points") {
            if (!whole_number(value, 1, kMaxLivePoints, &points)) {
                *why = "points: '" + value + "' is not a whole number from 1 to " +
                       std::to_string(kMaxLivePoints);
                return false;
            }
            planChanged = true;
        } else if (name == "spacing") {
            // "list" only as the page shows a listed plan: unchanged.
            if (!measure::spacing_from_name(value, &spacing) ||
                (spacing == measure::Spacing::List && !listed)) {
                *why = "spacing: '" + value + "' is neither lin nor log";
                return false;
            }
            planChanged = true;
        } else if (name == "electrical_delay_ns" || name == "port_extension_ns" ||
                   name == "port_extension_loss_db" || name == "z0") {
            measure::ReferencePlane& plane = options.plane;
            double* target = name == "electrical_delay_ns"  ? &plane.electricalDelayNs
                             : name == "port_extension_ns" ? &plane.portExtensionNs
                             : name == "z0"                ? &plane.referenceOhm
                                                           : &plane.portExtensionLossDb;
            std::string numberWhy;
            // Only the reading of the number is checked here; whether the four values make sense
            // together is asked of reference_plane_problem after the loop.
            if (!measure::parse_real(value, target, &numberWhy)) {
                *why = name + ": '" + value + "' " + numberWhy;
                return false;
            }
        } else if (name == "averages") {
            if (!whole_number(value, 1, kMaxLiveAverages, &options.settings.loop.averages)) {
                *why = "averages: '" + value + "' is not a whole number from 1 to " +
                       std::to_string(kMaxLiveAverages);
                return false;
            }
        } else if (name == "aperture") {
            std::uint32_t aperture = 0;
            // The low bound is 0 because the rule for small and even values is left to
            // group_delay_aperture_problem. A text that does not read leaves aperture at 0, and
            // `read` alone is then enough to refuse it.
            const bool read = whole_number(value, 0, measure::kMaxGroupDelayAperture, &aperture);
            const std::string problem = measure::group_delay_aperture_problem(aperture);
            if (!read || !problem.empty()) {
                *why = "aperture: " + shown(value) + " is not an odd whole number from 3 to " +
                       std::to_string(measure::kMaxGroupDelayAperture) + " (the points group delay is taken over)";
                return false;
            }
            options.settings.groupDelayAperture = aperture;
        } else {
            *why = "there is no setting '" + name + "'";
            return false;
        }
    }
    // The page sends every field; a listed plan's start, stop, points and
    // spacing come back as they were shown, which changes nothing.
    if (listed && startHz == common::lowest_planned_hz(currentPlan) &&
        stopHz == common::highest_planned_hz(currentPlan) && points == currentPlan.plannedHz.size() &&
        spacing == currentPlan.spacing) {
        // The loop marks the plan changed for any of the four fields, even one equal to the old
        // value. For a listed plan that mark is taken back only when all four match; spacing sent
        // as lin, say, keeps it and is refused below.
        planChanged = false;
    }
    if (planChanged) {
        if (listed) {
            *why = "the frequencies come from " + current.frequenciesPath +
                   ": start, stop, points and spacing cannot be changed";
            return false;
        }
        // Checked after the loop because either end may have been left out: with a current sweep
        // of 1M to 2M, a form giving only start=3M fails here against the old stop. Equal ends
        // pass on to make_swept_plan.
        if (stopHz < startHz) {
            *why = "the stop frequency (" + measure::format_frequency(stopHz) + ") lies below the start (" +
                   measure::format_frequency(startHz) + ")";
            return false;
        }
        if (!measure::make_swept_plan(spacing, startHz, stopHz, points, currentPlan.referenceClockHz,
                                      &options.settings.plan, why)) {
            return false;
        }
        // *why doubles as the verdict: an empty text means no problem. The same holds for the
        // reference plane below, which is checked even when the plan stays as it was.
        if (!options.allowRepeats) {
            *why = measure::repeated_word_problem(options.settings.plan);
            if (!why->empty()) return false;
        }
    }
    *why = measure::reference_plane_problem(options.plane, options.settings.reflection);
    if (!why->empty()) return false;
    if (calibration != nullptr) {
        // The trial sweep exists only for its verdict and is dropped at the end of the block. It
        // is built from the new options, so the calibration is judged against the new plan, not
        // the one now running.
        measure::MeasuredSweep trial = common::sweep_of(options);
        if (!trial.apply_calibration(*calibration, why)) return false;
    }
    *next = options;
    return true;
}

bool apply_kit_text(const std::string& text, const common::Options& current,
                    const measure::Calibration* calibration, common::Options* next, std::string* why) {
    if (!current.settings.reflection) {
        *why = "a kit defines the open, short and load of a reflection calibration, and this is a transmission sweep";
        return false;
    }
    common::Options options = current;
    options.hasKit = !text.empty();
    // Starting from a fresh kit means that an empty text, which skips the parsing, leaves nothing
    // of the earlier kit behind.
    options.kit = measure::CalibrationKit{};
    if (options.hasKit && !measure::parse_kit(text, &options.kit, why)) {
        *why = "the kit: " + *why;
        return false;
    }
    // The kit now comes from the text handed in, or there is none, so the path of an earlier kit
    // file no longer describes it.
    options.kitPath.clear();
    if (calibration != nullptr) {
        measure::MeasuredSweep trial = common::sweep_of(options);
        if (!trial.apply_calibration(*calibration, why)) return false;
    }
    *next = options;
    return true;
}

// Start and stop are the plan's lowest and highest frequencies, taken with the same functions
// apply_settings_form compares against; that is what lets a listed plan's values come back and
// count as unchanged. Both are given as whole hertz and as formatted text.
std::string settings_json(const common::Options& options) {
    const measure::FrequencyPlan& plan = options.settings.plan;
    const std::uint32_t startHz = common::lowest_planned_hz(plan);
    const std::uint32_t stopHz = common::highest_planned_hz(plan);
    return "{\"start\":" + std::to_string(startHz) + ",\"stop\":" + std::to_string(stopHz) +
           ",\"points\":" + std::to_string(plan.plannedHz.size()) +
           ",\"averages\":" + std::to_string(options.settings.loop.averages) +
           ",\"aperture\":" + std::to_string(options.settings.groupDelayAperture) +
           ",\"spacing\":" + json_string(measure::spacing_name(plan.spacing)) +
           ",\"startText\":" + json_string(measure::format_frequency(startHz)) +
           ",\"stopText\":" + json_string(measure::format_frequency(stopHz)) +
           ",\"electricalDelayNs\":" + json_number(options.plane.electricalDelayNs) +
           ",\"portExtensionNs\":" + json_number(options.plane.portExtensionNs) +
           ",\"portExtensionLossDb\":" + json_number(options.plane.portExtensionLossDb) +
           ",\"z0\":" + json_number(options.plane.referenceOhm) +
           ",\"kit\":" + json_string(options.hasKit ? options.kit.name : "") + "}";
}

}  // namespace live

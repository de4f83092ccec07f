#include "settings_form.h"

#include <cstdlib>
#include <vector>

#include "calibration_use.h"
#include "checks.h"
#include "json_text.h"
#include "loop_input.h"
#include "measure/frequency_plan.h"
#include "measure/frequency_text.h"

namespace live {
namespace {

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

}  // namespace

bool apply_settings_form(const std::multimap<std::string, std::string>& fields,
                         const sweep::Options& current, const measure::Calibration* calibration,
                         sweep::Options* next, std::string* why) {
    if (fields.empty()) {
        *why = "no setting was given";
        return false;
    }
    sweep::Options options = current;
    bool planChanged = false;
    for (const auto& [name, value] : fields) {
        if (fields.count(name) > 1) {
            *why = "the setting '" + name + "' was given more than once";
            return false;
        }
        std::string frequencyWhy;
        if (name == "start" || name == "stop") {
            std::uint32_t* target = name == "start" ? &options.startHz : &options.stopHz;
            if (!measure::parse_frequency(value, target, &frequencyWhy)) {
                *why = name + ": '" + value + "' " + frequencyWhy;
                return false;
            }
            planChanged = true;
        } else if (name == "points") {
            if (!whole_number(value, 1, kMaxLivePoints, &options.points)) {
                *why = "points: '" + value + "' is not a whole number from 1 to " +
                       std::to_string(kMaxLivePoints);
                return false;
            }
            planChanged = true;
        } else if (name == "spacing") {
            // "list" only as the page shows a listed plan: unchanged.
            if (!measure::spacing_from_name(value, &options.spacing) ||
                (options.spacing == measure::Spacing::List && current.spacing != measure::Spacing::List)) {
                *why = "spacing: '" + value + "' is neither lin nor log";
                return false;
            }
            planChanged = true;
        } else if (name == "averages") {
            if (!whole_number(value, 1, kMaxLiveAverages, &options.averages)) {
                *why = "averages: '" + value + "' is not a whole number from 1 to " +
                       std::to_string(kMaxLiveAverages);
                return false;
            }
        } else {
            *why = "there is no setting '" + name + "'";
            return false;
        }
    }
    // The page sends every field; a listed plan's start, stop, points and
    // spacing come back as they were shown, which changes nothing.
    if (current.spacing == measure::Spacing::List && options.startHz == current.startHz &&
        options.stopHz == current.stopHz && options.points == current.points &&
        options.spacing == current.spacing) {
        planChanged = false;
    }
    if (planChanged) {
        if (current.spacing == measure::Spacing::List) {
            *why = "the frequencies come from " + current.frequenciesPath +
                   ": start, stop, points and spacing cannot be changed";
            return false;
        }
        if (options.stopHz < options.startHz) {
            *why = "the stop frequency (" + measure::format_frequency(options.stopHz) +
                   ") lies below the start (" + measure::format_frequency(options.startHz) + ")";
            return false;
        }
        if (!measure::make_swept_plan(options.spacing, options.startHz, options.stopHz, options.points,
                                      options.referenceClockHz, &options.plan, why)) {
            return false;
        }
        if (!options.allowRepeats) {
            const std::size_t repeat = sweep::first_repeat(sweep::planned_points(options));
            if (repeat != 0) {
                *why = "points " + std::to_string(repeat) + " and " + std::to_string(repeat + 1) +
                       " fall on one tuning word: fewer points, or a wider span";
                return false;
            }
        }
    }
    if (calibration != nullptr) {
        const std::string difference =
            measure::first_difference(calibration->settings, sweep::calibration_settings(options));
        if (!difference.empty()) {
            *why = "the calibration does not fit these settings: " + difference;
            return false;
        }
    }
    *next = options;
    return true;
}

std::string settings_json(const sweep::Options& options) {
    return "{\"start\":" + std::to_string(options.startHz) + ",\"stop\":" + std::to_string(options.stopHz) +
           ",\"points\":" + std::to_string(options.points) +
           ",\"averages\":" + std::to_string(options.averages) +
           ",\"spacing\":" + json_string(measure::spacing_name(options.spacing)) +
           ",\"startText\":" + json_string(measure::format_frequency(options.startHz)) +
           ",\"stopText\":" + json_string(measure::format_frequency(options.stopHz)) + "}";
}

}  // namespace live

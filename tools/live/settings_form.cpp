#include "settings_form.h"

#include <cstdlib>
#include <vector>

#include "json_text.h"
#include "measure/measured_sweep.h"
#include "measure/plans/frequency_plan.h"
#include "measure/plans/frequency_text.h"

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
        } else if (name == "averages") {
            if (!whole_number(value, 1, kMaxLiveAverages, &options.settings.loop.averages)) {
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
    if (listed && startHz == common::lowest_planned_hz(currentPlan) &&
        stopHz == common::highest_planned_hz(currentPlan) && points == currentPlan.plannedHz.size() &&
        spacing == currentPlan.spacing) {
        planChanged = false;
    }
    if (planChanged) {
        if (listed) {
            *why = "the frequencies come from " + current.frequenciesPath +
                   ": start, stop, points and spacing cannot be changed";
            return false;
        }
        if (stopHz < startHz) {
            *why = "the stop frequency (" + measure::format_frequency(stopHz) + ") lies below the start (" +
                   measure::format_frequency(startHz) + ")";
            return false;
        }
        if (!measure::make_swept_plan(spacing, startHz, stopHz, points, currentPlan.referenceClockHz,
                                      &options.settings.plan, why)) {
            return false;
        }
        if (!options.allowRepeats) {
            *why = measure::repeated_word_problem(options.settings.plan);
            if (!why->empty()) return false;
        }
    }
    if (calibration != nullptr) {
        measure::MeasuredSweep trial(options.settings);
        if (!trial.apply_calibration(*calibration, why)) return false;
    }
    *next = options;
    return true;
}

std::string settings_json(const common::Options& options) {
    const measure::FrequencyPlan& plan = options.settings.plan;
    const std::uint32_t startHz = common::lowest_planned_hz(plan);
    const std::uint32_t stopHz = common::highest_planned_hz(plan);
    return "{\"start\":" + std::to_string(startHz) + ",\"stop\":" + std::to_string(stopHz) +
           ",\"points\":" + std::to_string(plan.plannedHz.size()) +
           ",\"averages\":" + std::to_string(options.settings.loop.averages) +
           ",\"spacing\":" + json_string(measure::spacing_name(plan.spacing)) +
           ",\"startText\":" + json_string(measure::format_frequency(startHz)) +
           ",\"stopText\":" + json_string(measure::format_frequency(stopHz)) + "}";
}

}  // namespace live

#include "settings_form.h"

#include <cerrno>
#include <cstdlib>

#include "frequency.h"
#include "json_text.h"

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
                         const sweep::Options& current, sweep::Options* next, std::string* why) {
    if (fields.empty()) {
        *why = "no setting was given";
        return false;
    }
    sweep::Options options = current;
    for (const auto& [name, value] : fields) {
        if (fields.count(name) > 1) {
            *why = "the setting '" + name + "' was given more than once";
            return false;
        }
        std::string frequencyWhy;
        if (name == "start" || name == "stop") {
            std::uint32_t* target = name == "start" ? &options.startHz : &options.stopHz;
            if (!sweep::parse_frequency(value, target, &frequencyWhy)) {
                *why = name + ": '" + value + "' " + frequencyWhy;
                return false;
            }
        } else if (name == "points") {
            if (!whole_number(value, 1, kMaxLivePoints, &options.points)) {
                *why = "points: '" + value + "' is not a whole number from 1 to " +
                       std::to_string(kMaxLivePoints);
                return false;
            }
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
    if (options.stopHz < options.startHz) {
        *why = "the stop frequency (" + sweep::format_frequency(options.stopHz) +
               ") lies below the start (" + sweep::format_frequency(options.startHz) + ")";
        return false;
    }
    if (options.stopHz >= options.referenceClockHz / 2) {
        *why = "a synthesiser reaches only frequencies below half its reference clock (" +
               sweep::format_frequency(options.referenceClockHz / 2) + ")";
        return false;
    }
    *next = options;
    return true;
}

std::string settings_json(const sweep::Options& options) {
    return "{\"start\":" + std::to_string(options.startHz) + ",\"stop\":" + std::to_string(options.stopHz) +
           ",\"points\":" + std::to_string(options.points) +
           ",\"averages\":" + std::to_string(options.averages) +
           ",\"startText\":" + json_string(sweep::format_frequency(options.startHz)) +
           ",\"stopText\":" + json_string(sweep::format_frequency(options.stopHz)) +
           ",\"magnitudeScale\":" + json_number(options.detector.magnitudeMicrovoltsPerDb) +
           ",\"phaseScale\":" + json_number(options.detector.phaseMicrovoltsPerDegree) + "}";
}

}  // namespace live

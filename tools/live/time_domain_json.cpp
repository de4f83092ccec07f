/*
 * Turns the text parameters of a time-domain request into settings, and a sweep with those
 * settings into JSON text. The parser starts from the command line's options, lays each given
 * parameter over them, and hands out the result once every one of them was accepted. The second
 * function transforms the sweep, gates a copy of it when asked, and joins the JSON by hand from
 * small number and string helpers. Both return false with a reason in *why on failure, and their
 * output is then left as it was.
 */
#include "time_domain_json.h"

#include <cmath>
#include <vector>

#include "json_text.h"
#include "measure/numbers/number_text.h"
#include "measure/readouts/reflection_readouts.h"
#include "measure/timedomain/time_domain_csv.h"

namespace live {
namespace {

// The comma goes in before every value but the first, so an empty vector gives [] and two values
// give [a,b].
std::string numbers(const std::vector<double>& values) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += ',';
        text += json_number(values[i]);
    }
    return text + "]";
}

// Null means the parameter is absent, which differs from present but empty: "gate=" gives a
// pointer to an empty string. The pointer leads into params and is good only as long as that map
// is.
const std::string* param(const std::multimap<std::string, std::string>& params, const char* name) {
    const auto found = params.find(name);
    return found == params.end() ? nullptr : &found->second;
}

}  // namespace

bool time_domain_request(const std::multimap<std::string, std::string>& params, const common::Options& defaults,
                         TimeDomainRequest* request, std::string* why) {
    TimeDomainRequest made;
    made.settings = defaults.timeDomain;
    // This replaces whatever reflection flag defaults.timeDomain carries; no query parameter
    // changes it.
    made.settings.reflection = defaults.settings.reflection;
    made.gated = defaults.gated;
    made.gate = defaults.gate;
    std::string problem;
    if (const std::string* mode = param(params, "mode")) {
        if (!measure::time_domain_mode_from_name(*mode, &made.settings.mode)) {
            *why = "mode: lowpass or bandpass";
            return false;
        }
    }
    if (const std::string* window = param(params, "window")) {
        if (!measure::parse_window(*window, &made.settings.window, &problem)) {
            *why = "window: " + problem;
            return false;
        }
    }
    if (const std::string* factor = param(params, "velocity_factor")) {
        if (!measure::parse_real(*factor, &made.settings.velocityFactor, &problem)) {
            *why = "velocity_factor: '" + *factor + "' " + problem;
            return false;
        }
        // Parsing settles only that the text is a number; whether that number can be a velocity
        // factor is a second check, where an empty answer means yes.
        problem = measure::velocity_factor_problem(made.settings.velocityFactor);
        if (!problem.empty()) {
            *why = "velocity_factor: " + problem;
            return false;
        }
    }
    // A gate_window alone does not switch gating on. It changes the window of a gate from the
    // command line, or of the one read below.
    if (const std::string* window = param(params, "gate_window")) {
        if (!measure::parse_window(*window, &made.gate.window, &problem)) {
            *why = "gate_window: " + problem;
            return false;
        }
    }
    if (const std::string* gate = param(params, "gate")) {
        // An empty value switches off a gate set on the command line, while an absent parameter
        // keeps it. This block stays below the mode, window and velocity_factor blocks because
        // parse_gate is handed the settings they fill in.
        made.gated = !gate->empty();
        if (made.gated && !measure::parse_gate(*gate, made.settings, &made.gate, &problem)) {
            *why = "gate: " + problem;
            return false;
        }
    }
    *request = made;
    return true;
}

bool time_domain_json(const measure::MeasuredSweep& sweep, std::uint64_t number, const TimeDomainRequest& request,
                      std::string* json, std::string* why) {
    measure::TimeDomainResponse response;
    if (!sweep.time_domain(request.settings, &response, why)) return false;
    // The gate and the JSON take the settings the response reports, not the request's, so both
    // describe the transform that was really made.
    const measure::TimeDomainSettings& used = response.settings;
    std::string gate = "null";
    if (request.gated) {
        // apply_gate changes the sweep it is called on, so it works on a copy and the caller's
        // sweep stays ungated.
        measure::MeasuredSweep gated = sweep;
        if (!gated.apply_gate(used, request.gate, why)) return false;
        std::vector<double> hertz, db, deg;
        for (std::size_t i = 0; i < gated.measured_count(); ++i) {
            const std::complex<double> value =
                gated.reflection() ? gated.s11()[i] : measure::s21_at(gated.trace(), i);
            hertz.push_back(gated.trace().frequencyHz[i]);
            // A magnitude of 0.1 gives -20 dB. Zero has no finite logarithm and a NaN magnitude
            // fails the comparison too, so both become NAN.
            db.push_back(std::abs(value) > 0 ? 20.0 * std::log10(std::abs(value)) : NAN);
            // std::arg gives radians between -pi and pi, so the value 0+1i becomes 90 degrees; the
            // phase is not unwrapped from point to point.
            deg.push_back(std::arg(value) * 180.0 / 3.14159265358979323846);
        }
        gate = "{\"startNs\":" + json_number(request.gate.startNs) + ",\"stopNs\":" + json_number(request.gate.stopNs) +
               ",\"window\":" + json_string(measure::window_name(request.gate.window)) +
               ",\"description\":" + json_string(measure::gate_description(request.gate)) +
               ",\"frequencyHz\":" + numbers(hertz) + ",\"db\":" + numbers(db) + ",\"deg\":" + numbers(deg) + "}";
    }
    // numbers() would write an empty vector as [], so emptiness is tested here to write null
    // instead.
    const bool hasStep = !response.step.empty();
    const bool hasOhm = !response.stepOhm.empty();
    *json = "{\"sweep\":" + std::to_string(number) +
            ",\"mode\":" + json_string(measure::time_domain_mode_name(used.mode)) +
            ",\"window\":" + json_string(measure::window_name(used.window)) +
            ",\"velocityFactor\":" + json_number(used.velocityFactor) +
            ",\"reflection\":" + (used.reflection ? "true" : "false") +
            ",\"resolutionNs\":" + json_number(response.resolutionNs) +
            ",\"resolutionM\":" + json_number(response.resolutionM) + ",\"rangeNs\":" + json_number(response.rangeNs) +
            ",\"rangeM\":" + json_number(response.rangeM) +
            ",\"summary\":" + json_string(measure::time_domain_summary(response)) +
            ",\"timeNs\":" + numbers(response.timeNs) + ",\"distanceM\":" + numbers(response.distanceM) +
            ",\"impulse\":" + numbers(response.impulse) + ",\"step\":" + (hasStep ? numbers(response.step) : "null") +
            ",\"stepOhm\":" + (hasOhm ? numbers(response.stepOhm) : "null") + ",\"gate\":" + gate + "}";
    return true;
}

}  // namespace live

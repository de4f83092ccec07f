/*
 * Writes a time-domain response as CSV text. time_domain_csv_text puts the caller's lines and the
 * one from time_domain_summary first as comments, then a header and one row for each time. The
 * summary rounds resolution and range for reading, while the rows go through append_exact.
 */
#include "measure/timedomain/time_domain_csv.h"

#include <cmath>
#include <cstdio>

#include "measure/formats/file_numbers.h"

namespace measure {
namespace {

std::string rounded(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// Writes the comma itself, so the first field of a row must bypass it and call append_exact
// directly.
void append_value(std::string* row, double value) {
    row->push_back(',');
    // Infinity is spelled out here because step_ohm holds it wherever the step reaches 1 or more.
    if (std::isinf(value)) {
        row->append(value > 0 ? "inf" : "-inf");
    } else {
        append_exact(row, value);
    }
}

}  // namespace

std::string time_domain_summary(const TimeDomainResponse& response) {
    const TimeDomainSettings& settings = response.settings;
    return std::string(settings.mode == TimeDomainMode::LowPass ? "low-pass" : "band-pass") + ", " +
           window_name(settings.window) + " window, velocity factor " + exact_number(settings.velocityFactor) +
           (settings.reflection ? " (reflection: distance is half the round trip)" : " (transmission)") +
           ", resolution " + rounded(response.resolutionNs) + " ns (" + rounded(response.resolutionM) +
           " m), alias-free range " + rounded(response.rangeNs) + " ns (" + rounded(response.rangeM) + " m)";
}

std::string time_domain_csv_text(const TimeDomainResponse& response, const std::vector<std::string>& head) {
    std::string text;
    for (const std::string& line : head) text += "# " + line + "\n";
    text += "# " + time_domain_summary(response) + "\n";
    const bool ohm = response.settings.reflection;
    text += ohm ? "time_ns,distance_m,impulse,step,step_ohm\n" : "time_ns,distance_m,impulse,step\n";
    // Band-pass responses leave the step vector empty, so it must not be indexed; NAN fills the
    // field and keeps the column count equal to the header's.
    const bool hasStep = !response.step.empty();
    for (std::size_t i = 0; i < response.timeNs.size(); ++i) {
        append_exact(&text, response.timeNs[i]);
        append_value(&text, response.distanceM[i]);
        append_value(&text, response.impulse[i]);
        append_value(&text, hasStep ? response.step[i] : NAN);
        // stepOhm is filled only for a low-pass reflection, which is just what ohm and hasStep
        // together test.
        if (ohm) append_value(&text, hasStep ? response.stepOhm[i] : NAN);
        text.push_back('\n');
    }
    return text;
}

}  // namespace measure

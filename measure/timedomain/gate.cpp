/*
 * Reads a time gate from text, describes it, weighs a moment against it and applies it to a
 * frequency response. gate_response calls transform_to_time for its checks, time axis and
 * resolution, then builds the complex time signal again with windowed_spectrum and inverse_dft,
 * since the response holds only real parts or magnitudes. Each bin is multiplied by gate_value,
 * and forward_dft and a division by the window weights lead back to the planned points. On failure
 * the functions return false with *why set and leave the caller's gate or gated values as they
 * were.
 */
#include "measure/timedomain/gate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "measure/formats/file_numbers.h"
#include "measure/numbers/number_text.h"
#include "measure/timedomain/fft.h"

namespace measure {
namespace {

// One end of a gate in nanoseconds: a number, or a number with "m" for
// metres along the cable (a trailing m always means metres here, never
// the milli suffix of the number syntax).
bool gate_end(const std::string& text, const TimeDomainSettings& settings, double* ns, std::string* why) {
    // The size test keeps a lone "m" from being cut down to an empty number. "1.5m" is parsed as
    // 1.5 and then turned into a time.
    const bool metres = text.size() > 1 && text.back() == 'm';
    const std::string number = metres ? text.substr(0, text.size() - 1) : text;
    double value = 0.0;
    if (!parse_real(number, &value, why)) {
        *why = "'" + text + "' " + *why;
        return false;
    }
    *ns = metres ? time_of_distance_ns(settings, value) : value;
    return true;
}

}  // namespace

bool parse_gate(const std::string& text, const TimeDomainSettings& settings, TimeGate* gate, std::string* why) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) {
        *why = "'" + text + "' is no gate: START:STOP in ns, or in metres with m (1.5m:3m)";
        return false;
    }
    // Checked before the ends are read, because a distance is divided by the velocity factor. It
    // applies to gates given in nanoseconds too.
    std::string problem = velocity_factor_problem(settings.velocityFactor);
    if (!problem.empty()) {
        *why = problem;
        return false;
    }
    // Working on a copy keeps the window already set in *gate, and leaves *gate alone if the
    // second end fails after the first was read.
    TimeGate made = *gate;
    if (!gate_end(text.substr(0, colon), settings, &made.startNs, why) ||
        !gate_end(text.substr(colon + 1), settings, &made.stopNs, why)) {
        return false;
    }
    // Written as a negation so that a NaN end is refused along with equal or reversed ends.
    if (!(made.stopNs > made.startNs)) {
        *why = "'" + text + "': the gate's stop must lie after its start";
        return false;
    }
    *gate = made;
    return true;
}

std::string gate_description(const TimeGate& gate) {
    char text[96];
    std::snprintf(text, sizeof text, "gated %.6g to %.6g ns (", gate.startNs, gate.stopNs);
    // The window's name is added outside the fixed buffer, so its length does not matter.
    return text + window_name(gate.window) + ")";
}

double gate_value(const TimeGate& gate, double resolutionNs, double timeNs) {
    if (timeNs >= gate.startNs && timeNs <= gate.stopNs) return 1.0;
    const double edge = 2.0 * resolutionNs;
    // An edge of zero width would be divided by below, so it cuts hard just as a rectangular gate
    // does.
    if (gate.window.kind == WindowKind::Rectangular || !(edge > 0.0)) return 0.0;
    // For a gate of 10 to 20 ns and a resolution of 0.5 ns the edge is 1 ns wide: a time of 20.25
    // ns lies 0.25 beyond the stop and takes the window's value at x = 0.25.
    const double beyond = timeNs < gate.startNs ? gate.startNs - timeNs : timeNs - gate.stopNs;
    if (beyond >= edge) return 0.0;
    // The window's falling half, from its centre (x = 0) to its edge (x = 1).
    return window_value(gate.window, beyond / edge);
}

bool gate_response(const std::vector<std::uint32_t>& plannedHz, const std::vector<std::complex<double>>& values,
                   const TimeDomainSettings& settings, const TimeGate& gate,
                   std::vector<std::complex<double>>* gated, std::string* why) {
    TimeDomainResponse response;
    if (!transform_to_time(plannedHz, values, settings, &response, why)) return false;
    const double lowest = response.timeNs.front(), highest = response.timeNs.back();
    // Only a gate wholly outside the time axis is refused; one that overlaps it in part is applied
    // where it overlaps.
    if (gate.stopNs <= lowest || gate.startNs >= highest) {
        *why = "the gate " + exact_number(gate.startNs) + " to " + exact_number(gate.stopNs) +
               " ns lies outside the alias-free range " + exact_number(lowest) + " to " + exact_number(highest) +
               " ns";
        return false;
    }
    // Must be the size transform_to_time used, or the rows of response.timeNs would not match the
    // bins here. Its display scale is not needed, as the inverse and forward transforms cancel
    // each other's scaling.
    const std::size_t size = transform_size(settings.mode, values.size());
    std::vector<double> weights;
    std::vector<std::complex<double>> time = inverse_dft(windowed_spectrum(values, settings, size, &weights));
    const std::size_t before = size / 16;
    for (std::size_t row = 0; row < size; ++row) {
        // The same rotation as in transform_to_time: with 256 bins, before is 16, so row 0 is bin
        // 240 (negative time) and row 16 is bin 0.
        const std::size_t bin = (row + size - before) % size;
        time[bin] *= gate_value(gate, response.resolutionNs, response.timeNs[row]);
    }
    const std::vector<std::complex<double>> spectrum = forward_dft(time);
    const bool lowPass = settings.mode == TimeDomainMode::LowPass;
    std::vector<std::complex<double>> made(values.size());
    // Dividing by the weights undoes the window at each point. In low-pass mode the DC bin and the
    // mirrored upper bins are left out, as they match no planned point.
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Point k of a low-pass plan is bin k; bin 0 is the DC term.
        made[i] = spectrum[lowPass ? i + 1 : i] / weights[i];
    }
    *gated = std::move(made);
    return true;
}

}  // namespace measure

/*
 * Writes one multiplot panel to a gnuplot stream: settings first, then a plot command, then the
 * inline data of its curves in the order that command names them. Low-pass mode adds the step as a
 * second curve with its own right axis, and a reflection turns that curve into ohms. The helpers
 * pick the distance range from the response and the gate, and the closing commands take away the
 * extra axes and the shading for whatever is drawn next.
 */
#include "time_domain_plot.h"

#include <cmath>
#include <string>

#include "measure/timedomain/time_domain_csv.h"

namespace sweep {
namespace {

// Ten significant digits, without trailing zeros.
std::string number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// An impedance drawn within 0 to 300 ohm, so that an open end's infinity
// does not flatten the rest.
constexpr double kHighestOhmShown = 300.0;

// How far the panel reaches: past the last response above 1 % of the
// largest (and past the gate) by a quarter, at least twenty resolution
// cells, at most the alias-free range. The CSV keeps every row.
double shown_until_m(const measure::TimeDomainResponse& response, const measure::TimeGate* gate) {
    double largest = 0.0;
    for (const double value : response.impulse) largest = std::fmax(largest, std::fabs(value));
    double lastNs = 0.0;
    for (std::size_t i = 0; i < response.timeNs.size(); ++i) {
        // Overwritten at each hit, so with ascending times the farthest one remains. A response of
        // zeros never passes the strict comparison and leaves lastNs at 0.
        if (std::fabs(response.impulse[i]) > 0.01 * largest) lastNs = response.timeNs[i];
    }
    if (gate != nullptr) lastNs = std::fmax(lastNs, gate->stopNs);
    // With the last response at 40 ns and a resolution of 1 ns, this is the larger of 50 and 20,
    // so 50 ns, unless the times end earlier. The response must hold at least one point.
    const double untilNs = std::fmin(std::fmax(1.25 * lastNs, 20.0 * response.resolutionNs), response.timeNs.back());
    return measure::distance_of_time_m(response.settings, untilNs);
}

// From a little before zero (a twentieth of the distance shown, at least
// two resolution cells): enough to see a response at zero whole.
double shown_from_m(const measure::TimeDomainResponse& response, const measure::TimeGate* gate) {
    // With 10 m shown and a resolution of 0.1 m this is the larger of 0.5 and 0.2, so the panel
    // starts at -0.5 m, or at the first distance if that is nearer zero.
    const double before = std::fmax(0.05 * shown_until_m(response, gate), 2.0 * response.resolutionM);
    return std::fmax(response.distanceM.front(), -before);
}

}  // namespace

void write_time_domain_panel(std::FILE* gnuplot, const measure::TimeDomainResponse& response,
                             const measure::TimeGate* gate) {
    const measure::TimeDomainSettings& settings = response.settings;
    const bool lowPass = settings.mode == measure::TimeDomainMode::LowPass;
    const bool ohm = lowPass && settings.reflection;
    // Used as a plain factor for the top axis and the gate's edges, which relies on distance being
    // proportional to time.
    const double metresPerNs = measure::distance_of_time_m(settings, 1.0);
    char summary[200];
    std::snprintf(summary, sizeof summary, "%s, %s window, resolution %.3g ns (%.3g m), alias-free range %.4g ns (%.4g m)",
                  lowPass ? "low-pass" : "band-pass", measure::window_name(settings.window).c_str(),
                  response.resolutionNs, response.resolutionM, response.rangeNs, response.rangeM);
    std::string title = summary;
    if (gate != nullptr) title += "; shaded: " + measure::gate_description(*gate);
    std::string quotedTitle = "'";
    // Inside gnuplot's single quotes a quote is written twice; a lone one would end the title
    // early.
    for (const char c : title) quotedTitle += c == '\'' ? std::string("''") : std::string(1, c);
    quotedTitle += "'";
    // The link derives the top axis from the bottom one, so both stay aligned: at 0.1 m per ns, 2
    // m lies under 20 ns. A logarithmic axis has to go first, since the range may start below
    // zero.
    std::fprintf(gnuplot,
                 "unset logscale x\nunset mxtics\nset grid xtics ytics\nset key top right\n"
                 "set title %s font ',9'\n"
                 "set xrange [%s:%s]\nset xlabel 'one-way distance along the cable (m), velocity factor %s'\n"
                 "set link x2 via x/%s inverse x*%s\nset x2tics\nset xtics nomirror\nset x2label 'time (ns)'\n"
                 "set autoscale y\nset ytics auto nomirror\nset ylabel '%s'\n",
                 quotedTitle.c_str(), number(shown_from_m(response, gate)).c_str(),
                 number(shown_until_m(response, gate)).c_str(), number(settings.velocityFactor).c_str(),
                 number(metresPerNs).c_str(), number(metresPerNs).c_str(),
                 lowPass ? "impulse" : "|impulse|");
    if (lowPass) {
        std::fprintf(gnuplot, "set y2tics\nset y2label '%s'\n%s",
                     ohm ? "step as impedance (ohm)" : "step", ohm ? "set y2range [0:*]\n" : "set autoscale y2\n");
    }
    if (gate != nullptr) {
        // The first coordinates are metres on the bottom axis, so the gate's times are converted;
        // the graph coordinates 0 and 1 span the panel's full height. Number 40 is the one unset
        // at the end.
        std::fprintf(gnuplot,
                     "set object 40 rect from first %s, graph 0 to first %s, graph 1 behind "
                     "fillcolor rgb '#dde6f5' fillstyle solid noborder\n",
                     number(gate->startNs * metresPerNs).c_str(), number(gate->stopNs * metresPerNs).c_str());
    }
    std::fputs("plot '-' using 1:2 axes x1y1 with lines linecolor rgb '#1f5fa0' title 'impulse'", gnuplot);
    // This second '-' makes gnuplot wait for a second data block, so it must be written under the
    // same condition as the step's loop below.
    if (lowPass) {
        std::fprintf(gnuplot, ", '-' using 1:2 axes x1y2 with lines linecolor rgb '#b03a2e' title '%s'",
                     ohm ? "step (ohm)" : "step");
    }
    std::fputs("\n", gnuplot);
    for (std::size_t i = 0; i < response.timeNs.size(); ++i) {
        std::fprintf(gnuplot, "%s %s\n", number(response.distanceM[i]).c_str(), number(response.impulse[i]).c_str());
    }
    std::fputs("e\n", gnuplot);
    if (lowPass) {
        for (std::size_t i = 0; i < response.timeNs.size(); ++i) {
            double value = ohm ? response.stepOhm[i] : response.step[i];
            // Negated so that NaN, which fails every comparison, is also drawn at 300; 450 or
            // infinity becomes 300 and 75 stays 75. A step drawn as a coefficient is not limited.
            if (ohm && !(value <= kHighestOhmShown)) value = kHighestOhmShown;
            std::fprintf(gnuplot, "%s %s\n", number(response.distanceM[i]).c_str(), number(value).c_str());
        }
        std::fputs("e\n", gnuplot);
    }
    // Objects, the axis link and the second axes persist in gnuplot from one plot to the next, and
    // would otherwise show up in later panels.
    std::fputs("unset object 40\nunset link x2\nunset x2tics\nunset x2label\nunset y2tics\nunset y2label\n", gnuplot);
}

}  // namespace sweep

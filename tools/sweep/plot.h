// The plot of a sweep: |S21| in dB and its phase in degrees against
// frequency, drawn by gnuplot into a PNG, SVG or PDF file, as its name
// says. The frequency axis is logarithmic for a log sweep (or with
// --log-axis), in kHz, MHz or GHz as the span asks. Points without a value
// (out of the converters' range) break the lines and are shaded; with
// markers, the magnitude panel shows them. gnuplot draws into a file beside
// the plot's, renamed into place when it succeeded; its own output goes
// nowhere near the tool's stdout and stderr.
#ifndef OSTREL_SWEEP_PLOT_H
#define OSTREL_SWEEP_PLOT_H

#include <complex>
#include <string>
#include <vector>

#include "measure/readouts/marker_readouts.h"
#include "measure/readouts/markers.h"
#include "measure/readouts/reflection_markers.h"
#include "measure/traces/trace.h"
#include "options.h"

namespace sweep {

enum class PlotFormat { Png, Svg, Pdf };

// A trace drawn beside the sweep's (a reference, or maths against it): dB
// and degrees at each of the sweep's points, NaN where it has no value.
struct PlotOverlay {
    std::string label;
    std::vector<double> db;
    std::vector<double> deg;
};

// The format a file name asks for (.png, .svg or .pdf, in either case);
// false for any other name.
bool plot_format_of(const std::string& path, PlotFormat* format);

bool gnuplot_available();

// Checks --plot before anything is measured: a format gnuplot draws, a name
// gnuplot's commands can carry, a folder that takes the file, gnuplot on
// PATH. -1 to go on, or the exit code, having said why on stderr.
int check_plot(const common::Options& options);

// False, with *why set (gnuplot's own message in one line), when gnuplot
// could not draw the plot; an earlier plot of the same name is then kept.
// `title` goes above the panels; `markers` and the `placed` markers (each
// may be null) onto the magnitude panel; `overlays` beside the trace on
// both panels, with a key.
bool draw_plot(const common::Options& options, const measure::Trace& trace, const std::string& title,
               const measure::Markers* markers, std::string* why,
               const measure::MarkerReadouts* placed = nullptr, const std::vector<PlotOverlay>& overlays = {});

// The plot of a reflection sweep: |S11| (dB) and its phase against
// frequency on the left, the Smith chart (smith_chart.h) on the right;
// `s11` is the trace's S11 at every point, `markers` (may be null) go onto
// the magnitude panel and the chart. Otherwise as draw_plot.
bool draw_reflection_plot(const common::Options& options, const measure::Trace& trace,
                          const std::vector<std::complex<double>>& s11, const std::string& title,
                          const measure::ReflectionMarkers* markers, std::string* why,
                          const measure::MarkerReadouts* placed = nullptr,
                          const std::vector<PlotOverlay>& overlays = {});

}  // namespace sweep

#endif

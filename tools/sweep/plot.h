// The plot of a sweep: magnitude in dB and phase in degrees against
// frequency, drawn by gnuplot into a PNG, SVG or PDF file, as its name
// says. Readings out of the converters' range are left out. gnuplot draws
// into a file beside the plot's, renamed into place when it succeeded; its
// own output goes nowhere near the tool's stdout and stderr.
#ifndef OSTREL_SWEEP_PLOT_H
#define OSTREL_SWEEP_PLOT_H

#include <string>
#include <vector>

#include "loop_input.h"
#include "options.h"

namespace sweep {

enum class PlotFormat { Png, Svg, Pdf };

// The format a file name asks for (.png, .svg or .pdf, in either case);
// false for any other name.
bool plot_format_of(const std::string& path, PlotFormat* format);

bool gnuplot_available();

// False, with *why set (gnuplot's own message in one line), when gnuplot
// could not draw the plot; an earlier plot of the same name is then kept.
bool draw_plot(const Options& options, const std::vector<PointResult>& points, std::string* why);

}  // namespace sweep

#endif

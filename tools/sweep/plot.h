// The plot of a sweep: magnitude in dB and phase in degrees against
// frequency, drawn by gnuplot into a PNG. Readings out of the converters'
// range are left out.
#ifndef OSTREL_SWEEP_PLOT_H
#define OSTREL_SWEEP_PLOT_H

#include <string>
#include <vector>

#include "loop_input.h"
#include "options.h"

namespace sweep {

bool gnuplot_available();

// False, with *why set, when gnuplot could not draw the plot.
bool draw_plot(const Options& options, const std::vector<PointResult>& points, std::string* why);

}  // namespace sweep

#endif

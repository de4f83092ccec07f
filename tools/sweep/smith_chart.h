// The Smith chart panel of a reflection sweep's plot: gnuplot commands that
// draw, in the current plot area, the chart's grid (circles of constant
// resistance, arcs of constant reactance, both normalised to 50 ohm), the
// circle where the VSWR is 2, the S11 trace and the minimum marker.
#ifndef OSTREL_SWEEP_SMITH_CHART_H
#define OSTREL_SWEEP_SMITH_CHART_H

#include <complex>
#include <string>
#include <vector>

#include "measure/readouts/reflection_markers.h"

namespace sweep {

// Points that are not numbers (out of range) break the trace into pieces.
// `firstObject` is the first gnuplot object number the grid may use; the
// commands remove their objects and labels again at the end, so that the
// panels after it are drawn without them.
std::string smith_chart_commands(const std::vector<std::complex<double>>& s11,
                                 const measure::ReflectionMarkers& markers, bool showMarkers,
                                 int firstObject = 100);

}  // namespace sweep

#endif

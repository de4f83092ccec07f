#include "plot.h"

#include <cstdio>

#include "terminal.h"

#ifdef _WIN32
#define popen _popen
#define pclose _pclose
#endif

namespace sweep {
namespace {

// A gnuplot string in single quotes, where a quote is written twice.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

bool within_range(const PointResult& point, bool magnitude) {
    return (magnitude ? point.magnitude : point.phase).range == 0;
}

// One panel: its readings within the converters' range, or a note that
// there are none (gnuplot refuses to plot no data at all).
void write_panel(std::FILE* gnuplot, const std::vector<PointResult>& points, bool magnitude,
                 double scale) {
    std::fputs(magnitude ? "set ylabel 'magnitude (dB)'\nset autoscale y\nset ytics auto\n"
                         : "set ylabel 'phase (degrees)'\nset yrange [-180:180]\nset ytics 45\n",
               gnuplot);
    bool any = false;
    for (const PointResult& point : points) any = any || within_range(point, magnitude);
    if (!any) {
        std::fputs("set label 1 'no reading within the range' at graph 0.5,0.5 center\n"
                   "plot [][-1:1] NaN\nunset label 1\n",
                   gnuplot);
        return;
    }
    std::fprintf(gnuplot, "plot '-' using 1:2 with linespoints pointtype 7 pointsize 0.4 "
                          "linecolor rgb '%s'\n",
                 magnitude ? "#1f5fa0" : "#b03a2e");
    for (const PointResult& point : points) {
        if (!within_range(point, magnitude)) continue;
        const AdcPoint& adc = magnitude ? point.magnitude : point.phase;
        std::fprintf(gnuplot, "%.6f %.4f\n", point.frequencyHz / 1e6, adc.microvolts / scale);
    }
    std::fputs("e\n", gnuplot);
}

}  // namespace

bool gnuplot_available() { return program_on_path("gnuplot"); }

bool draw_plot(const Options& options, const std::vector<PointResult>& points, std::string* why) {
    std::FILE* gnuplot = popen("gnuplot", "w");
    if (gnuplot == nullptr) {
        *why = "gnuplot could not be started";
        return false;
    }
    const bool both = measures_magnitude(options) && measures_phase(options);
    // A single frequency still needs a range to draw in.
    const double margin = options.stopHz > options.startHz ? 0.0 : options.startHz / 100.0 + 1.0;
    const std::string title =
        std::to_string(options.points) + (options.points == 1 ? " point" : " points") +
        ", speed code " + std::to_string(options.speedCode) + ", " +
        std::to_string(options.averages) + (options.averages == 1 ? " reading" : " readings") +
        " a point, attenuation code " + std::to_string(options.attenuation);
    std::fprintf(gnuplot,
                 "set terminal pngcairo size 900,%d font 'sans,10'\n"
                 "set output %s\n"
                 "set grid\nset key off\nset xlabel 'frequency (MHz)'\n"
                 "set xrange [%.6f:%.6f]\n",
                 both ? 700 : 400, quoted(options.plotPath).c_str(), (options.startHz - margin) / 1e6,
                 (options.stopHz + margin) / 1e6);
    std::fprintf(gnuplot, both ? "set multiplot layout 2,1 title %s\n" : "set title %s\n",
                 quoted(title).c_str());
    if (measures_magnitude(options)) {
        write_panel(gnuplot, points, true, options.magnitudeMicrovoltsPerDb);
    }
    if (measures_phase(options)) write_panel(gnuplot, points, false, options.phaseMicrovoltsPerDegree);
    if (both) std::fputs("unset multiplot\n", gnuplot);
    if (pclose(gnuplot) != 0) {
        *why = "gnuplot reported an error (see its message above)";
        return false;
    }
    return true;
}

}  // namespace sweep

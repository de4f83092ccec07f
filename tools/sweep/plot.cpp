#include "plot.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "checks.h"
#include "files.h"
#include "measure/files/file_output.h"
#include "measure/readouts/reflection_readouts.h"
#include "smith_chart.h"
#include "terminal.h"
#include "time_domain_plot.h"

#ifdef _WIN32
#include <windows.h>
#define popen _popen
#define pclose _pclose
#else
#include <unistd.h>
#endif

namespace sweep {
namespace {

// A gnuplot string in single quotes, where a quote is written twice.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// The frequency axis: its unit, chosen from the span, and its kind.
struct Axis {
    double scale = 1e6;
    const char* unit = "MHz";
    bool logarithmic = false;
    double middleHz = 0.0;  // labels right of it are written to the left
};

Axis axis_for(const common::Options& options, const measure::Trace& trace) {
    Axis axis;
    axis.logarithmic = options.logAxis || options.settings.plan.spacing == measure::Spacing::Logarithmic;
    double low = trace.plannedHz.front(), high = low;
    for (const std::uint32_t f : trace.plannedHz) {
        low = f < low ? f : low;
        high = f > high ? f : high;
    }
    axis.middleHz = axis.logarithmic ? std::sqrt(low * high) : (low + high) / 2.0;
    const double span = high > low ? high - low : high;
    if (span >= 1e9) {
        axis.scale = 1e9;
        axis.unit = "GHz";
    } else if (span < 1e6) {
        axis.scale = 1e3;
        axis.unit = "kHz";
    }
    return axis;
}

std::string number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// The middle between two frequencies on the axis.
double between(double a, double b, const Axis& axis) {
    return axis.logarithmic ? std::sqrt(a * b) : (a + b) / 2.0;
}

// Shaded bands over the points without a value, each run of them from the
// middle of the step before it to the middle of the step after it; their
// lines are broken there too. The number of bands drawn.
int gap_bands(std::FILE* gnuplot, const measure::Trace& trace, const std::vector<double>& values,
              const Axis& axis) {
    const std::vector<std::uint32_t>& f = trace.plannedHz;
    int bands = 0;
    for (std::size_t i = 0; i < values.size();) {
        if (!std::isnan(values[i])) {
            ++i;
            continue;
        }
        std::size_t last = i;
        while (last + 1 < values.size() && std::isnan(values[last + 1])) ++last;
        const double from = i > 0 ? between(f[i - 1], f[i], axis) : f[i];
        const double to = last + 1 < values.size() ? between(f[last], f[last + 1], axis) : f[last];
        // A lone point at an end of the span still gets a band one step wide.
        const double halfStep = f.size() > 1 ? (static_cast<double>(f.back()) - f.front()) / (f.size() - 1) / 2 : 1.0;
        std::fprintf(gnuplot,
                     "set object %d rect from %s, graph 0 to %s, graph 1 behind fillcolor rgb "
                     "'#f2d4d0' fillstyle solid 1.0 noborder\n",
                     10 + bands, number((from == to ? from - halfStep : from) / axis.scale).c_str(),
                     number((from == to ? to + halfStep : to) / axis.scale).c_str());
        ++bands;
        i = last + 1;
    }
    if (bands > 0) {
        std::fputs("set label 2 'shaded: no value (out of the converters'' range)' at graph 0.01, "
                   "graph 0.94 left front font ',8' textcolor rgb '#a04030'\n",
                   gnuplot);
    }
    return bands;
}

// Where a marker's words go beside its point.
enum class Side { TowardsMiddle, Left, Right };

// A marker's point with its words beside it, `above` or below it.
void marker_label(std::FILE* gnuplot, int tag, const measure::Marker& marker, const std::string& text,
                  const Axis& axis, bool above, Side side = Side::TowardsMiddle) {
    if (!marker.found) return;
    const bool left = side == Side::Left || (side == Side::TowardsMiddle && marker.frequencyHz > axis.middleHz);
    std::fprintf(gnuplot,
                 "set label %d %s at %s, %s %s point pointtype 7 pointsize 1 linecolor rgb '#d08000' "
                 "offset %s,%s front font ',8'\n",
                 tag, quoted(text).c_str(), number(marker.frequencyHz / axis.scale).c_str(),
                 number(marker.db).c_str(), left ? "right" : "left", left ? "-1" : "1",
                 above ? "0.8" : "-0.8");
}

std::string level(double db) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f dB", db);
    return text;
}

std::string frequency_text(double hertz, const Axis& axis) {
    char text[48];
    std::snprintf(text, sizeof text, "%.6g %s", hertz / axis.scale, axis.unit);
    return text;
}

void marker_labels(std::FILE* gnuplot, const measure::Markers& markers, const Axis& axis) {
    marker_label(gnuplot, 20, markers.peak,
                 "peak " + frequency_text(markers.peak.frequencyHz, axis) + ", " + level(markers.peak.db),
                 axis, true);
    marker_label(gnuplot, 21, markers.lower3Db, "-3 dB", axis, false, Side::Left);
    std::string upper = "-3 dB";
    if (markers.bandFound) {
        char q[32];
        std::snprintf(q, sizeof q, "%.3g", markers.loadedQ);
        upper += ": bandwidth " + frequency_text(markers.bandwidthHz, axis) + ", Q " + q;
    }
    marker_label(gnuplot, 22, markers.upper3Db, upper, axis, false, Side::Right);
    if (markers.minimum.frequencyHz == markers.peak.frequencyHz) return;
    marker_label(gnuplot, 23, markers.minimum,
                 "minimum " + frequency_text(markers.minimum.frequencyHz, axis) + ", " +
                     level(markers.minimum.db),
                 axis, true);
}

// The placed markers that were read, numbered as in the markers' text.
void placed_marker_labels(std::FILE* gnuplot, const measure::MarkerReadouts* placed, const Axis& axis) {
    if (placed == nullptr) return;
    for (std::size_t i = 0; i < placed->placed.size() && i < measure::kMaxPlacedMarkers; ++i) {
        const measure::PlacedMarker& read = placed->placed[i];
        measure::Marker marker;
        marker.found = read.read;
        marker.frequencyHz = read.frequencyHz;
        marker.db = read.db;
        marker_label(gnuplot, 30 + static_cast<int>(i), marker,
                     "M" + std::to_string(i + 1) + " " + frequency_text(read.frequencyHz, axis) + ", " + level(read.db),
                     axis, i % 2 == 0);
    }
}

// The least |S11|, and the edges of the span where the VSWR is below 2,
// on the magnitude panel (which shows |S11|).
void reflection_marker_labels(std::FILE* gnuplot, const measure::ReflectionMarkers& markers,
                              const Axis& axis) {
    measure::Marker minimum;
    minimum.found = markers.minimumFound;
    minimum.frequencyHz = markers.minimumHz;
    minimum.db = markers.minimumDb;
    char text[96];
    std::snprintf(text, sizeof text, "min %s: return loss %.2f dB, VSWR %.3g",
                  frequency_text(markers.minimumHz, axis).c_str(), markers.returnLossDb, markers.vswr);
    marker_label(gnuplot, 24, minimum, text, axis, false);
    if (!markers.spanFound) return;
    // |S11| at VSWR 2: 20 log10(1/3).
    const double edgeDb = -9.5424250943932;
    for (const bool low : {true, false}) {
        if (low ? markers.lowEdgeOpen : markers.highEdgeOpen) continue;
        measure::Marker edge;
        edge.found = true;
        edge.frequencyHz = low ? markers.spanLowHz : markers.spanHighHz;
        edge.db = edgeDb;
        marker_label(gnuplot, low ? 25 : 26, edge, low ? "VSWR 2" : "VSWR 2: " + frequency_text(markers.spanHighHz - markers.spanLowHz, axis), axis, true,
                     low ? Side::Left : Side::Right);
    }
}

// The points of one line, ended by 'e'. A blank line ends a line: at a
// gap, and where the phase wraps. gnuplot needs one point at least: a line
// without any gets a point outside the range.
void write_points(std::FILE* gnuplot, const measure::Trace& trace, const std::vector<double>& values,
                  bool magnitude, const Axis& axis) {
    double previous = NAN;
    bool any = false;
    for (std::size_t i = 0; i < values.size() && i < trace.plannedHz.size(); ++i) {
        // A blank line ends a line: at a gap, and where the phase wraps.
        if (std::isnan(values[i])) {
            if (!std::isnan(previous)) std::fputs("\n", gnuplot);
        } else {
            if (!magnitude && !std::isnan(previous) && std::fabs(values[i] - previous) > 180.0) {
                std::fputs("\n", gnuplot);
            }
            std::fprintf(gnuplot, "%s %s\n", number(trace.plannedHz[i] / axis.scale).c_str(),
                         number(values[i]).c_str());
            any = true;
        }
        previous = values[i];
    }
    if (!any) std::fputs("0 NaN\n", gnuplot);
    std::fputs("e\n", gnuplot);
}

// One panel: the trace with its gaps, or a note that it has no value at
// all (gnuplot refuses to plot no data).
// `parameter` names what the trace's values are: S21, or S11 for a
// reflection sweep (whose trace then holds S11).
void write_panel(std::FILE* gnuplot, const measure::Trace& trace, bool magnitude, const Axis& axis,
                 const measure::Markers* markers, const char* parameter = "S21",
                 const std::vector<PlotOverlay>& overlays = {}) {
    const std::vector<double>& values = magnitude ? trace.s21Db : trace.s21Deg;
    // Room above the trace for the markers' words.
    if (magnitude) {
        std::fprintf(gnuplot, "set ylabel '|%s| (dB)'\nset autoscale y\nset ytics auto\n"
                              "set offsets 0, 0, graph 0.15, graph 0.05\n",
                     parameter);
    } else {
        std::fprintf(gnuplot, "set ylabel 'phase of %s (degrees)'\nset yrange [-180:180]\nset ytics 45\n",
                     parameter);
    }
    bool any = false;
    for (const double v : values) any = any || !std::isnan(v);
    const int bands = gap_bands(gnuplot, trace, values, axis);
    if (!any) {
        std::fputs("set label 1 'no value within the converters'' range' at graph 0.5,0.5 center\n"
                   "plot [][-1:1] NaN\nunset label 1\n",
                   gnuplot);
    } else {
        if (magnitude && markers != nullptr) marker_labels(gnuplot, *markers, axis);
        std::fprintf(gnuplot, "plot '-' using 1:2 with linespoints pointtype 7 pointsize 0.4 "
                              "linecolor rgb '%s' title 'sweep'",
                     magnitude ? "#1f5fa0" : "#b03a2e");
        static const char* const kOverlayColours[] = {"#606060", "#2e8b3a"};
        for (std::size_t o = 0; o < overlays.size(); ++o) {
            std::fprintf(gnuplot, ", '-' using 1:2 with lines dashtype %d linewidth 1.5 linecolor rgb '%s' title %s",
                         o == 0 ? 2 : 1, kOverlayColours[o % 2], quoted(overlays[o].label).c_str());
        }
        std::fputs("\n", gnuplot);
        write_points(gnuplot, trace, values, magnitude, axis);
        for (const PlotOverlay& overlay : overlays) {
            write_points(gnuplot, trace, magnitude ? overlay.db : overlay.deg, magnitude, axis);
        }
    }
    for (int band = 0; band < bands; ++band) std::fprintf(gnuplot, "unset object %d\n", 10 + band);
    std::fputs("unset label\nset offsets 0, 0, 0, 0\n", gnuplot);
}

// A new empty file in the temporary folder, for gnuplot's error text;
// empty when none could be made.
std::string errors_file() {
#ifdef _WIN32
    char folder[MAX_PATH + 1];
    char path[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > MAX_PATH) return "";
    if (GetTempFileNameA(folder, "osw", 0, path) == 0) return "";
    return path;
#else
    const char* folder = std::getenv("TMPDIR");
    std::string name = std::string(folder != nullptr && folder[0] != '\0' ? folder : "/tmp") +
                       "/ostrel-sweep-gnuplot-XXXXXX";
    const int fd = mkstemp(&name[0]);
    if (fd < 0) return "";
    close(fd);
    return name;
#endif
}

// gnuplot run by the shell with its stdout thrown away and its stderr into
// `errors` (a name of our own making, quoted for the shell).
std::string gnuplot_command(const std::string& errors) {
#ifdef _WIN32
    return "gnuplot 2>\"" + errors + "\" >NUL";
#else
    std::string quoted = "'";
    for (char c : errors) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return "gnuplot 2>" + quoted + "' >/dev/null";
#endif
}

// gnuplot's error text in one line: its lines without the blank ones and
// the caret that points into the command.
std::string one_line(const std::string& path) {
    std::ifstream file(path);
    std::string line, text;
    while (std::getline(file, line)) {
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        std::size_t begin = 0;
        while (begin < line.size() && std::isspace(static_cast<unsigned char>(line[begin]))) ++begin;
        line.erase(0, begin);
        if (line.empty() || line.find_first_not_of("^ ") == std::string::npos) continue;
        text += (text.empty() ? "" : ": ") + line;
    }
    constexpr std::size_t kLongest = 400;
    if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
    return text;
}

bool has_control_character(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20) return true;
    }
    return false;
}

// The bytes of the file `path` written to `output`, every write checked.
bool copy_file_into(const std::string& path, measure::FileOutput* output, std::string* why) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *why = "cannot read the drawn plot " + path + ": " + common::last_error();
        return false;
    }
    char buffer[65536];
    std::size_t n = 0;
    bool written = true;
    while (written && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        written = output->write(std::string_view(buffer, n), why);
    }
    if (written && std::ferror(file) != 0) {
        *why = "cannot read the drawn plot " + path;
        written = false;
    }
    std::fclose(file);
    return written;
}

// A plot `width` by `height` hundred pixels (inches in a PDF).
std::string terminal_command(PlotFormat format, int width, int height) {
    char text[120];
    switch (format) {
        case PlotFormat::Svg:
            std::snprintf(text, sizeof text, "set terminal svg size %d,%d font 'sans,10'\n", width * 100,
                          height * 100);
            break;
        case PlotFormat::Pdf:
            std::snprintf(text, sizeof text, "set terminal pdfcairo size %din,%din font 'sans,10'\n",
                          width, height);
            break;
        case PlotFormat::Png:
            std::snprintf(text, sizeof text, "set terminal pngcairo size %d,%d font 'sans,10'\n",
                          width * 100, height * 100);
            break;
    }
    return text;
}

// Runs gnuplot on the plot's commands: the terminal, its output file
// beside the plot's, `panels` (which write everything else), and renames
// the file into place. False, with *why, otherwise.
template <typename Panels>
bool run_gnuplot(const common::Options& options, const measure::Trace& trace, int width, int height,
                 Panels panels, std::string* why) {
    PlotFormat format = PlotFormat::Png;
    if (!plot_format_of(options.plotPath, &format)) {
        *why = "gnuplot draws .png, .svg or .pdf files only";
        return false;
    }
    if (trace.plannedHz.empty()) {
        *why = "the sweep has no points";
        return false;
    }
    const std::string errors = errors_file();
    if (errors.empty()) {
        *why = "no temporary file for gnuplot's messages: " + common::last_error();
        return false;
    }
    measure::FileOutput output;
    if (!output.open(options.plotPath, why)) {
        std::remove(errors.c_str());
        return false;
    }
    // gnuplot writes the new file beside the plot's name itself; a stream
    // gets the plot through a scratch file, copied into it once drawn.
    const std::string drawn_to = output.in_place() ? errors_file() : output.written_name();
    if (drawn_to.empty() || has_control_character(drawn_to)) {
        std::remove(errors.c_str());
        if (output.in_place() && !drawn_to.empty()) std::remove(drawn_to.c_str());
        *why = drawn_to.empty() ? "no temporary file for the plot: " + common::last_error()
                                : "the plot's file name holds a control character";
        return false;
    }
    std::FILE* gnuplot = popen(gnuplot_command(errors).c_str(), "w");
    if (gnuplot == nullptr) {
        std::remove(errors.c_str());
        if (output.in_place()) std::remove(drawn_to.c_str());
        *why = "gnuplot could not be started";
        return false;
    }
    std::fputs(terminal_command(format, width, height).c_str(), gnuplot);
    std::fprintf(gnuplot, "set output %s\n", quoted(drawn_to).c_str());
    panels(gnuplot);
    std::fputs("set output\n", gnuplot);
    const bool drawn = pclose(gnuplot) == 0;
    const std::string message = one_line(errors);
    std::remove(errors.c_str());
    const bool copied = !drawn || !output.in_place() || copy_file_into(drawn_to, &output, why);
    if (output.in_place()) std::remove(drawn_to.c_str());
    if (!drawn) {
        *why = "gnuplot failed" + (message.empty() ? std::string() : ": " + message);
        return false;
    }
    return copied && output.publish(why);
}

// The frequency axis's settings, for the panels drawn against frequency.
void frequency_axis(std::FILE* gnuplot, const measure::Trace& trace, const Axis& axis) {
    double low = trace.plannedHz.front(), high = low;
    for (const std::uint32_t f : trace.plannedHz) {
        low = f < low ? f : low;
        high = f > high ? f : high;
    }
    // A single frequency still needs a range to draw in.
    if (high <= low) {
        low = axis.logarithmic ? low / 1.01 : low - low / 100.0 - 1.0;
        high = axis.logarithmic ? high * 1.01 : high + high / 100.0 + 1.0;
    }
    std::fprintf(gnuplot,
                 "set grid xtics mxtics ytics\nset key off\nset xlabel 'frequency (%s)'\n"
                 "%s"
                 "set xrange [%s:%s]\n",
                 axis.unit, axis.logarithmic ? "set logscale x 10\nset mxtics 10\n" : "",
                 number(low / axis.scale).c_str(), number(high / axis.scale).c_str());
}

}  // namespace

bool plot_format_of(const std::string& path, PlotFormat* format) {
    if (common::has_extension(path, ".png")) {
        *format = PlotFormat::Png;
    } else if (common::has_extension(path, ".svg")) {
        *format = PlotFormat::Svg;
    } else if (common::has_extension(path, ".pdf")) {
        *format = PlotFormat::Pdf;
    } else {
        return false;
    }
    return true;
}

bool gnuplot_available() { return program_on_path("gnuplot"); }

int check_plot(const common::Options& options) {
#ifdef _WIN32
    constexpr const char* kGnuplotHint = "install it and add its folder to PATH";
#else
    constexpr const char* kGnuplotHint = "on Debian: apt-get install gnuplot-nox";
#endif
    PlotFormat format;
    if (!plot_format_of(options.plotPath, &format)) {
        return common::refuse_before_measuring(
            common::kExitBadInput, "--plot " + options.plotPath + ": gnuplot draws .png, .svg or .pdf files only");
    }
    // The name goes into gnuplot's commands, where a line break would end
    // one command and start another.
    for (char c : options.plotPath) {
        if (static_cast<unsigned char>(c) < 0x20) {
            return common::refuse_before_measuring(common::kExitBadInput,
                                                   "--plot: the file name holds a control character");
        }
    }
    std::string why;
    if (!common::can_write_file(options.plotPath, &why)) {
        return common::refuse_before_measuring(common::kExitNoPlot, "--plot: " + why);
    }
    if (!gnuplot_available()) {
        return common::refuse_before_measuring(
            common::kExitNoPlot,
            std::string("--plot needs gnuplot, which is not on PATH (") + kGnuplotHint + ")");
    }
    return -1;
}

bool draw_plot(const common::Options& options, const measure::Trace& trace, const std::string& title,
               const measure::Markers* markers, std::string* why, const measure::MarkerReadouts* placed,
               const std::vector<PlotOverlay>& overlays,
               const measure::TimeDomainResponse* timeDomain) {
    const bool both = common::measures_magnitude(options) && common::measures_phase(options);
    // A time-domain view needs both converters, so it is always a third panel.
    const bool panels3 = both && timeDomain != nullptr;
    return run_gnuplot(options, trace, 9, panels3 ? 10 : both ? 7 : 4, [&](std::FILE* gnuplot) {
        const Axis axis = axis_for(options, trace);
        frequency_axis(gnuplot, trace, axis);
        std::fprintf(gnuplot,
                     panels3 ? "set multiplot layout 3,1 title %s\n"
                             : both ? "set multiplot layout 2,1 title %s\n" : "set title %s\n",
                     quoted(title).c_str());
        if (!overlays.empty()) std::fputs("set key on top right font ',8'\n", gnuplot);
        if (common::measures_magnitude(options)) {
            placed_marker_labels(gnuplot, placed, axis);
            write_panel(gnuplot, trace, true, axis, markers, "S21", overlays);
        }
        if (common::measures_phase(options)) write_panel(gnuplot, trace, false, axis, nullptr, "S21", overlays);
        if (panels3) {
            std::fputs("set key off\n", gnuplot);
            write_time_domain_panel(gnuplot, *timeDomain, options.gated ? &options.gate : nullptr);
        }
        if (both) std::fputs("unset multiplot\n", gnuplot);
    }, why);
}

bool draw_reflection_plot(const common::Options& options, const measure::Trace& trace,
                          const std::vector<std::complex<double>>& s11, const std::string& title,
                          const measure::ReflectionMarkers* markers, std::string* why,
                          const measure::MarkerReadouts* placed, const std::vector<PlotOverlay>& overlays,
                          const measure::TimeDomainResponse* timeDomain) {
    // The panels against frequency draw the trace's values: S11's here.
    measure::Trace shown = trace;
    for (std::size_t i = 0; i < shown.s21Db.size() && i < s11.size(); ++i) {
        const measure::ReflectionReadout readout = measure::reflection_readout(s11[i]);
        shown.s21Db[i] = readout.s11Db;
        shown.s21Deg[i] = readout.s11Degrees;
    }
    const bool withTime = timeDomain != nullptr;
    return run_gnuplot(options, shown, 14, withTime ? 10 : 7, [&](std::FILE* gnuplot) {
        const Axis axis = axis_for(options, shown);
        frequency_axis(gnuplot, shown, axis);
        std::fprintf(gnuplot, "set multiplot title %s\n", quoted(title).c_str());
        // The same left margin for every panel, so that their axes line up.
        std::fputs(withTime ? "set lmargin 10\nset origin 0,0.63\nset size 0.6,0.31\n"
                            : "set lmargin 10\nset origin 0,0.47\nset size 0.6,0.47\n",
                   gnuplot);
        if (markers != nullptr) reflection_marker_labels(gnuplot, *markers, axis);
        if (!overlays.empty()) std::fputs("set key on top right font ',8'\n", gnuplot);
        placed_marker_labels(gnuplot, placed, axis);
        write_panel(gnuplot, shown, true, axis, nullptr, "S11", overlays);
        std::fputs(withTime ? "set origin 0,0.32\nset size 0.6,0.31\n" : "set origin 0,0\nset size 0.6,0.47\n",
                   gnuplot);
        write_panel(gnuplot, shown, false, axis, nullptr, "S11", overlays);
        std::fputs("set key off\n", gnuplot);
        if (withTime) {
            std::fputs("set origin 0,0\nset size 0.6,0.32\n", gnuplot);
            write_time_domain_panel(gnuplot, *timeDomain, options.gated ? &options.gate : nullptr);
            std::fputs("set key off\n", gnuplot);
        }
        std::fputs("unset lmargin\nset origin 0.6,0\nset size 0.4,0.94\nunset logscale x\nunset mxtics\n",
                   gnuplot);
        std::fputs(smith_chart_commands(s11, markers != nullptr ? *markers : measure::ReflectionMarkers{},
                                        markers != nullptr)
                       .c_str(),
                   gnuplot);
        std::fputs("unset multiplot\n", gnuplot);
    }, why);
}

}  // namespace sweep

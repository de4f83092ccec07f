#include "plot.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "files.h"
#include "terminal.h"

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

std::string terminal_command(PlotFormat format, bool both) {
    char text[120];
    switch (format) {
        case PlotFormat::Svg:
            std::snprintf(text, sizeof text, "set terminal svg size 900,%d font 'sans,10'\n",
                          both ? 700 : 400);
            break;
        case PlotFormat::Pdf:
            std::snprintf(text, sizeof text, "set terminal pdfcairo size 9in,%din font 'sans,10'\n",
                          both ? 7 : 4);
            break;
        case PlotFormat::Png:
            std::snprintf(text, sizeof text, "set terminal pngcairo size 900,%d font 'sans,10'\n",
                          both ? 700 : 400);
            break;
    }
    return text;
}

bool ends_with(const std::string& text, const char* end) {
    const std::string tail = end;
    if (text.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const char c = text[text.size() - tail.size() + i];
        if (std::tolower(static_cast<unsigned char>(c)) != tail[i]) return false;
    }
    return true;
}

}  // namespace

bool plot_format_of(const std::string& path, PlotFormat* format) {
    if (ends_with(path, ".png")) {
        *format = PlotFormat::Png;
    } else if (ends_with(path, ".svg")) {
        *format = PlotFormat::Svg;
    } else if (ends_with(path, ".pdf")) {
        *format = PlotFormat::Pdf;
    } else {
        return false;
    }
    return true;
}

bool gnuplot_available() { return program_on_path("gnuplot"); }

bool draw_plot(const Options& options, const std::vector<PointResult>& points, std::string* why) {
    PlotFormat format = PlotFormat::Png;
    if (!plot_format_of(options.plotPath, &format)) {
        *why = "gnuplot draws .png, .svg or .pdf files only";
        return false;
    }
    const std::string errors = errors_file();
    if (errors.empty()) {
        *why = "no temporary file for gnuplot's messages: " + last_error();
        return false;
    }
    const std::string partial = options.plotPath + ".partial";
    std::FILE* gnuplot = popen(gnuplot_command(errors).c_str(), "w");
    if (gnuplot == nullptr) {
        std::remove(errors.c_str());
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
    std::fputs(terminal_command(format, both).c_str(), gnuplot);
    std::fprintf(gnuplot,
                 "set output %s\n"
                 "set grid\nset key off\nset xlabel 'frequency (MHz)'\n"
                 "set xrange [%.6f:%.6f]\n",
                 quoted(partial).c_str(), (options.startHz - margin) / 1e6,
                 (options.stopHz + margin) / 1e6);
    std::fprintf(gnuplot, both ? "set multiplot layout 2,1 title %s\n" : "set title %s\n",
                 quoted(title).c_str());
    if (measures_magnitude(options)) {
        write_panel(gnuplot, points, true, options.magnitudeMicrovoltsPerDb);
    }
    if (measures_phase(options)) write_panel(gnuplot, points, false, options.phaseMicrovoltsPerDegree);
    if (both) std::fputs("unset multiplot\n", gnuplot);
    std::fputs("set output\n", gnuplot);
    const bool drawn = pclose(gnuplot) == 0;
    const std::string message = one_line(errors);
    std::remove(errors.c_str());
    if (!drawn) {
        std::remove(partial.c_str());
        *why = "gnuplot failed" + (message.empty() ? std::string() : ": " + message);
        return false;
    }
    return replace_file(partial, options.plotPath, why);
}

}  // namespace sweep

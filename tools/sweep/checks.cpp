/*
 * Tests a run's options and planned points in a fixed order and stops at the first failure, with a
 * message on stderr and an exit code. The plot comes first, then the output paths, repeated tuning
 * words, the Touchstone frequency order and last the time-out, which only warns. Internal checks
 * answer -1 for a pass, so the caller passes on any result of zero or more as the exit code.
 */
#include "checks.h"

#include <cstdio>

#include "sim/conversion_time.h"
#include "files.h"
#include "measure/frequency_text.h"
#include "measure/touchstone.h"
#include "ostrel.h"
#include "plot.h"

namespace sweep {
namespace {

#ifdef _WIN32
constexpr const char* kGnuplotHint = "install it and add its folder to PATH";
#else
constexpr const char* kGnuplotHint = "on Debian: apt-get install gnuplot-nox";
#endif

int refuse(int exitCode, const std::string& message) {
    std::fprintf(stderr, "ostrel-sweep: %s; nothing was measured\n", message.c_str());
    return exitCode;
}

// The two tests of the name come before those of the file and the program. A bad name ends in
// kExitBadInput, an unwritable file or a missing gnuplot in kExitNoPlot.
int check_plot(const Options& options) {
    PlotFormat format;
    if (!plot_format_of(options.plotPath, &format)) {
        return refuse(kExitBadInput, "--plot " + options.plotPath +
                                         ": gnuplot draws .png, .svg or .pdf files only");
    }
    // The name goes into gnuplot's commands, where a line break would end
    // one command and start another.
    for (char c : options.plotPath) {
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be -61, below
        // 0x20, and an accented file name would be refused. A space, 0x20 itself, passes.
        if (static_cast<unsigned char>(c) < 0x20) {
            return refuse(kExitBadInput, "--plot: the file name holds a control character");
        }
    }
    std::string why;
    if (!can_write_file(options.plotPath, &why)) return refuse(kExitNoPlot, "--plot: " + why);
    if (!gnuplot_available()) {
        return refuse(kExitNoPlot, std::string("--plot needs gnuplot, which is not on PATH (") +
                                       kGnuplotHint + ")");
    }
    return -1;
}

// The frequencies a Touchstone file would list: what the words make.
int check_touchstone_order(const Options& options, const std::vector<measure::PlannedPoint>& points) {
    std::vector<std::uint32_t> hertz;
    hertz.reserve(points.size());
    // Converting the word back, rather than taking the planned frequency, means that two points
    // sharing a word reach the order test as equal values, even when --allow-repeats has skipped
    // the check for repeats.
    for (const auto& point : points) hertz.push_back(OstrelTWToFreq(options.referenceClockHz, point.tuningWord));
    const std::string problem = measure::touchstone_order_problem(hertz);
    return problem.empty() ? -1 : refuse(kExitBadInput, "--touchstone: " + problem);
}

std::string milliseconds(std::uint32_t microseconds) {
    char text[32];
    // Three significant digits: 1500 gives "1.5 ms" and 123456 gives "123 ms". From about a second
    // on the form is exponential, so 2000000 gives "2e+03 ms".
    std::snprintf(text, sizeof text, "%.3g ms", microseconds / 1000.0);
    return text;
}

}  // namespace

std::uint32_t reading_microseconds(const Options& options) {
    return options.settleMicroseconds +
           static_cast<std::uint32_t>(sim::conversion_microseconds(options.speedCode));
}

std::size_t first_repeat(const std::vector<measure::PlannedPoint>& points) {
    // Starting at 1 keeps 0 free to mean none, since the first point can never be the second of a
    // pair. Only neighbours are compared: words 5, 7, 7 give 2, but 5, 7, 5 give 0. Fewer than two
    // points give 0.
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (points[i].tuningWord == points[i - 1].tuningWord) return i;
    }
    return 0;
}

int check_before_measuring(const Options& options, const std::vector<measure::PlannedPoint>& points) {
    if (!options.plotPath.empty()) {
        const int plot = check_plot(options);
        if (plot >= 0) return plot;
    }
    std::string why;
    // The pairs hold pointers to the paths, so no string is copied. An empty path means the option
    // was not given and is skipped.
    for (const auto& [name, path] : {std::pair<const char*, const std::string*>{"--output", &options.outputPath},
                                      {"--touchstone", &options.touchstonePath},
                                      {"--markers-file", &options.markersPath}}) {
        if (!path->empty() && !can_write_file(*path, &why)) return refuse(kExitWriteFailed, std::string(name) + ": " + why);
    }
    if (!options.allowRepeats) {
        // The 0 for no repeat doubles as false here. The message counts points from 1, so an index
        // of 2 is reported as points 2 and 3, which are a and b.
        if (const std::size_t second = first_repeat(points)) {
            const measure::PlannedPoint& a = points[second - 1];
            const measure::PlannedPoint& b = points[second];
            return refuse(kExitBadInput,
                          "points " + std::to_string(second) + " and " + std::to_string(second + 1) +
                              " (" + measure::format_frequency(a.frequencyHz) + " and " +
                              measure::format_frequency(b.frequencyHz) + ") round to the same tuning word " +
                              std::to_string(a.tuningWord) +
                              ": use fewer points or a wider span, or --allow-repeats");
        }
    }
    if (!options.touchstonePath.empty()) {
        const int order = check_touchstone_order(options, points);
        if (order >= 0) return order;
    }
    const std::uint32_t reading = reading_microseconds(options);
    // The product is taken in 64 bits because 5000000 ms is 5000000000 microseconds, more than 32
    // bits hold. A time-out of 10 ms against a reading of 12000 microseconds warns; an exactly
    // equal one does not.
    if (static_cast<std::uint64_t>(options.timeoutMilliseconds) * 1000 < reading) {
        std::fprintf(stderr,
                     "ostrel-sweep: warning: --timeout %u ms is shorter than a reading takes at "
                     "speed code %d with --settle %u (%s on the simulated instrument); readings "
                     "may time out\n",
                     options.timeoutMilliseconds, options.speedCode, options.settleMicroseconds,
                     milliseconds(reading).c_str());
    }
    return -1;
}

}  // namespace sweep

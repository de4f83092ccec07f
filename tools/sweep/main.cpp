// ostrel-sweep: a frequency sweep through the library's public interface.
// See --help, and measure/sweep_loop.h for the measuring loop.
#include <cstdio>
#include <string>
#include <vector>

#include "csv.h"
#include "failure_message.h"
#include "loop_input.h"
#include "measure/sweep_loop.h"
#include "options.h"
#include "ostrel.h"
#include "plot.h"
#include "terminal.h"

namespace {

#ifdef _WIN32
constexpr const char* kGnuplotHint = "install it and add its folder to PATH";
#else
constexpr const char* kGnuplotHint = "on Debian: apt-get install gnuplot-nox";
#endif

int fail(int exitCode, const std::string& message) {
    std::fprintf(stderr, "ostrel-sweep: %s\n", message.c_str());
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    sweep::Options options;
    const int parsed = sweep::parse_command_line(argc, argv, &options);
    if (parsed >= 0) return parsed;
    if (!options.plotPath.empty() && !sweep::gnuplot_available()) {
        return fail(sweep::kExitNoPlot,
                    std::string("--plot needs gnuplot, which is not on PATH (") + kGnuplotHint +
                        "); nothing was measured");
    }

    std::int32_t error = 0;
    VNADeviceHelper* instrument = OstrelOpen(0, 0, 0, &error);
    if (instrument == nullptr) {
        return fail(sweep::kExitNoInstrument,
                    "no instrument: OstrelOpen reported error code " + std::to_string(error) +
                        (error == OSTREL_NOT_OPENED ? " (not opened)" : ""));
    }

    std::fputs(sweep::csv_header(options).c_str(), stdout);
    std::vector<sweep::PointResult> points;
    sweep::Progress progress(options.points);
    measure::Failure failure;
    const bool complete = measure::run_sweep_loop(
        instrument, sweep::loop_settings(options), sweep::planned_points(options),
        [&](const sweep::PointResult& point) {
            // Whole lines only, flushed at once: a sweep that stops leaves
            // every row before it complete.
            std::fputs(sweep::csv_row(options, point).c_str(), stdout);
            std::fflush(stdout);
            points.push_back(point);
            progress.show(point.index + 1, point.frequencyHz);
            return true;
        },
        nullptr, &failure);
    progress.clear();
    OstrelClose(instrument);
    if (!complete) {
        return fail(sweep::kExitSweepStopped,
                    sweep::describe_failure(failure, options) + "; " + std::to_string(points.size()) +
                        " of " + std::to_string(options.points) + " points were written" +
                        (options.plotPath.empty() ? "" : ", and no plot was drawn"));
    }

    if (!options.plotPath.empty()) {
        std::string why;
        if (!sweep::draw_plot(options, points, &why)) return fail(sweep::kExitNoPlot, "no plot: " + why);
    }
    return sweep::kExitDone;
}

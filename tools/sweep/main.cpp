// ostrel-sweep: a frequency sweep through the library's public interface.
// See --help, and measure/sweep_loop.h for the measuring loop.
#include <cstdio>
#include <string>
#include <vector>

#include "calibration_use.h"
#include "checks.h"
#include "csv_output.h"
#include "failure_message.h"
#include "interrupt.h"
#include "files.h"
#include "loop_input.h"
#include "measure/csv_format.h"
#include "measure/markers.h"
#include "measure/reflection_markers.h"
#include "measure/reflection_sweep.h"
#include "measure/rf_sweep.h"
#include "measure/sweep_description.h"
#include "measure/sweep_loop.h"
#include "measure/touchstone.h"
#include "options.h"
#include "ostrel.h"
#include "plot.h"
#include "terminal.h"

namespace {

int fail(int exitCode, const std::string& message) {
    std::fprintf(stderr, "ostrel-sweep: %s\n", message.c_str());
    return exitCode;
}

std::string count_of(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "; 12 of 101 points were written to out.csv.partial (out.csv was left as
// it was), 2 after a retry, and no plot was drawn"
std::string what_was_kept(const sweep::Options& options, const sweep::CsvOutput& output,
                          std::size_t written, std::size_t retried) {
    std::string text = "; " + std::to_string(written) + " of " + std::to_string(options.points) +
                       " points were written";
    text += " to " + output.where();
    if (!output.to_stdout()) text += " (" + output.path() + " was left as it was)";
    if (retried > 0) text += ", " + count_of(retried, "after a retry", "after retries");
    if (!options.standard.empty()) text += ", the " + options.standard + " was not stored";
    if (!options.touchstonePath.empty()) text += ", no Touchstone file was written";
    if (!options.plotPath.empty()) text += ", and no plot was drawn";
    return text;
}

// A reflection sweep's S11 at every point (corrected when calibrated) and
// its calibration in words.
struct Reflection {
    std::vector<std::complex<double>> s11;
    std::string state;
};

Reflection reflection_of(const measure::Trace& trace,
                         const std::vector<measure::OnePortErrorTerms>& terms,
                         const measure::Calibration* calibration) {
    Reflection reflection;
    for (std::size_t i = 0; i < trace.frequencyHz.size(); ++i) {
        reflection.s11.push_back(measure::reflection_at(trace, i, terms.empty() ? nullptr : &terms));
    }
    reflection.state = measure::reflection_calibration_state(terms.empty() ? nullptr : calibration);
    return reflection;
}

// The markers of a reflection sweep as text, and their place for the plot.
std::string reflection_markers_text(const measure::Trace& trace, const Reflection& reflection,
                                    measure::ReflectionMarkers* markers) {
    const std::vector<double> frequencies(trace.frequencyHz.begin(), trace.frequencyHz.end());
    *markers = measure::find_reflection_markers(frequencies, reflection.s11);
    return measure::describe_reflection_markers(*markers);
}

// What is written after a whole sweep: the standard into its calibration,
// the Touchstone file, the markers and the plot. `reflection` is null for
// a transmission sweep. The exit code, having said why on stderr when
// something could not be written.
int write_results(const sweep::Options& options, const measure::Trace& trace,
                  const measure::CalibrationStandard* thru, const Reflection* reflection,
                  const std::string& date, const sweep::CsvOutput& output) {
    std::string why;
    if (!options.standard.empty() && !sweep::store_measured_standard(options, trace, date, &why)) {
        return fail(sweep::kExitWriteFailed, "the " + options.standard + " was not stored: " + why);
    }
    if (!options.touchstonePath.empty()) {
        const measure::CalibrationSettings settings = sweep::calibration_settings(options);
        const std::string text =
            reflection != nullptr
                ? measure::touchstone_s1p_text(trace, reflection->s11, options.touchstoneFormat,
                                               measure::describe_sweep(settings, reflection->state, date))
                : measure::touchstone_text(trace, options.touchstoneFormat,
                                           measure::describe_sweep(settings, thru, date));
        if (!sweep::write_file_whole(options.touchstonePath, text, &why)) {
            return fail(sweep::kExitWriteFailed, "no Touchstone file: " + why);
        }
    }
    measure::Markers markers;
    measure::ReflectionMarkers reflectionMarkers;
    if (options.markers) {
        std::string text;
        if (reflection != nullptr) {
            text = reflection_markers_text(trace, *reflection, &reflectionMarkers);
        } else {
            markers = measure::find_markers(trace.frequencyHz, trace.s21Db);
            text = measure::format_markers(markers);
        }
        if (options.markersPath.empty()) {
            std::fputs(text.c_str(), stderr);
        } else if (!sweep::write_file_whole(options.markersPath, text, &why)) {
            return fail(sweep::kExitWriteFailed, "no markers file: " + why);
        }
    }
    if (!options.plotPath.empty()) {
        const std::string state =
            reflection != nullptr ? reflection->state : measure::calibration_state(thru);
        const std::string title =
            measure::plan_summary(options.plan) + ", " + state + ", measured " + date;
        const auto draw = [&] {
            return reflection != nullptr
                       ? sweep::draw_reflection_plot(options, trace, reflection->s11, title,
                                                     options.markers ? &reflectionMarkers : nullptr, &why)
                       : sweep::draw_plot(options, trace, title, options.markers ? &markers : nullptr, &why);
        };
        if (*sweep::stop_request() == 0 && draw()) {
            return sweep::kExitDone;
        }
        // An interruption while gnuplot draws reaches gnuplot too.
        if (const int signal = *sweep::stop_request()) {
            return fail(sweep::interrupted_exit_code(signal),
                        std::string("interrupted by ") + sweep::signal_name(signal) +
                            " before the plot was drawn; all " + std::to_string(trace.s21Db.size()) +
                            " points were written to " +
                            (output.to_stdout() ? output.where() : output.path()));
        }
        return fail(sweep::kExitNoPlot, "no plot: " + why);
    }
    return sweep::kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
    const bool stdoutOpen = sweep::guard_standard_streams();
    sweep::Options options;
    const int parsed = sweep::parse_command_line(argc, argv, &options);
    if (parsed >= 0) return parsed;
    const std::vector<measure::PlannedPoint> plan = sweep::planned_points(options);
    const int checked = sweep::check_before_measuring(options, plan);
    if (checked >= 0) return checked;
    if (options.outputPath.empty() && !stdoutOpen) {
        return fail(sweep::kExitWriteFailed,
                    "cannot write to standard output: it is closed (give --output FILE); nothing "
                    "was measured");
    }
    measure::Calibration calibration;
    if (!options.calibrationPath.empty()) {
        const int prepared = sweep::prepare_calibration(options, &calibration);
        if (prepared >= 0) return prepared;
    }
    // A standard is measured as it is; any other sweep through the thru, or
    // a reflection sweep through the terms of the open, short and load.
    const measure::CalibrationStandard* thru =
        options.standard.empty() && !options.reflection ? measure::find_standard(calibration, "thru")
                                                        : nullptr;
    std::vector<measure::OnePortErrorTerms> terms;
    if (options.reflection && options.standard.empty() && !options.calibrationPath.empty()) {
        const int solved = sweep::prepare_reflection_terms(options, calibration, &terms);
        if (solved >= 0) return solved;
    }

    sweep::catch_interruptions();
    std::int32_t error = 0;
    VNADeviceHelper* instrument = OstrelOpen(0, 0, 0, &error);
    if (instrument == nullptr) {
        return fail(sweep::kExitNoInstrument,
                    sweep::describe_no_instrument(error));
    }

    sweep::CsvOutput output;
    const std::string header = options.reflection ? measure::reflection_csv_header(options.selector)
                                                  : measure::csv_header(options.selector);
    if (!output.open(options.outputPath) || !output.write(header)) {
        OstrelClose(instrument);
        return fail(sweep::kExitWriteFailed, output.error() + "; nothing was measured");
    }
    std::vector<sweep::PointResult> points;
    measure::Trace trace;
    trace.calibrated = !terms.empty();
    const auto row = [&](const sweep::PointResult& point) {
        if (!options.reflection) return measure::csv_row(options.selector, point, trace);
        return measure::reflection_csv_row(
            options.selector, point, trace,
            measure::reflection_at(trace, point.index, terms.empty() ? nullptr : &terms));
    };
    std::size_t rows = 0, retried = 0;
    sweep::Progress progress(options.points, output.to_stdout());
    measure::Failure failure;
    const bool complete = measure::run_sweep_loop(
        instrument, sweep::loop_settings(options), plan,
        [&](const sweep::PointResult& point) {
            measure::add_loop_point(&trace, options.plan, point, options.selector, options.detector,
                                    options.attenuation, thru);
            measure::update_group_delay_of_last(&trace);
            // Whole rows only, each written once its group delay is known
            // (with the next point): a sweep that stops leaves every row
            // before it complete.
            if (!points.empty()) {
                if (!output.write(row(points.back()))) return false;
                ++rows;
            }
            points.push_back(point);
            if (point.attempts > 1) ++retried;
            progress.show(point.index + 1, point.frequencyHz);
            return true;
        },
        sweep::stop_request(), &failure);
    progress.clear();
    OstrelClose(instrument);
    const std::string date = measure::utc_timestamp(measure::sweep_time());
    // The last row, whose delay is taken from the step before it.
    if (!points.empty() && failure.reason != measure::StopReason::Caller) {
        if (!output.write(row(points.back()))) {
            output.abandon();
            return fail(sweep::kExitWriteFailed,
                        output.error() + what_was_kept(options, output, rows, retried));
        }
        ++rows;
    }

    if (!complete) {
        output.abandon();
        const std::string kept = what_was_kept(options, output, rows, retried);
        switch (failure.reason) {
            case measure::StopReason::Caller:
                return fail(sweep::kExitWriteFailed, output.error() + "; the sweep was stopped" + kept);
            case measure::StopReason::Requested: {
                const int signal = *sweep::stop_request();
                return fail(sweep::interrupted_exit_code(signal),
                            std::string("interrupted by ") + sweep::signal_name(signal) + kept);
            }
            default:
                return fail(sweep::kExitSweepStopped, sweep::describe_failure(failure, options) + kept);
        }
    }
    if (!output.finish()) return fail(sweep::kExitWriteFailed, output.error());
    if (retried > 0) {
        std::fprintf(stderr, "ostrel-sweep: %s of %u points needed a retry\n",
                     std::to_string(retried).c_str(), options.points);
    }

    if (!options.reflection) return write_results(options, trace, thru, nullptr, date, output);
    const Reflection reflection = reflection_of(trace, terms, &calibration);
    return write_results(options, trace, nullptr, &reflection, date, output);
}

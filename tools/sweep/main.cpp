// ostrel-sweep: a frequency sweep through the library's public interface.
// See --help, and measure/measured_sweep.h for the measurement itself.
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "calibration_use.h"
#include "checks.h"
#include "csv_output.h"
#include "failure_message.h"
#include "guarded_main.h"
#include "files.h"
#include "interrupt.h"
#include "measure/formats/file_head.h"
#include "measure/formats/reference_file.h"
#include "measure/formats/touchstone_merge.h"
#include "measure/measured_sweep.h"
#include "measure/timedomain/time_domain_csv.h"
#include "options.h"
#include "ostrel.h"
#include "plot.h"
#include "program.h"
#include "terminal.h"

namespace {

using common::Options;

// Lets a failing step report and leave in one statement: the message is said, and the code comes
// back unchanged for the caller to return.
int fail(int exitCode, const std::string& message) {
    common::say(message);
    return exitCode;
}

// Only exactly 1 takes the singular, so 0 reads as a plural: count_of(2, "after a retry", "after
// retries") gives "2 after retries".
std::string count_of(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "; 12 of 101 points were written to out.csv.partial-h3Xq9a (out.csv was left as
// it was), 2 after a retry, and no plot was drawn"
std::string what_was_kept(const Options& options, const sweep::CsvOutput& output, std::size_t written,
                          std::size_t retried) {
    // `written` counts CSV rows, while the total is the number of tuning words in the plan, so a
    // sweep stopped early shows both. Callers abandon the output before calling this, so where()
    // and in_place() describe the state the user is left with.
    std::string text = "; " + std::to_string(written) + " of " +
                       std::to_string(options.settings.plan.tuningWords.size()) + " points were written";
    text += " to " + output.where();
    if (!output.in_place()) text += " (" + output.path() + " was left as it was)";
    if (retried > 0) text += ", " + count_of(retried, "after a retry", "after retries");
    if (!options.standard.empty()) text += ", the " + options.standard + " was not stored";
    if (!options.touchstonePath.empty()) text += ", no Touchstone file was written";
    if (!options.plotPath.empty()) text += ", and no plot was drawn";
    return text;
}

// The reference and the maths against it, at each measured point, for
// the plot.
std::vector<sweep::PlotOverlay> plot_overlays(const measure::MeasuredSweep& sweep) {
    std::vector<sweep::PlotOverlay> overlays;
    if (!sweep.has_reference()) return overlays;
    const auto db_deg = [](std::complex<double> value, sweep::PlotOverlay* overlay) {
        const double magnitude = std::abs(value);
        // A zero or non-finite value has no level in dB and no usable angle. NAN is stored in its
        // place rather than skipping the point, which keeps both lists as long as the list of
        // measured points. For example, 0.1 gives -20 dB and 0 degrees, and -0.1i gives -20 dB and
        // -90 degrees.
        const bool known = std::isfinite(magnitude) && magnitude > 0.0;
        overlay->db.push_back(known ? 20.0 * std::log10(magnitude) : NAN);
        overlay->deg.push_back(known ? std::arg(value) * 180.0 / 3.14159265358979323846 : NAN);
    };
    sweep::PlotOverlay reference{"reference " + sweep.reference_name(), {}, {}};
    sweep::PlotOverlay math{measure::trace_math_name(sweep.math()), {}, {}};
    for (std::size_t i = 0; i < sweep.measured_count(); ++i) {
        // The two lookups are indexed differently: the reference by the point's own index, the
        // maths by the position among the measured points.
        db_deg(sweep.reference()[sweep.points()[i].index], &reference);
        db_deg(sweep.math_at(i), &math);
    }
    overlays.push_back(std::move(reference));
    // Without maths there is no second trace, and the reference is the only overlay.
    if (sweep.math() != measure::TraceMath::None) overlays.push_back(std::move(math));
    return overlays;
}

// --merge: one two-port file from a reflection and a transmission file.
int merge_files(const Options& options) {
    measure::NetworkData reflection, transmission;
    std::string text, why;
    // Ties each path to the object its data goes into. The loop recognises the reflection entry by
    // comparing addresses, and from that decides how many ports the file must have.
    const std::pair<const std::string*, measure::NetworkData*> inputs[] = {
        {&options.mergeReflectionPath, &reflection}, {&options.mergeTransmissionPath, &transmission}};
    for (const auto& [path, data] : inputs) {
        // The port count comes from the file's name and is checked before the file is opened,
        // since the parser below is told how many ports to expect.
        const int ports = measure::touchstone_ports_of_name(*path);
        const int wanted = data == &reflection ? 1 : 2;
        if (ports != wanted) {
            return fail(common::kExitBadInput, "--merge " + *path + ": the " +
                                                   (wanted == 1 ? "first file is a reflection sweep's .s1p"
                                                                : "second file is a transmission sweep's .s2p"));
        }
        // The parser runs only when the read succeeded, and either step leaves its reason in
        // `why`, so one message serves both.
        if (!measure::read_bounded_text(*path, measure::kMaxReadFileBytes, &text, &why) ||
            !measure::read_touchstone_text(text, ports, data, &why)) {
            return fail(common::kExitBadInput, "--merge " + *path + ": " + why);
        }
    }
    const std::vector<std::string> comments = {
        "merged from " + options.mergeReflectionPath + " (S11) and " + options.mergeTransmissionPath + " (S21)"};
    // `text` held the last input until here and now receives the merged file; by this point both
    // inputs have been parsed into their own objects.
    if (!measure::merged_touchstone_text(reflection, transmission, options.touchstoneFormat, comments, &text, &why)) {
        return fail(common::kExitBadInput, "--merge: " + why);
    }
    if (!common::write_file_whole(options.touchstonePath, text, &why)) {
        return fail(common::kExitWriteFailed, "no Touchstone file: " + why);
    }
    return common::kExitDone;
}

// What is written after a whole sweep: the standard into its calibration,
// the Touchstone file, the markers and the plot. The exit code, having said
// why on stderr when something could not be written.
int write_results(const Options& options, const measure::MeasuredSweep& sweep, const std::string& date,
                  const sweep::CsvOutput& output, const measure::TimeDomainResponse* timeDomain,
                  const std::string& timeDomainText) {
    std::string why;
    // The outputs are made one after another and the first failure returns, so later ones are
    // skipped while files already written stay. The CSV is finished before this function is called
    // and is not affected by a failure here.
    if (!options.timeDomainPath.empty() && !common::write_file_whole(options.timeDomainPath, timeDomainText, &why)) {
        return fail(common::kExitWriteFailed, "no time-domain file: " + why);
    }
    if (!options.standard.empty() && !common::store_measured_standard(options, sweep, date, &why)) {
        return fail(common::kExitWriteFailed, "the " + options.standard + " was not stored: " + why);
    }
    if (!options.touchstonePath.empty()) {
        std::string text;
        // The text is made in full before the file is touched, so a sweep that cannot be expressed
        // in this format leaves an earlier file as it was.
        if (!sweep.touchstone_text(options.touchstonePath, options.touchstoneFormat, date, &text, &why) ||
            !common::write_file_whole(options.touchstonePath, text, &why)) {
            return fail(common::kExitWriteFailed, "no Touchstone file: " + why);
        }
    }
    if (options.markers) {
        std::string text;
        if (!sweep.markers_text(options.markerRequest, &text, &why)) return fail(common::kExitWriteFailed, "no markers: " + why);
        if (options.markersPath.empty()) {
            // Markers without a file go to stderr, because stdout may be carrying the CSV.
            std::fputs(text.c_str(), stderr);
        } else if (!common::write_file_whole(options.markersPath, text, &why)) {
            return fail(common::kExitWriteFailed, "no markers file: " + why);
        }
    }
    if (!options.plotPath.empty()) {
        const std::string title = sweep.title(date);
        // Worked out even when markers are off; the drawing calls below then get a null pointer
        // instead.
        const measure::MarkerReadouts placed = sweep.marker_readouts(options.markerRequest);
        const std::vector<sweep::PlotOverlay> overlays = plot_overlays(sweep);
        // Called at most once, below. It captures by reference, so a failed drawing leaves its
        // reason in the outer `why`. The markers whose address is passed live only until the
        // drawing call returns.
        const auto draw = [&] {
            if (sweep.reflection()) {
                const measure::ReflectionMarkers markers = sweep.reflection_markers();
                return sweep::draw_reflection_plot(options, sweep.trace(), sweep.s11(), title,
                                                   options.markers ? &markers : nullptr, &why,
                                                   options.markers ? &placed : nullptr, overlays, timeDomain);
            }
            const measure::Markers markers = sweep.markers();
            return sweep::draw_plot(options, sweep.trace(), title, options.markers ? &markers : nullptr, &why,
                                    options.markers ? &placed : nullptr, overlays, timeDomain);
        };
        // A signal caught after the last point was measured skips the drawing altogether. Once a
        // plot has been drawn the run counts as done, even if a signal arrived meanwhile.
        if (*sweep::stop_request() == 0 && draw()) {
            return common::kExitDone;
        }
        // An interruption while gnuplot draws reaches gnuplot too.
        if (const int signal = *sweep::stop_request()) {
            return fail(sweep::interrupted_exit_code(signal),
                        std::string("interrupted by ") + sweep::signal_name(signal) +
                            " before the plot was drawn; all " + std::to_string(sweep.measured_count()) +
                            " points were written to " + (output.to_stdout() ? output.where() : output.path()));
        }
        // Reached only when the drawing failed and no signal was caught, so the failure is the
        // plot's own.
        return fail(common::kExitNoPlot, "no plot: " + why);
    }
    return common::kExitDone;
}

// The time-domain view of the whole sweep, its CSV's text, and, with
// --gate, the gated response in the sweep's place with every row of the
// CSV written from it (its rows were held back while measuring). -1 to go
// on, else the exit code, having said why.
int time_domain_results(const Options& options, measure::MeasuredSweep* sweep, const std::string& date,
                        sweep::CsvOutput* output, measure::TimeDomainResponse* timeDomain, std::string* text) {
    std::string why;
    if (!sweep->time_domain(options.timeDomain, timeDomain, &why)) {
        // An ungated sweep's CSV is whole already: keep it.
        if (options.gated) {
            // A gated sweep has written no rows yet, so there is nothing worth keeping under the
            // final name.
            output->abandon();
        } else if (!output->finish()) {
            return fail(common::kExitWriteFailed, output->error());
        }
        // This is a failure even when the CSV was kept, because the requested view is missing.
        return fail(common::kExitWriteFailed,
                    "no time-domain view: " + why +
                        (options.gated ? "; nothing was gated, and the CSV's rows were not written" : ""));
    }
    // The description and the text built from it are taken before apply_gate changes the sweep.
    // The time-domain file, and the time-domain view handed to the plot, therefore show the
    // response before gating.
    std::vector<std::string> head = sweep->description(date);
    if (options.gated) head.push_back("the gate (shown here ungated): " + measure::gate_description(options.gate));
    *text = measure::time_domain_csv_text(*timeDomain, head);
    // Without a gate the rows were already written by the caller, and writing them here would
    // repeat them.
    if (!options.gated) return -1;
    // From here on the sweep holds the gated response, so the CSV rows below and the Touchstone
    // file, markers and plot made later all come from it.
    if (!sweep->apply_gate(options.timeDomain, options.gate, &why)) {
        output->abandon();
        return fail(common::kExitBadInput, "--gate: " + why + "; the CSV's rows were not written");
    }
    // These are the only row writes of a gated run: both loops in run_sweep_tool pass over it, and
    // its `rows` counter stays at 0.
    for (std::size_t i = 0; i < sweep->measured_count(); ++i) {
        if (!output->write(sweep->csv_row(i))) {
            output->abandon();
            return fail(common::kExitWriteFailed, output->error());
        }
    }
    common::say("the CSV, Touchstone file, markers and plot hold the response " + measure::gate_description(options.gate));
    return -1;
}

}  // namespace

// Runs the tool in a fixed order: options, checks, calibration and reference, then the instrument,
// the CSV, and last the results derived from the whole sweep. Whatever can be refused from the
// options and input files is refused before OstrelOpen, so a bad command line costs no measuring
// time. Helpers that return an int use a negative value for "go on"; 0 or more is the exit code to
// return.
static int run_sweep_tool(int argc, char** argv) {
    common::set_program_name("ostrel-sweep");
    const bool stdoutOpen = sweep::guard_standard_streams();
    Options options;
    const int parsed = common::parse_command_line(argc, argv, &options);
    if (parsed >= 0) return parsed;
    // Merging works on files alone, so it leaves before the checks for measuring and before any
    // instrument is opened.
    if (!options.mergeReflectionPath.empty()) return merge_files(options);
    if (!options.plotPath.empty()) {
        const int plot = sweep::check_plot(options);
        if (plot >= 0) return plot;
    }
    const int checked = common::check_before_measuring(options);
    if (checked >= 0) return checked;
    // An empty output path sends the CSV to standard output. Testing this here finds a closed
    // stream before a sweep is spent on it.
    if (options.outputPath.empty() && !stdoutOpen) {
        return fail(common::kExitWriteFailed,
                    "cannot write to standard output: it is closed (give --output FILE); nothing "
                    "was measured");
    }
    // A standard is measured as it is; any other sweep is corrected by the
    // calibration (a thru, or the open, short and load of a reflection sweep).
    measure::MeasuredSweep sweep = common::sweep_of(options);
    if (!options.calibrationPath.empty()) {
        measure::Calibration calibration;
        // The calibration is prepared even when a standard is being measured, but the condition
        // below applies it only when no standard is named.
        const int prepared = common::prepare_calibration(options, &calibration);
        if (prepared >= 0) return prepared;
        std::string why;
        if (options.standard.empty() && !sweep.apply_calibration(calibration, &why)) {
            return fail(common::kExitBadInput, "--calibration " + options.calibrationPath + ": " + why);
        }
        common::say_calibration_warnings(sweep);
    }
    {
        std::string why;
        if (!options.referencePath.empty() && !sweep.set_reference(options.reference, &why)) {
            return fail(common::kExitBadInput, "--reference " + options.referencePath + ": " + why +
                                                   "; nothing was measured");
        }
        sweep.set_math(options.math);
        if (!sweep.set_smoothing(options.smoothPercent, &why)) {
            return fail(common::kExitBadInput, "--smooth: " + why + "; nothing was measured");
        }
    }
    // A smoothed point needs the points on both sides of it: its rows wait
    // for the whole sweep.
    // A gated sweep's rows are written once it is gated.
    const bool rowsAtEnd = sweep.smoothing() > 0.0 || options.gated;

    // Installed before the instrument is opened, so that an interruption during OstrelOpen sets
    // the stop request instead of ending the program with the device open.
    sweep::catch_interruptions();
    std::int32_t error = 0;
    VNADeviceHelper* instrument = OstrelOpen(0, 0, 0, &error);
    if (instrument == nullptr) {
        return fail(common::kExitNoInstrument, common::describe_no_instrument(error));
    }

    sweep::CsvOutput output;
    // The comments and header are written before the first point, so an output that refuses them
    // is found before anything is measured. The instrument is already open here and has to be
    // closed on this way out.
    if (!output.open(options.outputPath) || !output.write(sweep.csv_comments() + sweep.csv_header())) {
        OstrelClose(instrument);
        return fail(common::kExitWriteFailed, output.error() + "; nothing was measured");
    }
    const std::size_t pointCount = sweep.planned_count();
    // `rows` is the number of CSV rows written and also the index of the next one; the callback
    // and the loop after the sweep share it, so no row is written twice or skipped.
    std::size_t rows = 0, retried = 0;
    sweep::Progress progress(static_cast<std::uint32_t>(pointCount), output.to_stdout());
    // The callback runs after a point is measured. Returning false from it ends the sweep with
    // StopReason::Caller, which below is taken to mean that the CSV could not be written.
    const bool complete = sweep.run(
        instrument,
        [&](const measure::PointResult& point) {
            // Whole rows only, each written once its group delay is known
            // (the points around it in frequency are measured; with
            // smoothing, once the whole sweep is): a sweep that stops leaves
            // every row before it complete.
            for (std::size_t settled = sweep.settled_rows(); !rowsAtEnd && rows < settled; ++rows) {
                // If 4 points are measured and settled_rows() returns 3, rows 0 to 2 are written
                // by now and row 3 waits. A failed write leaves `rows` at the failing row, so it
                // still counts only the good ones.
                if (!output.write(sweep.csv_row(rows))) return false;
            }
            // Counts points, not attempts: a point that took 3 attempts adds 1.
            if (point.attempts > 1) ++retried;
            progress.show(point.index + 1, point.frequencyHz);
            return true;
        },
        sweep::stop_request());
    progress.clear();
    // The rest works from the data held in `sweep`, so the device is released before the slower
    // work of writing files and plotting.
    OstrelClose(instrument);
    // Taken once and passed on, so every output of this run carries the same time.
    const std::string date = measure::utc_timestamp(measure::sweep_time());
    const measure::Failure& failure = sweep.failure();
    // The last rows, whose delays are taken from the points measured (with
    // smoothing, every row).
    // A gated sweep's rows are written once it is gated.
    for (; !options.gated && failure.reason != measure::StopReason::Caller && rows < sweep.measured_count(); ++rows) {
        // A sweep stopped by a signal or a device error also comes through here, so its measured
        // points still reach the CSV. After StopReason::Caller the loop is skipped, because the
        // output has already refused a row.
        if (!output.write(sweep.csv_row(rows))) {
            output.abandon();
            return fail(common::kExitWriteFailed, output.error() + what_was_kept(options, output, rows, retried));
        }
    }
    for (const std::string& warning : sweep.warnings()) common::say("warning: " + warning);

    if (!complete) {
        // Comes before what_was_kept, which asks the output where its rows ended up.
        output.abandon();
        const std::string kept = what_was_kept(options, output, rows, retried);
        switch (failure.reason) {
            case measure::StopReason::Caller:
                return fail(common::kExitWriteFailed, output.error() + "; the sweep was stopped" + kept);
            case measure::StopReason::Requested: {
                // This is the same flag the loop polled, so it holds the number of the signal that
                // stopped the sweep.
                const int signal = *sweep::stop_request();
                return fail(sweep::interrupted_exit_code(signal),
                            std::string("interrupted by ") + sweep::signal_name(signal) + kept);
            }
            default:
                return fail(common::kExitSweepStopped, sweep.failure_text() + kept);
        }
    }
    // Declared out here because write_results needs both after time_domain_results has filled
    // them.
    measure::TimeDomainResponse timeDomain;
    std::string timeDomainText;
    const bool timeDomainWanted = common::wants_time_domain(options);
    if (timeDomainWanted) {
        // Has to run before finish(), since a gated sweep's rows are written inside it. On failure
        // it has already finished or abandoned the output.
        const int made = time_domain_results(options, &sweep, date, &output, &timeDomain, &timeDomainText);
        if (made >= 0) return made;
    }
    // Finishing the CSV before the other results means that a failing plot or marker file cannot
    // cost the user the measured data.
    if (!output.finish()) return fail(common::kExitWriteFailed, output.error());
    if (retried > 0) {
        common::say(std::to_string(retried) + " of " + std::to_string(pointCount) + " points needed a retry");
    }
    return write_results(options, sweep, date, output, timeDomainWanted ? &timeDomain : nullptr, timeDomainText);
}

int main(int argc, char** argv) { return common::guarded_main(run_sweep_tool, argc, argv); }

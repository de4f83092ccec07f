/*
 * Turns the command line into a checked `Options` and maps a point's index to its frequency.
 * Numeric options are held as text while the library parses the arguments, then converted one by
 * one by helpers that print the reason to stderr and return false on bad input. Checks that
 * compare options with one another run last, on the converted values. `point_frequency` relies on
 * them: it needs a stop that is not below the start.
 */
#include "options.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <map>

#include "frequency.h"
#include "measure/number_text.h"
#include "ostrel.h"

namespace sweep {
namespace {

constexpr const char* kDescription =
    "Sweeps the instrument's first DDS from --start to --stop and reads the magnitude\n"
    "(first ADC) and phase (second ADC) detectors at every point. Writes CSV to stdout\n"
    "(or to --output), one row a point; a progress bar goes to stderr when it is a\n"
    "terminal that the rows do not go to.";

// The exit codes listed here repeat the `kExit` constants of options.h as plain text, so a change
// to one has to be made in both places.
constexpr const char* kFooter =
    "Numbers: 200, 1.5k, 10M, 100p, 1e7 (suffixes p n u m k M G T); frequencies may\n"
    "add Hz (10kHz, 1.5 MHz) and are whole hertz.\n"
    "CSV columns: frequency_hz, tuning_word, then for each ADC read adcN_word (the last\n"
    "raw result word), adcN_counts, adcN_uv (means over the point's readings within\n"
    "the range), adcN_range (-1 below, 0 within, +1 above the range; the first\n"
    "reading out of range), then dds_us, start_us, done_us: microsecond clock\n"
    "readings when the synthesisers were loaded, when the first conversion was\n"
    "started, and after the last reading.\n"
    "With --output FILE the rows go to FILE.partial, renamed to FILE once the sweep is\n"
    "whole; a sweep that stops or is interrupted leaves FILE as it was and its rows\n"
    "in FILE.partial. The plot is likewise drawn beside its file and renamed.\n"
    "A point whose send, read or wait fails is measured again from the start, up to\n"
    "--retries more times. A --timeout shorter than the settle delay plus the\n"
    "conversion time of the speed code (the simulated instrument's table) is warned\n"
    "about, and the sweep goes on.\n"
    "Exit codes: 0 done, 2 bad input, 3 no instrument, 4 the sweep stopped\n"
    "(a device error or a time-out after the retries; the rows before it are written),\n"
    "5 no plot (gnuplot missing or failing, or the plot's folder not writable),\n"
    "6 the CSV could not be written (full disk, closed or broken pipe),\n"
    "130 interrupted by SIGINT, 143 by SIGTERM (the whole rows before it are written).";

// Messages go to stderr because stdout may be carrying the CSV rows.
void say(const std::string& message) { std::fprintf(stderr, "ostrel-sweep: %s\n", message.c_str()); }

// The parser's reason is appended straight after the quoted text, so it has to read on from it as
// the end of a sentence.
bool frequency_option(const std::string& name, const std::string& text, std::uint32_t* hertz) {
    std::string why;
    if (parse_frequency(text, hertz, &why)) return true;
    say(name + ": '" + text + "' " + why);
    return false;
}

// The range is checked on the 64-bit value before the cast, so the cast loses nothing as long as
// `maximum` fits `Number`. On failure `*out` keeps its old value.
template <typename Number>
bool whole_option(const std::string& name, const std::string& text, std::uint64_t minimum,
                  std::uint64_t maximum, Number* out) {
    std::string why;
    std::uint64_t value = 0;
    // The parser is given only the upper limit; the lower one is checked here. With --points 0 the
    // number can be read but lies below 1, and when no reason was set the message falls back to
    // "is out of range".
    if (!measure::parse_whole(text, maximum, &value, &why) || value < minimum) {
        say(name + ": '" + text + "' " + (why.empty() ? "is out of range" : why) +
            "; allowed: whole numbers " + std::to_string(minimum) + " to " + std::to_string(maximum));
        return false;
    }
    *out = static_cast<Number>(value);
    return true;
}

// A detector scale: finite, and not 0 (the plot divides by it).
bool scale_option(const std::string& name, const std::string& text, double* out) {
    std::string why;
    double value = 0.0;
    if (!measure::parse_real(text, &value, &why)) {
        say(name + ": '" + text + "' " + why);
        return false;
    }
    // Negative scales pass, and both defaults are negative.
    if (value == 0.0) {
        say(name + ": a detector scale must not be 0");
        return false;
    }
    *out = value;
    return true;
}

// Lets a check report its message and return the exit code in one statement.
int bad(const std::string& message) {
    say(message);
    return kExitBadInput;
}

// The library's number holds the minor version in its last two digits: 105 would print as 1.05.
void print_version() {
    const std::int32_t library = OstrelVersion();
    std::printf("ostrel-sweep %s\nOstrel library %d.%02d (OstrelVersion %d)\n", OSTREL_SWEEP_VERSION,
                library / 100, library % 100, library);
}

}  // namespace

// On any result other than -1 `options` may be only partly filled, since values are stored as they
// are accepted.
int parse_command_line(int argc, char** argv, Options* options) {
    CLI::App app(kDescription, "ostrel-sweep");
    app.footer(kFooter);
    // An option given twice takes its last value, so that a script's
    // defaults can be overridden by the arguments after them.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // These texts, not the initialisers in `Options`, decide the defaults of the numeric options,
    // because each is converted and stored even when its option is absent. The stop must agree
    // with `kDefaultStopHz`, which a message below quotes.
    std::string start = "5M", stop = "15M", clock = "180M", points = "101", speed = "4",
                settle = "1000", atten = "0", averages = "1", timeout = "1000", retries = "2",
                magnitudeScale = "-20000", phaseScale = "-5000";
    std::string adc = "both";
    bool version = false;
    // An option copies the take-last policy when it is added, so these calls must follow
    // `option_defaults`. `capture_default_str` likewise reads the variable's current value for the
    // help text.
    app.add_option("--start", start, "first frequency")->type_name("FREQ")->capture_default_str();
    CLI::Option* stopOption =
        app.add_option("--stop", stop, "last frequency")->type_name("FREQ")->capture_default_str();
    app.add_option("--points", points, "number of points, 1 to 1000000")->type_name("N")
        ->capture_default_str();
    app.add_option("--refclk", clock, "the synthesisers' reference clock")->type_name("FREQ")
        ->capture_default_str();
    app.add_option("--speed", speed, "ADC speed code, 0 to 31")->type_name("CODE")->capture_default_str();
    app.add_option("--settle", settle,
                   "settle delay before each conversion, microseconds, 0 to 255999 (10 us steps "
                   "up to 1000, whole ms above)")
        ->type_name("US")->capture_default_str();
    app.add_option("--adc", adc, "which ADCs to read: first (magnitude), second (phase), both")
        ->capture_default_str()->check(CLI::IsMember({"first", "second", "both"}));
    app.add_option("--atten", atten, "attenuation code, 0 to 7")->type_name("CODE")->capture_default_str();
    app.add_option("--averages", averages, "readings averaged at each point, 1 to 100000")
        ->type_name("N")->capture_default_str();
    app.add_option("--timeout", timeout, "longest wait for one reading, ms, 1 to 4000000")
        ->type_name("MS")->capture_default_str();
    app.add_option("--retries", retries,
                   "further attempts at a point whose send, read or wait failed, 0 to 100")
        ->type_name("N")->capture_default_str();
    // Bound directly to `options`, as are the two file paths, so the parse itself writes them.
    app.add_flag("--allow-repeats", options->allowRepeats,
                 "measure points that round to the same tuning word (refused otherwise)");
    app.add_option("--output", options->outputPath,
                   "write the CSV to FILE (through FILE.partial) instead of stdout")
        ->type_name("FILE");
    CLI::Option* plotOption =
        app.add_option("--plot", options->plotPath,
                       "draw magnitude and phase with gnuplot into FILE.png, .svg or .pdf")
            ->type_name("FILE");
    app.add_option("--mag-scale", magnitudeScale,
                   "magnitude detector, microvolts per dB (for the plot)")
        ->type_name("UV")->capture_default_str();
    app.add_option("--phase-scale", phaseScale,
                   "phase detector, microvolts per degree (for the plot)")
        ->type_name("UV")->capture_default_str();
    app.add_flag("--version", version, "print the tool's and the library's versions");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help also arrives here as an exception. `exit` prints the help or the error and
        // returns 0 only for the former; the library's various error codes all become the one for
        // bad input.
        const int code = app.exit(error);
        return code == 0 ? kExitDone : kExitBadInput;
    }
    // Answered before the conversions, so --version works even beside a value they would refuse,
    // such as --points 0.
    if (version) {
        print_version();
        return kExitDone;
    }

    // The chain stops at the first failure, so only one bad value is reported per run.
    if (!frequency_option("--start", start, &options->startHz) ||
        !frequency_option("--stop", stop, &options->stopHz) ||
        !frequency_option("--refclk", clock, &options->referenceClockHz) ||
        !whole_option("--points", points, 1, 1000000, &options->points) ||
        !whole_option("--speed", speed, 0, 31, &options->speedCode) ||
        !whole_option("--settle", settle, 0, 255999, &options->settleMicroseconds) ||
        !whole_option("--atten", atten, 0, 7, &options->attenuation) ||
        !whole_option("--averages", averages, 1, 100000, &options->averages) ||
        !whole_option("--timeout", timeout, 1, 4000000, &options->timeoutMilliseconds) ||
        !whole_option("--retries", retries, 0, 100, &options->retries) ||
        !scale_option("--mag-scale", magnitudeScale, &options->magnitudeMicrovoltsPerDb) ||
        !scale_option("--phase-scale", phaseScale, &options->phaseMicrovoltsPerDegree)) {
        return kExitBadInput;
    }
    options->stopGiven = stopOption->count() > 0;
    const std::map<std::string, int> selectors = {
        {"first", OSTREL_ADC_FIRST}, {"second", OSTREL_ADC_SECOND}, {"both", OSTREL_ADC_BOTH}};
    // `at` cannot throw: the `IsMember` check has limited the text to these three keys, and the
    // default is one of them.
    options->selector = selectors.at(adc);
    // Equal frequencies pass. With --start 20M alone, the default stop of 15 MHz lies below the
    // start, and the message then suggests giving --stop too.
    if (options->stopHz < options->startHz) {
        std::string message = "the stop frequency (" + format_frequency(options->stopHz) +
                              ") lies below the start (" + format_frequency(options->startHz) + ")";
        if (!options->stopGiven) {
            message += "; without --stop the stop is " + format_frequency(kDefaultStopHz) +
                       ", so give --stop as well";
        }
        return bad(message);
    }
    if (options->referenceClockHz == 0) return bad("the reference clock must not be 0");
    // Checking the stop is enough, as the start is not above it. With a 180 MHz clock the limit is
    // 90 MHz: 90000000 is refused and 89999999 accepted.
    if (options->stopHz >= options->referenceClockHz / 2) {
        return bad("a synthesiser reaches only frequencies below half its reference clock (" +
                   format_frequency(options->referenceClockHz / 2) + ")");
    }
    // The count tells an explicit empty name from an absent option; later an empty path simply
    // means no plot.
    if (plotOption->count() > 0 && options->plotPath.empty()) {
        return bad("--plot: the file name is empty");
    }
    if (app.count("--output") > 0 && options->outputPath.empty()) {
        return bad("--output: the file name is empty");
    }
    // Two empty paths are equal as well, but mean that neither file was asked for.
    if (!options->outputPath.empty() && options->outputPath == options->plotPath) {
        return bad("--output and --plot name the same file");
    }
    return -1;
}

// Spreads the points evenly and rounds each to the nearest hertz. From 5 MHz to 15 MHz with 4
// points there are 3 steps, so index 2 gives (20000000 + 1) / 3 = 6666667, hence 11666667 Hz.
// Index 0 gives the start and the last index exactly the stop.
std::uint32_t point_frequency(const Options& options, std::uint32_t index) {
    // A single point has no steps, and the division below would be by zero.
    if (options.points <= 1) return options.startHz;
    // 64 bits are needed for `span * index`: 10000000 times 1000 already exceeds 32 bits.
    const std::uint64_t span = options.stopHz - options.startHz;
    const std::uint64_t steps = options.points - 1;
    return options.startHz + static_cast<std::uint32_t>((span * index + steps / 2) / steps);
}

}  // namespace sweep

#include "options.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <map>

#include "frequency.h"

namespace sweep {
namespace {

constexpr const char* kDescription =
    "Sweeps the instrument's first DDS from --start to --stop and reads the magnitude\n"
    "(first ADC) and phase (second ADC) detectors at every point. Writes CSV to stdout,\n"
    "one row a point; a progress bar goes to stderr when it is a terminal.";

constexpr const char* kFooter =
    "Frequencies: 10000, 10k, 1.5M, 2G (an optional Hz is allowed).\n"
    "CSV columns: frequency_hz, tuning_word, then for each ADC read adcN_word (the last\n"
    "raw result word), adcN_counts, adcN_uv (means over the point's readings within\n"
    "the range), adcN_range (-1 below, 0 within, +1 above the range; the first\n"
    "reading out of range), then dds_us, start_us, done_us: microsecond clock\n"
    "readings when the synthesisers were loaded, when the first conversion was\n"
    "started, and after the last reading.\n"
    "Exit codes: 0 done, 2 bad input, 3 no instrument, 4 the sweep stopped\n"
    "(a device error or a time-out; the rows before it are written), 5 no plot.";

bool frequency_option(const std::string& name, const std::string& text, std::uint32_t* hertz) {
    std::string why;
    if (parse_frequency(text, hertz, &why)) return true;
    std::fprintf(stderr, "ostrel-sweep: %s: '%s' %s\n", name.c_str(), text.c_str(), why.c_str());
    return false;
}

int bad(const char* message) {
    std::fprintf(stderr, "ostrel-sweep: %s\n", message);
    return kExitBadInput;
}

}  // namespace

int parse_command_line(int argc, char** argv, Options* options) {
    CLI::App app(kDescription, "ostrel-sweep");
    app.footer(kFooter);
    // An option given twice takes its last value, so that a script's
    // defaults can be overridden by the arguments after them.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    std::string start = "5M", stop = "15M", clock = "180M";
    std::string adc = "both";
    app.add_option("--start", start, "first frequency")->type_name("FREQ")->capture_default_str();
    app.add_option("--stop", stop, "last frequency")->type_name("FREQ")->capture_default_str();
    app.add_option("--points", options->points, "number of points")->type_name("N")
        ->capture_default_str()->check(CLI::Range(1u, 1000000u));
    app.add_option("--refclk", clock, "the synthesisers' reference clock")->type_name("FREQ")->capture_default_str();
    app.add_option("--speed", options->speedCode, "ADC speed code")
        ->capture_default_str()->check(CLI::Range(0, 31));
    app.add_option("--settle", options->settleMicroseconds,
                   "settle delay before each conversion, microseconds (10 us steps up to 1000, "
                   "whole ms above)")
        ->capture_default_str()->check(CLI::Range(0u, 255999u));
    app.add_option("--adc", adc, "which ADCs to read: first (magnitude), second (phase), both")
        ->capture_default_str()->check(CLI::IsMember({"first", "second", "both"}));
    app.add_option("--atten", options->attenuation, "attenuation code")
        ->capture_default_str()->check(CLI::Range(0, 7));
    app.add_option("--averages", options->averages, "readings averaged at each point")
        ->capture_default_str()->check(CLI::Range(1u, 100000u));
    app.add_option("--timeout", options->timeoutMilliseconds, "longest wait for one reading, ms")
        ->capture_default_str()->check(CLI::Range(1u, 4000000u));
    app.add_option("--plot", options->plotPath, "draw magnitude and phase into this PNG (gnuplot)")
        ->type_name("FILE.png");
    app.add_option("--mag-scale", options->magnitudeMicrovoltsPerDb,
                   "magnitude detector, microvolts per dB (for the plot)")
        ->capture_default_str();
    app.add_option("--phase-scale", options->phaseMicrovoltsPerDegree,
                   "phase detector, microvolts per degree (for the plot)")
        ->capture_default_str();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        return code == 0 ? kExitDone : kExitBadInput;
    }

    if (!frequency_option("--start", start, &options->startHz) ||
        !frequency_option("--stop", stop, &options->stopHz) ||
        !frequency_option("--refclk", clock, &options->referenceClockHz)) {
        return kExitBadInput;
    }
    const std::map<std::string, int> selectors = {{"first", 0}, {"second", 2}, {"both", 3}};
    options->selector = selectors.at(adc);
    if (options->stopHz < options->startHz) return bad("the stop frequency lies below the start");
    if (options->referenceClockHz == 0) return bad("the reference clock must not be 0");
    if (options->stopHz >= options->referenceClockHz / 2) {
        return bad(("a synthesiser reaches only frequencies below half its reference clock (" +
                    format_frequency(options->referenceClockHz / 2) + ")").c_str());
    }
    if (options->magnitudeMicrovoltsPerDb == 0 || options->phaseMicrovoltsPerDegree == 0) {
        return bad("a detector scale must not be 0");
    }
    return -1;
}

std::uint32_t point_frequency(const Options& options, std::uint32_t index) {
    if (options.points <= 1) return options.startHz;
    const std::uint64_t span = options.stopHz - options.startHz;
    const std::uint64_t steps = options.points - 1;
    return options.startHz + static_cast<std::uint32_t>((span * index + steps / 2) / steps);
}

}  // namespace sweep

/*
 * Turns the command line into an Options record that a sweep can be built from, and refuses bad
 * input with a message before anything is measured. Parsing binds some options straight to the
 * record and others to local variables, which helpers then convert, check and store. Later checks
 * build on earlier ones: the frequency plan and the reflection setting have to be settled before
 * the reference, the markers and the time domain are looked at. The int helpers answer -1 to go on
 * and an exit code of 0 or more to stop.
 */
#include "options.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "files.h"
#include "measure/calibration/kit_file.h"
#include "measure/defaults.h"
#include "measure/files/input_file.h"
#include "measure/files/write_target.h"
#include "measure/formats/reference_file.h"
#include "measure/traces/smoothing.h"
#include "measure/formats/file_numbers.h"
#include "measure/numbers/number_text.h"
#include "measure/numbers/quoted_text.h"
#include "measure/plans/frequency_text.h"
#include "ostrel.h"
#include "program.h"

namespace common {
namespace {

constexpr const char* kDescription =
    "Sweeps the instrument's first DDS from --start to --stop (or over --frequencies)\n"
    "and reads the magnitude (first ADC) and phase (second ADC) detectors at every\n"
    "point: |S21| in dB and its phase in degrees, with the attenuator taken back off,\n"
    "calibrated with --calibration. Writes CSV to stdout (or to --output), one row a\n"
    "point; a progress bar goes to stderr when it is a terminal that the rows do not\n"
    "go to.";

// Shown after the option list in the help. It is plain text, so the column names, formats and exit
// codes told here have to be changed by hand together with the code that makes them.
constexpr const char* kFooter =
    "Numbers: 200, 1.5k, 10M, 100p, 1e7 (suffixes p n u m k M G T); frequencies may\n"
    "add Hz (10kHz, 1.5 MHz) and are whole hertz.\n"
    "CSV columns: frequency_hz (what the synthesisers make of the point's tuning word,\n"
    "to the millihertz), planned_hz, tuning_word, s21_db, s21_deg, group_delay_ns,\n"
    "calibrated (1 or 0), then for each ADC read adcN_word (the last raw result word),\n"
    "adcN_counts, adcN_uv (means over the point's readings within the range),\n"
    "adcN_range (-1 below, 0 within, +1 above the range; the first reading out of\n"
    "range), then dds_us, start_us, done_us: microsecond clock readings when the\n"
    "synthesisers were loaded, when the first conversion was started, and after the\n"
    "last reading. A value that could not be measured is nan. A '#' line before the\n"
    "header gives the group delay's aperture and the delay range the steps leave\n"
    "unambiguous (1 / (2 x step)); a phase step above 90 degrees is warned about.\n"
    "A row is written once the points its group delay is taken from are measured.\n"
    "Touchstone rows and markers are at the planned frequencies.\n"
    "Calibration: --standard thru --calibration FILE measures the thru (the cables\n"
    "joined without the device) into FILE; --calibration FILE then divides every sweep\n"
    "of the same plan and settings by it.\n"
    "Reflection: --reflection measures S11 through a bridge; the CSV then has s11_db,\n"
    "s11_deg, return_loss_db, vswr, z_re_ohm, z_im_ohm (inf where infinite) in place of\n"
    "s21_db, s21_deg and group_delay_ns, --touchstone writes FILE.s1p, --markers give the\n"
    "least |S11| and the span where the VSWR stays below 2, and the plot has a Smith\n"
    "chart. --standard open, short and load (each a reflection sweep) measure the\n"
    "standards into --calibration FILE, which may hold a thru too; --reflection\n"
    "--calibration FILE then corrects the sweep with all three.\n"
    "--standard isolation (both ports terminated) adds the leakage to take out of\n"
    "transmission. A calibration applies to any plan inside its span, interpolated.\n"
    "--kit FILE gives the open, short and load as they really are (docs/measurement.md).\n"
    "--electrical-delay-ns and --port-extension-ns move the reference plane;\n"
    "--z0 R refers S11 to R ohm.\n"
    "With --output FILE the rows go to a new file beside it (FILE.partial-XXXXXX),\n"
    "renamed to FILE once the sweep is whole; a sweep that stops or is interrupted\n"
    "leaves FILE as it was and its rows in the new file. The plot and the other files\n"
    "are likewise written beside theirs and renamed; a link's target is written so\n"
    "(the link stays), a FIFO or device in place.\n"
    "A point whose send, read or wait fails is measured again from the start, up to\n"
    "--retries more times. A --timeout shorter than the settle delay plus the\n"
    "conversion time of the speed code (the simulated instrument's table) is warned\n"
    "about, and the sweep goes on.\n"
    "Reference: --reference FILE (a .s1p, .s2p or a CSV this tool wrote) is interpolated\n"
    "onto the plan (refused where it does not cover it) and drawn beside the sweep;\n"
    "the CSV then ends with reference_db and reference_deg, and with --math\n"
    "data/reference (or data-reference) with data_over_reference_db and _deg (or\n"
    "data_minus_reference_db and _deg), drawn in the plot too. --smooth P averages\n"
    "the calibrated trace over P % of the span in complex form once the sweep is whole\n"
    "(its rows are written then), and the CSV ends with smoothing_percent.\n"
    "--merge S11.s1p S21.s2p --touchstone OUT.s2p writes one two-port file from a\n"
    "reflection and a transmission sweep on the same plan, without an instrument.\n"
    "Time domain: --time-domain FILE.csv writes time_ns, distance_m, impulse, step and,\n"
    "for reflection, step_ohm (the step as an impedance against 50 ohm); low-pass mode\n"
    "(impulse and step) needs --spacing harmonic (the points at stop/points, 2 stop/\n"
    "points, ... stop), band-pass mode (the impulse's magnitude) any lin plan. The\n"
    "resolution is 1 / (2 stop) low-pass, 1 / span band-pass; the alias-free range\n"
    "1 / step. Distances are one way along the cable (half the round trip for\n"
    "reflection). --gate START:STOP (ns, or metres as 1.5m:3m) keeps that stretch of\n"
    "the time response: the CSV, Touchstone file, markers and plot then hold the gated\n"
    "response, and their titles and comments say so.\n"
    "Exit codes: 0 done, 2 bad input, 3 no instrument, 4 the sweep stopped\n"
    "(a device error or a time-out after the retries; the rows before it are written),\n"
    "5 no plot (gnuplot missing or failing, or the plot's folder not writable),\n"
    "6 the CSV could not be written (full disk, closed or broken pipe),\n"
    "130 interrupted by SIGINT, 143 by SIGTERM (the whole rows before it are written).";

// A kit file's text, refused when larger than a kit file may be. One
// small bounded read of its own.
bool read_kit_text(const std::string& path, std::string* text, std::string* why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = "it cannot be read";
        return false;
    }
    // One byte more than the limit is asked for: getting that byte proves the file too large
    // without reading the rest of it.
    std::string read(measure::kMaximumKitFileBytes + 1, '\0');
    in.read(&read[0], static_cast<std::streamsize>(read.size()));
    // A file shorter than the buffer ends the read with the eof and fail bits set, which is the
    // normal case here; only the bad bit means a real read error.
    if (in.bad()) {
        *why = "it cannot be read";
        return false;
    }
    // Cuts the buffer to the bytes that arrived, so that the zero filling does not reach the
    // parser and the size test below sees the true length.
    read.resize(static_cast<std::size_t>(in.gcount()));
    if (read.size() > measure::kMaximumKitFileBytes) {
        *why = "a kit file is at most " + std::to_string(measure::kMaximumKitFileBytes) + " bytes";
        return false;
    }
    *text = std::move(read);
    return true;
}

// A reflection standard makes the sweep a reflection sweep, and the thru
// is no reflection standard. -1 to go on, else the exit code.
int check_reflection(Options* options) {
    const std::string& standard = options->standard;
    // A reference into the settings, so setting it below switches the whole sweep to reflection,
    // not just this check.
    bool& reflection = options->settings.reflection;
    const bool transmission = standard == "thru" || standard == "isolation";
    // Open, short and load imply --reflection, so the user need not give it. With thru or
    // isolation the flag stays as given, and having been given is then the conflict refused below.
    if (!standard.empty() && !transmission) reflection = true;
    if (reflection && transmission) {
        say("--standard " + standard + " is a transmission standard: leave out --reflection");
        return kExitBadInput;
    }
    return -1;
}

// Converts one frequency option's text to hertz. On failure the message, with the option's name
// and the quoted text, is already said, so the caller only has to return its exit code.
bool frequency_option(const std::string& name, const std::string& text, std::uint32_t* hertz) {
    std::string why;
    if (measure::parse_frequency(text, hertz, &why)) return true;
    say(name + ": " + measure::quoted_value(text) + " " + why);
    return false;
}

template <typename Number>
bool whole_option(const std::string& name, const std::string& text, std::uint64_t minimum,
                  std::uint64_t maximum, Number* out) {
    std::string why;
    std::uint64_t value = 0;
    // parse_whole is given the maximum and the minimum is compared here. A value that parses but
    // is too small, such as 0 for --points, has no reason from the parser, so the message falls
    // back to "is out of range" and adds the allowed range.
    if (!measure::parse_whole(text, maximum, &value, &why) || value < minimum) {
        say(name + ": " + measure::quoted_value(text) + " " + (why.empty() ? "is out of range" : why) +
            "; allowed: whole numbers " + std::to_string(minimum) + " to " + std::to_string(maximum));
        return false;
    }
    *out = static_cast<Number>(value);
    return true;
}

// A number of the detector model; a slope must not be 0 (the model
// divides by it).
bool real_option(const std::string& name, const std::string& text, bool slope, double* out) {
    std::string why;
    double value = 0.0;
    if (!measure::parse_real(text, &value, &why)) {
        say(name + ": " + measure::quoted_value(text) + " " + why);
        return false;
    }
    // Compared only after the text has parsed, so a malformed number gets the parser's reason and
    // not this one.
    if (slope && value == 0.0) {
        say(name + ": a detector scale must not be 0");
        return false;
    }
    *out = value;
    return true;
}

// Says the message and gives the exit code in one expression, so that a failed check can be
// written as a single return.
int bad(const std::string& message) {
    say(message);
    return kExitBadInput;
}

// The placed markers, the delta and the bandwidth levels, each checked;
// -1 to go on, or the exit code.
int marker_request(const CLI::App& app, const std::vector<std::string>& placed, int deltaTo,
                   const std::vector<std::string>& levels, Options* options) {
    // Fills the request inside the options directly. On a refusal it may be left partly filled,
    // which is harmless only as long as the caller stops at the exit code.
    measure::MarkerRequest& request = options->markerRequest;
    // The count is checked before any text is parsed, so too many markers are reported as such
    // even if one of them is also malformed.
    if (placed.size() > measure::kMaxPlacedMarkers) {
        return bad("--marker: " + std::to_string(placed.size()) + " markers were given; at most " +
                   std::to_string(measure::kMaxPlacedMarkers) + " can be placed");
    }
    for (const std::string& text : placed) {
        std::uint32_t hertz = 0;
        if (!frequency_option("--marker", text, &hertz)) return kExitBadInput;
        request.atHz.push_back(hertz);
    }
    for (const std::string& text : levels) {
        double level = 0.0;
        if (!real_option("--bandwidth-level", text, false, &level)) return kExitBadInput;
        request.levelsDb.push_back(level);
    }
    request.deltaTo = deltaTo;
    // 0 is the value for "no delta", so the request cannot show whether the user typed it. The
    // option's count tells an explicit --delta-to 0, which is refused, from an option left out.
    if (app.count("--delta-to") > 0 && deltaTo == 0) {
        return bad("--delta-to: the markers are numbered from 1");
    }
    // Judges the request as a whole once its markers, levels and delta are all in place; an empty
    // text means there is no problem.
    const std::string problem = measure::marker_request_problem(request);
    if (!problem.empty()) {
        // The option to name is picked by looking for "delta" or "level" in the problem's text,
        // with --marker as the fallback. Rewording those messages in the measurement layer can
        // therefore change which option the user is told about.
        const char* option = request.deltaTo != 0 && problem.find("delta") != std::string::npos ? "--delta-to"
                             : problem.find("level") != std::string::npos                      ? "--bandwidth-level"
                                                                                                : "--marker";
        return bad(std::string(option) + ": " + problem);
    }
    // Relies on check_reflection having run, so that a reflection standard given without
    // --reflection is caught here too.
    if (!request.levelsDb.empty() && options->settings.reflection) {
        return bad("--bandwidth-level reads a transmission filter's shape: leave out --reflection");
    }
    // Asking for a placed marker, a delta or a level is taken as asking for the marker output, so
    // --markers need not be given as well.
    if (!measure::is_plain(request)) options->markers = true;
    return -1;
}

// Reads a frequency list file into the plan.
int list_plan(const std::string& path, std::uint32_t referenceClockHz, Options* options) {
    std::string text, why;
    // Reading, parsing and planning each have their own failure; the message from the read is
    // passed on as it is, while the later ones get the file's path put before them.
    if (!measure::read_text_file(path, &text, &why)) return bad("--frequencies: " + why);
    std::vector<std::uint32_t> planned;
    if (!measure::parse_frequency_list(text, referenceClockHz, &planned, &why)) {
        return bad("--frequencies " + path + ": " + why);
    }
    // The same limit that --points has, applied here because a list does not pass through that
    // option's range check.
    if (planned.size() > 1000000) return bad("--frequencies " + path + ": more than 1000000 frequencies");
    if (!measure::make_list_plan(planned, referenceClockHz, &options->settings.plan, &why)) {
        return bad("--frequencies " + path + ": " + why);
    }
    return -1;
}

// Two of the files the tool reads or writes under one name: the later
// write would take the place of the earlier file (or of the calibration
// or frequency list it read). Empty when each has a name of its own.
std::string same_file(const Options& options) {
    const std::pair<const char*, const std::string*> files[] = {
        {"--output", &options.outputPath},         {"--plot", &options.plotPath},
        {"--touchstone", &options.touchstonePath}, {"--markers-file", &options.markersPath},
        {"--calibration", &options.calibrationPath}, {"--frequencies", &options.frequenciesPath},
        {"--reference", &options.referencePath}, {"--time-domain", &options.timeDomainPath}};
    // Each pair is compared once, with j starting after i, and the first pair that collides is
    // reported. An option left empty names no file and is skipped on both sides, so two absent
    // options do not count as equal.
    for (std::size_t i = 0; i < std::size(files); ++i) {
        if (files[i].second->empty()) continue;
        for (std::size_t j = i + 1; j < std::size(files); ++j) {
            // The measurement layer does the comparison, which is given the paths as typed; the
            // message names the two options and not the path.
            if (!files[j].second->empty() && measure::same_file(*files[i].second, *files[j].second)) {
                return std::string(files[i].first) + " and " + files[j].first + " name the same file";
            }
        }
    }
    return "";
}

// An empty path stands for "not given" throughout the options. The count is what tells `--output
// ""`, a mistake worth a message, from an option that was left out.
bool given_empty(const CLI::App& app, const char* name, const std::string& value) {
    return app.count(name) > 0 && value.empty();
}

void print_version() {
    // The number carries the minor version in its last two decimal digits: 205 is printed as 2.05,
    // the zero coming from the %02d.
    const std::int32_t library = OstrelVersion();
    std::printf("%s %s\nOstrel library %d.%02d (OstrelVersion %d)\n", program_name(),
                OSTREL_TOOLS_VERSION, library / 100, library % 100, library);
}

// A default as the options show it and read it.
std::string shown(std::uint32_t value) { return std::to_string(value); }
std::string shown(int value) { return std::to_string(value); }
// Goes through exact_number rather than std::to_string, which would always write six decimals and
// could lose digits of a small default.
std::string shown(double value) { return measure::exact_number(value); }

// The time-domain view's and the gate's options, checked against the plan
// before anything is measured. -1 to go on, else the exit code.
int time_domain_options(const CLI::App& app, const std::string& mode, const std::string& window,
                        const std::string& velocityFactor, const std::string& gate, const std::string& gateWindow,
                        Options* options) {
    measure::TimeDomainSettings& settings = options->timeDomain;
    // The name needs no check here: the command line admits only "lowpass" and "bandpass" for
    // --time-mode.
    measure::time_domain_mode_from_name(mode, &settings.mode);
    // Copied, not shared, so this has to run after check_reflection, which may still turn
    // reflection on for a standard.
    settings.reflection = options->settings.reflection;
    std::string why;
    if (!measure::parse_window(window, &settings.window, &why)) return bad("--window: " + why);
    if (!measure::parse_real(velocityFactor, &settings.velocityFactor, &why)) {
        return bad("--velocity-factor: '" + velocityFactor + "' " + why);
    }
    // The text being a number is not enough; the factor's own limits are asked of the measurement
    // layer, where an empty answer means that it can be used.
    const std::string factor = measure::velocity_factor_problem(settings.velocityFactor);
    if (!factor.empty()) return bad("--velocity-factor: " + factor);
    if (!measure::parse_window(gateWindow, &options->gate.window, &why)) return bad("--gate-window: " + why);
    // The gate is parsed last of these because parse_gate is given the settings filled in above,
    // the velocity factor among them. --gate-window is checked even without a gate, so a mistyped
    // window is always reported.
    if (app.count("--gate") > 0) {
        if (!measure::parse_gate(gate, settings, &options->gate, &why)) return bad("--gate: " + why);
        options->gated = true;
    }
    // Without --time-domain or --gate the settings stay for the live view,
    // whose time-domain data starts from them.
    if (!wants_time_domain(*options)) return -1;
    // With both options given, the messages below name --gate.
    const char* option = options->gated ? "--gate" : "--time-domain";
    // The check is on the selector and not on the mode: either time-domain mode needs complex
    // values, which take both detectors.
    if (options->settings.loop.selector != OSTREL_ADC_BOTH) {
        return bad(std::string(option) + " needs magnitude and phase: --adc both");
    }
    // Needs the finished plan: whether the planned frequencies suit the chosen mode can only be
    // told from the points themselves.
    const std::string problem =
        measure::time_domain_plan_problem(settings.mode, options->settings.plan.plannedHz);
    if (!problem.empty()) return bad(std::string(option) + ": " + problem);
    return -1;
}

// --reference (read here, so that a bad file is known before measuring),
// --math and --smooth. -1 to go on, else the exit code.
int trace_options(const std::string& math, const std::string& smooth, Options* options) {
    // An empty text means that --math was not given; otherwise the command line has already
    // limited it to the two known names, so the conversion's answer is not looked at.
    if (!math.empty()) {
        if (options->referencePath.empty()) return bad("--math " + math + " needs --reference FILE");
        measure::trace_math_from_name(math, &options->math);
    }
    if (!options->referencePath.empty()) {
        std::string why;
        // The reflection setting is handed to the reader, so it has to be final by now; a standard
        // such as open may have switched it on.
        if (!measure::read_reference_file(options->referencePath, options->settings.reflection, &options->reference,
                                          &why)) {
            return bad("--reference: " + why);
        }
    }
    if (!smooth.empty()) {
        std::string why;
        if (!measure::parse_real(smooth, &options->smoothPercent, &why)) return bad("--smooth: '" + smooth + "' " + why);
        // `why` is used again for the second question: first the reason the text is no number,
        // then the problem with the number itself, empty when there is none.
        why = measure::smoothing_problem(options->smoothPercent);
        if (!why.empty()) return bad("--smooth: " + why);
        // Refused rather than ignored, so that nobody takes a stored standard for a smoothed one.
        if (!options->standard.empty()) return bad("--smooth: a standard is stored as measured, without smoothing");
    }
    return -1;
}

}  // namespace

std::uint32_t lowest_planned_hz(const measure::FrequencyPlan& plan) {
    // Starts from the first point, because starting from 0 would make 0 the answer for every plan.
    // An empty plan gives 0 without touching front(). Scanning all points keeps the result right
    // whatever their order.
    std::uint32_t lowest = plan.plannedHz.empty() ? 0 : plan.plannedHz.front();
    for (const std::uint32_t hertz : plan.plannedHz) lowest = hertz < lowest ? hertz : lowest;
    return lowest;
}

std::uint32_t highest_planned_hz(const measure::FrequencyPlan& plan) {
    // 0 can be the start here, since no unsigned frequency lies below it; an empty plan gives 0 as
    // well.
    std::uint32_t highest = 0;
    for (const std::uint32_t hertz : plan.plannedHz) highest = hertz > highest ? hertz : highest;
    return highest;
}

// Answers -1 when the options are complete and a sweep may start, or the exit code to leave with,
// which is kExitDone after the help or the version. Many numeric options are first kept as text
// and converted after parsing by the helpers above, so that they accept suffixes such as 10M and
// get this tool's own messages. Checks then run in an order where each may rely on what the
// earlier ones settled, and the first failure ends the run; on a refusal *options may be only
// partly filled.
int parse_command_line(int argc, char** argv, Options* options) {
    CLI::App app(kDescription, program_name());
    app.footer(kFooter);
    // An option given twice takes its last value, so that a script's
    // defaults can be overridden by the arguments after them.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // The defaults are written out as text and take the same way back through the parsers as text
    // typed by the user. What the help shows as a default is therefore something that can be typed
    // in.
    std::string start = shown(measure::kDefaultStartHz), stop = shown(measure::kDefaultStopHz),
                clock = shown(measure::kDefaultReferenceClockHz), points = shown(measure::kDefaultPoints),
                speed = shown(measure::kDefaultSpeedCode),
                settle = shown(measure::kDefaultSettleMicroseconds), atten = "0",
                averages = shown(measure::kDefaultAverages),
                timeout = shown(measure::kDefaultTimeoutMilliseconds),
                retries = shown(measure::kDefaultRetries),
                magnitudeScale = shown(measure::kDefaultMagnitudeMicrovoltsPerDb),
                phaseScale = shown(measure::kDefaultPhaseMicrovoltsPerDegree),
                magnitudeIntercept = shown(measure::kDefaultMagnitudeMicrovoltsAt0Db),
                phaseIntercept = shown(measure::kDefaultPhaseMicrovoltsAt0Degrees),
                attenuationStep = shown(measure::kDefaultAttenuationStepDb),
                aperture = shown(measure::kDefaultGroupDelayAperture);
    // These names are limited by the checks on their options below, so the conversions after
    // parsing can count on a known word; an empty math or smooth means that the option was not
    // given.
    std::string adc = "both", spacing = "lin", touchstoneFormat = "db", math, smooth;
    std::vector<std::string> merge;
    std::string timeMode = "lowpass", window = "kaiser:6", velocityFactor = "0.66", gate, gateWindow = "hann";
    bool version = false;
    app.add_option("--start", start, "first frequency")->type_name("FREQ")->capture_default_str();
    // The option's handle is kept because the value alone cannot show whether --stop was typed or
    // is still the default; the message about a stop below the start depends on that.
    CLI::Option* stopOption =
        app.add_option("--stop", stop, "last frequency")->type_name("FREQ")->capture_default_str();
    // The range in a help text like this one is only text. whole_option enforces the limits after
    // parsing, so the two places have to be changed together.
    app.add_option("--points", points, "number of points, 1 to 1000000")->type_name("N")
        ->capture_default_str();
    app.add_option("--refclk", clock, "the synthesisers' reference clock")->type_name("FREQ")
        ->capture_default_str();
    app.add_option("--speed", speed, "ADC speed code, 0 to 31")->type_name("CODE")->capture_default_str();
    app.add_option("--settle", settle,
                   "settle delay before each conversion, microseconds, 0 to 255999 (10 us steps "
                   "up to 1000, whole ms above)")
        ->type_name("US")->capture_default_str();
    // IsMember refuses other words during parsing, which is what lets the lookup of the selector
    // further down go without a check of its own.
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
    // The upper limit in this text comes from the same constant that the range check uses, so
    // these two cannot drift apart.
    app.add_option("--group-delay-aperture", aperture,
                   "points the group delay is taken over, odd, 3 (the central difference) to " +
                       std::to_string(measure::kMaxGroupDelayAperture))
        ->type_name("N")->capture_default_str();
    // Bound straight to the record: a flag needs no conversion, and its default is whatever the
    // Options record starts with.
    app.add_flag("--allow-repeats", options->allowRepeats,
                 "measure points that round to the same tuning word (refused otherwise)");
    app.add_option("--output", options->outputPath,
                   "write the CSV to FILE (through a new file beside it) instead of stdout")
        ->type_name("FILE");
    // Kept so that an empty file name typed by the user can be told from a plot that was not asked
    // for.
    CLI::Option* plotOption =
        app.add_option("--plot", options->plotPath,
                       "draw magnitude and phase with gnuplot into FILE.png, .svg or .pdf")
            ->type_name("FILE");
    app.add_option("--spacing", spacing,
                   "lin (even steps) or log (a constant ratio) from start to stop, or harmonic "
                   "(stop/points, 2 stop/points, ... stop: for low-pass time domain)")
        ->capture_default_str()->check(CLI::IsMember({"lin", "log", "harmonic"}));
    app.add_option("--frequencies", options->frequenciesPath,
                   "the points from FILE instead: one frequency a line, # comments")
        ->type_name("FILE");
    app.add_flag("--log-axis", options->logAxis,
                 "plot against a logarithmic frequency axis (log sweeps always are)");
    app.add_option("--mag-scale", magnitudeScale, "magnitude detector, microvolts per dB")
        ->type_name("UV")->capture_default_str();
    app.add_option("--mag-intercept", magnitudeIntercept, "magnitude detector's output at 0 dB, microvolts")
        ->type_name("UV")->capture_default_str();
    app.add_option("--phase-scale", phaseScale, "phase detector, microvolts per degree")
        ->type_name("UV")->capture_default_str();
    app.add_option("--phase-intercept", phaseIntercept,
                   "phase detector's output at 0 degrees, microvolts")
        ->type_name("UV")->capture_default_str();
    app.add_option("--atten-step-db", attenuationStep,
                   "dB each attenuation code step takes off, put back onto |S21|")
        ->type_name("DB")->capture_default_str();
    // Not final after parsing: check_reflection also turns this on for the open, short and load
    // standards.
    app.add_flag("--reflection", options->settings.reflection,
                 "measure reflection (S11) through a bridge; --calibration applies its open, short "
                 "and load");
    app.add_option("--standard", options->standard,
                   "measure this calibration standard into --calibration FILE (open, short and load "
                   "are reflection sweeps)")
        ->check(CLI::IsMember({"thru", "isolation", "open", "short", "load"}));
    app.add_option("--calibration", options->calibrationPath,
                   "apply the thru in FILE (with --standard: store the standard in FILE)")
        ->type_name("FILE");
    app.add_option("--kit", options->kitPath,
                   "the calibration kit: the open, short and load as they really are (without: ideal)")
        ->type_name("FILE");
    // Kept as text for real_option. The defaults of 0 and 50 are parsed as well, so these fields
    // of the plane are always set from here.
    std::string electricalDelay = "0", portExtension = "0", portExtensionLoss = "0", z0 = "50";
    app.add_option("--electrical-delay-ns", electricalDelay, "take this delay out of the result, ns")
        ->type_name("NS")->capture_default_str();
    app.add_option("--port-extension-ns", portExtension,
                   "a cable beyond the calibration plane, ns one way (twice for reflection)")
        ->type_name("NS")->capture_default_str();
    app.add_option("--port-extension-loss-db", portExtensionLoss, "that cable's loss one way, dB")
        ->type_name("DB")->capture_default_str();
    app.add_option("--z0", z0, "refer S11 and its impedance to this real impedance, ohm")
        ->type_name("OHM")->capture_default_str();
    app.add_option("--touchstone", options->touchstonePath, "write S21 to a Touchstone file")
        ->type_name("FILE.s2p");
    app.add_option("--touchstone-format", touchstoneFormat,
                   "the Touchstone file's numbers: db (dB, degrees), ma (magnitude, degrees), ri")
        ->capture_default_str()->check(CLI::IsMember({"db", "ma", "ri"}));
    // Not the only way to ask for markers: a placed marker, a level or --markers-file sets the
    // same flag later on.
    app.add_flag("--markers", options->markers,
                 "print the peak, -3 dB points, bandwidth, centre, loaded Q and minimum to stderr");
    app.add_option("--markers-file", options->markersPath, "write the markers to FILE instead")
        ->type_name("FILE");
    app.add_option("--reference", options->referencePath,
                   "draw the trace in FILE (.s1p, .s2p, or a CSV of this tool) beside the sweep")
        ->type_name("FILE");
    app.add_option("--math", math, "with --reference: data/reference or data-reference into the CSV and plot")
        ->check(CLI::IsMember({"data/reference", "data-reference"}));
    app.add_option("--smooth", smooth, "average the trace over P % of the span (complex), after calibration")
        ->type_name("P");
    // Takes exactly two values, so after parsing the vector is either empty or holds the
    // reflection file followed by the transmission file.
    app.add_option("--merge", merge, "write one .s2p (--touchstone) from a reflection .s1p and a transmission .s2p")
        ->expected(2)->type_name("S11.s1p S21.s2p");
    std::vector<std::string> placed, levels;
    int deltaTo = 0;
    // Each --marker takes a single value, and repeating the option adds to the list: "--marker 10M
    // --marker 20M" gives two. Without allow_extra_args(false) a vector option would also swallow
    // the words that follow its value.
    app.add_option("--marker", placed,
                   "place a marker at FREQ (repeatable, up to 8), read between the points around it")
        ->type_name("FREQ")->allow_extra_args(false);
    app.add_option("--delta-to", deltaTo, "read every placed marker relative to marker N (from 1)")
        ->type_name("N");
    // The comma splits one argument into several levels, so "3,6" gives two of them. They stay
    // text until marker_request converts them.
    app.add_option("--bandwidth-level", levels,
                   "transmission: the edges, bandwidth and centre at each level below the peak, "
                   "with the insertion loss, ripple and shape factor")
        ->type_name("DB,...")->delimiter(',')->allow_extra_args(false);
    app.add_option("--time-domain", options->timeDomainPath,
                   "write the time-domain response (impulse, step, distance) to FILE.csv")
        ->type_name("FILE");
    app.add_option("--time-mode", timeMode, "lowpass (impulse and step; harmonic plans) or bandpass")
        ->capture_default_str()->check(CLI::IsMember({"lowpass", "bandpass"}));
    app.add_option("--window", window, "the time-domain window: rect, hann, hamming, kaiser:BETA")
        ->capture_default_str();
    app.add_option("--velocity-factor", velocityFactor,
                   "the cable's velocity factor, for distances (solid PE 0.66, foam PE 0.8, PTFE 0.7)")
        ->type_name("V")->capture_default_str();
    app.add_option("--gate", gate, "gate the time response to START:STOP (ns, or metres: 1.5m:3m)")
        ->type_name("START:STOP");
    app.add_option("--gate-window", gateWindow, "the gate's edges: rect (a hard cut), hann, hamming, kaiser:BETA")
        ->capture_default_str();
    app.add_flag("--version", version, "print the tool's and the library's versions");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // A request for help arrives as a ParseError too. exit() prints the help or the error and
        // answers 0 only for the former; the library's other codes are folded into this tool's own
        // one for bad input.
        const int code = app.exit(error);
        return code == 0 ? kExitDone : kExitBadInput;
    }
    // Answered before any value is converted or checked, so --version works beside other options
    // whose values would be refused.
    if (version) {
        print_version();
        return kExitDone;
    }

    // References into the record, so the conversions below store their results directly where the
    // sweep will read them.
    measure::LoopSettings& loop = options->settings.loop;
    measure::DetectorModel& detector = options->settings.detector;
    std::uint32_t startHz = 0, stopHz = 0, referenceClockHz = 0, pointCount = 0;
    // The chain stops at the first conversion that fails. That helper has already said why, so the
    // user sees one message and nothing needs adding here. The two detector scales are the values
    // passed as slopes, which refuses 0 for them.
    if (!frequency_option("--start", start, &startHz) ||
        !frequency_option("--stop", stop, &stopHz) ||
        !frequency_option("--refclk", clock, &referenceClockHz) ||
        !whole_option("--points", points, 1, 1000000, &pointCount) ||
        !whole_option("--speed", speed, 0, 31, &loop.speedCode) ||
        !whole_option("--settle", settle, 0, 255999, &loop.settleMicroseconds) ||
        !whole_option("--atten", atten, 0, 7, &loop.attenuation) ||
        !whole_option("--averages", averages, 1, 100000, &loop.averages) ||
        !whole_option("--timeout", timeout, 1, 4000000, &loop.timeoutMilliseconds) ||
        !whole_option("--retries", retries, 0, 100, &loop.retries) ||
        !whole_option("--group-delay-aperture", aperture, 3, measure::kMaxGroupDelayAperture,
                      &options->settings.groupDelayAperture) ||
        !real_option("--mag-scale", magnitudeScale, true, &detector.magnitudeMicrovoltsPerDb) ||
        !real_option("--phase-scale", phaseScale, true, &detector.phaseMicrovoltsPerDegree) ||
        !real_option("--mag-intercept", magnitudeIntercept, false, &detector.magnitudeMicrovoltsAt0Db) ||
        !real_option("--phase-intercept", phaseIntercept, false, &detector.phaseMicrovoltsAt0Degrees) ||
        !real_option("--atten-step-db", attenuationStep, false, &detector.attenuationStepDb) ||
        !real_option("--electrical-delay-ns", electricalDelay, false, &options->plane.electricalDelayNs) ||
        !real_option("--port-extension-ns", portExtension, false, &options->plane.portExtensionNs) ||
        !real_option("--port-extension-loss-db", portExtensionLoss, false, &options->plane.portExtensionLossDb) ||
        !real_option("--z0", z0, false, &options->plane.referenceOhm)) {
        return kExitBadInput;
    }
    // The range check above lets an even number such as 4 through, so the measurement layer is
    // asked about the value as well.
    const std::string apertureProblem = measure::group_delay_aperture_problem(options->settings.groupDelayAperture);
    if (!apertureProblem.empty()) return bad("--group-delay-aperture: " + apertureProblem);
    const std::map<std::string, int> selectors = {
        {"first", OSTREL_ADC_FIRST}, {"second", OSTREL_ADC_SECOND}, {"both", OSTREL_ADC_BOTH}};
    // at() throws on an unknown name, which cannot happen here: the default is "both" and parsing
    // admits only the three keys of the map.
    loop.selector = selectors.at(adc);
    // Caught before the comparison with half the clock below, which would otherwise refuse every
    // stop frequency with a message about the wrong option.
    if (referenceClockHz == 0) return bad("the reference clock must not be 0");
    const bool harmonic = spacing == "harmonic";
    // Only a typed --start is refused; the default one is simply not meant for this spacing. With
    // --stop 100M and --points 100 the step, and so the first point, is 1 MHz.
    if (harmonic && app.count("--start") > 0) {
        return bad("--spacing harmonic starts one step above 0 Hz, at --stop / --points: leave out --start");
    }
    // Skipped for a frequency list and for harmonic spacing, where the start holds nothing but its
    // default and says nothing about the sweep. A stop equal to the start passes this check.
    if (options->frequenciesPath.empty() && !harmonic && stopHz < startHz) {
        std::string message = "the stop frequency (" + measure::format_frequency(stopHz) +
                              ") lies below the start (" + measure::format_frequency(startHz) + ")";
        // A start above the default stop fails even though the user never typed a stop, so the
        // message explains where that frequency came from.
        if (stopOption->count() == 0) {
            message += "; without --stop the stop is " + measure::format_frequency(measure::kDefaultStopHz) +
                       ", so give --stop as well";
        }
        return bad(message);
    }
    // Half the clock itself is refused too: with a clock of 100 MHz, 50000000 fails and 49999999
    // passes. A list is left out because its own parser is given the reference clock.
    if (options->frequenciesPath.empty() && stopHz >= referenceClockHz / 2) {
        return bad("a synthesiser reaches only frequencies below half its reference clock (" +
                   measure::format_frequency(referenceClockHz / 2) + ")");
    }
    if (plotOption->count() > 0 && options->plotPath.empty()) {
        return bad("--plot: the file name is empty");
    }
    // Each empty name is refused here because the code after this reads an empty path as "not
    // given" and would silently do without the file.
    for (const auto& [name, value] :
         {std::pair<const char*, const std::string*>{"--output", &options->outputPath},
          {"--frequencies", &options->frequenciesPath}, {"--calibration", &options->calibrationPath},
          {"--touchstone", &options->touchstonePath}, {"--markers-file", &options->markersPath},
          {"--kit", &options->kitPath},
          {"--reference", &options->referencePath}, {"--time-domain", &options->timeDomainPath}}) {
        if (given_empty(app, name, *value)) return bad(std::string(name) + ": the file name is empty");
    }

    // A starting value only; the name was checked during parsing and replaces it in the next step.
    measure::Spacing swept = measure::Spacing::Linear;
    measure::spacing_from_name(spacing, &swept);
    measure::touchstone_format_from_name(touchstoneFormat, &options->touchstoneFormat);
    measure::FrequencyPlan& plan = options->settings.plan;
    if (!options->frequenciesPath.empty()) {
        // A list and a sweep would both define the points, so a typed sweep option is refused
        // rather than ignored. Counting the uses leaves the defaults out of it, which are always
        // present.
        for (const char* given : {"--start", "--stop", "--points", "--spacing"}) {
            if (app.count(given) > 0) {
                return bad(std::string("--frequencies gives the points: leave out ") + given);
            }
        }
        const int listed = list_plan(options->frequenciesPath, referenceClockHz, options);
        // The helpers answer -1 for success, so the test is for 0 or more and not for non-zero.
        if (listed >= 0) return listed;
    } else {
        std::string why;
        if (!measure::make_swept_plan(swept, startHz, stopHz, pointCount, referenceClockHz, &plan, &why)) {
            return bad(why);
        }
    }
    // Has to come after the plan is made, because a logarithmic sweep brings the axis with it even
    // without --log-axis. A point at 0 Hz has no place on such an axis, which matters only when a
    // plot is drawn.
    const bool logAxis = options->logAxis || plan.spacing == measure::Spacing::Logarithmic;
    if (logAxis && !options->plotPath.empty() && lowest_planned_hz(plan) == 0) {
        return bad("a logarithmic frequency axis needs frequencies above 0");
    }
    // Refused now, since a standard measured without a file to go into would be lost at the end of
    // the sweep.
    if (!options->standard.empty() && options->calibrationPath.empty()) {
        return bad("--standard " + options->standard + " needs --calibration FILE to store it in");
    }
    // Settles whether this is a reflection sweep. The checks of the plane, the kit, the settings,
    // the reference, the markers and the time domain all read that flag, so they have to stay
    // below this call.
    const int reflection = check_reflection(options);
    if (reflection >= 0) return reflection;
    const std::string planeProblem = measure::reference_plane_problem(options->plane, options->settings.reflection);
    if (!planeProblem.empty()) return bad(planeProblem);
    // A moved plane or another impedance would end up inside the stored standard, so those options
    // must be at their plain values; typing a default such as --z0 50 does no harm as long as the
    // plane still counts as plain.
    if (!options->standard.empty() && !measure::is_plain_reference(options->plane)) {
        return bad("a standard is measured at the calibration plane: leave out --electrical-delay-ns, "
                   "--port-extension-ns, --port-extension-loss-db and --z0");
    }
    if (!options->kitPath.empty()) {
        // "--standard open --kit FILE" passes without --reflection, because check_reflection has
        // turned the flag on by now.
        if (!options->settings.reflection) return bad("--kit defines reflection standards: add --reflection");
        std::string text, why;
        // The kit is parsed only if its text could be read, and whichever step fails has left its
        // reason in `why` for the one message.
        if (!read_kit_text(options->kitPath, &text, &why) ||
            !measure::parse_kit(text, &options->kit, &why)) {
            return bad("--kit " + options->kitPath + ": " + why);
        }
        // Set only after the kit has parsed; sweep_of looks at this flag, not at the path, to
        // decide whether the sweep gets the kit.
        options->hasKit = true;
    }
    const std::string unusable = measure::sweep_settings_problem(options->settings);
    // The remark about --adc is added whenever a single ADC was chosen, whatever the problem is,
    // since that choice is a likely reason for it.
    if (!unusable.empty()) return bad(unusable + (loop.selector != OSTREL_ADC_BOTH ? " (--adc both)" : ""));
    if (!options->touchstonePath.empty()) {
        // Asked with the path as well as the settings, so that a file name which does not suit the
        // sweep is refused before measuring.
        const std::string problem = measure::touchstone_settings_problem(options->settings, options->touchstonePath);
        if (!problem.empty()) {
            return bad("--touchstone: " + problem + (loop.selector != OSTREL_ADC_BOTH ? " (--adc both)" : ""));
        }
    }
    // The two names are taken in the order of the option: reflection first, then transmission. The
    // files themselves are not opened here.
    if (merge.size() == 2) {
        options->mergeReflectionPath = merge[0];
        options->mergeTransmissionPath = merge[1];
        if (options->touchstonePath.empty()) return bad("--merge writes --touchstone FILE.s2p: give it");
        if (options->settings.reflection) return bad("--merge writes a two-port file: leave out --reflection");
    }
    // Comes after the reflection setting is final, because the reference file is read for that
    // kind of sweep.
    const int traced = trace_options(math, smooth, options);
    if (traced >= 0) return traced;
    const int request = marker_request(app, placed, deltaTo, levels, options);
    if (request >= 0) return request;
    // Naming a file for the markers asks for them too. This and marker_request can both set the
    // flag, so the test of the ADC choice has to follow them; above it, a placed marker with --adc
    // second would slip through.
    if (!options->markersPath.empty()) options->markers = true;
    if (options->markers && !measures_magnitude(*options)) {
        return bad("--markers read the magnitude: --adc first or both");
    }
    // Late in the order because it reads the plan, the reflection flag and the ADC selector, all
    // settled above.
    const int timeDomain = time_domain_options(app, timeMode, window, velocityFactor, gate, gateWindow, options);
    if (timeDomain >= 0) return timeDomain;
    // The last check, made over all the listed paths at once: by now each is either empty, meaning
    // not given, or a name that the user typed.
    const std::string shared = same_file(*options);
    if (!shared.empty()) return bad(shared);
    return -1;
}

// Builds a sweep with the options' kit and reference plane already in place. prepare_calibration
// makes its trial sweep this way, so a calibration is tried under the conditions the options ask
// for. The kit is set only when one was read; without it the sweep keeps its own default.
measure::MeasuredSweep sweep_of(const Options& options) {
    measure::MeasuredSweep sweep(options.settings);
    if (options.hasKit) sweep.set_kit(options.kit);
    std::string why;
    sweep.set_reference_plane(options.plane, &why);  // checked with the command line
    return sweep;
}

}  // namespace common

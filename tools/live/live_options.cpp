/*
 * Parses the command line in two passes. CLI11 first takes the options declared here and sets
 * aside those it does not know; these then go, behind the program name, to the sweep tool's
 * parser, which fills options->sweep. Last, sweep options that the page replaces are refused,
 * which can only be seen once the second pass has filled them in.
 */
#include "live_options.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "measure/numbers/number_text.h"
#include "measure/numbers/quoted_text.h"

namespace live {
namespace {

constexpr const char* kDescription =
    "Sweeps the instrument again and again and shows each point as it is measured in a\n"
    "browser page: open the address it prints. Runs until interrupted (Ctrl+C), then\n"
    "closes the instrument.";

constexpr const char* kFooter =
    "Every other option is the sweep tool's and sets the first sweep (see ostrel-sweep\n"
    "--help): --start, --stop, --points, --averages, --speed, --settle, --atten, ...\n"
    "The page changes start, stop, points and averages while it runs.\n"
    "Exit codes: 0 done (interrupted, or --sweeps reached), 2 bad input, 3 no instrument,\n"
    "7 the address cannot be listened on.";

// The most sweeps --sweeps asks for: years of sweeping, and far from the
// counter's end.
constexpr std::uint64_t kMostSweeps = 1000000000;

}  // namespace

// Fills *options as it goes, so after an exit code it may be partly changed and should not be
// used.
int parse_live_command_line(int argc, char** argv, LiveOptions* options) {
    CLI::App app(kDescription, "ostrel-live");
    app.footer(kFooter);
    // Without this, a sweep option such as --start would end the first pass as an error instead of
    // being left for the second.
    app.allow_extras();
    // The last of a repeated option wins. Options copy these defaults when they are added, so this
    // has to come before the add_option calls.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--port", options->port, "the port to serve the page on (0: any free port)")
        ->capture_default_str()->check(CLI::Range(0, 65535));
    app.add_option("--listen", options->listen,
                   "serve on this address instead of 127.0.0.1 (0.0.0.0: every interface); beyond the "
                   "loopback address, anyone who can reach it and has the token can drive the instrument")
        ->type_name("ADDRESS");
    // Overrides the take-last default so that every name is kept; each --allow-host takes one
    // value, so a word after it is not swallowed as another name.
    app.add_option("--allow-host", options->allowHosts,
                   "a name of this machine that the page may be opened at, beside its addresses "
                   "(with --listen beyond the loopback address; any number of times)")
        ->type_name("NAME")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    // Kept as text so that parse_whole below, not CLI11, decides what counts as a number.
    std::string sweeps = "0";
    app.add_option("--sweeps", sweeps,
                   "stop after this many complete sweeps, 0 to " + std::to_string(kMostSweeps) + " (0: never)")
        ->type_name("N")
        ->capture_default_str();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // exit() prints the help or the error and gives 0 for --help; CLI11's other codes are
        // folded into kExitBadInput.
        const int code = app.exit(error);
        return code == 0 ? common::kExitDone : common::kExitBadInput;
    }

    // The tools' number syntax (1000, 1k, 1e3), in range.
    std::string why;
    if (!measure::parse_whole(sweeps, kMostSweeps, &options->sweeps, &why)) {
        std::fprintf(stderr, "ostrel-live: --sweeps: %s %s; allowed: whole numbers 0 to %llu\n",
                     measure::quoted_value(sweeps).c_str(), why.empty() ? "is out of range" : why.c_str(),
                     static_cast<unsigned long long>(kMostSweeps));
        return common::kExitBadInput;
    }

    // The rest goes to the sweep tool's own parser, as if on its command line.
    std::vector<std::string> rest = app.remaining();
    // These pointers reach into the strings of rest, which must stay alive and unchanged until the
    // parser returns.
    std::vector<char*> arguments{argv[0]};
    for (std::string& argument : rest) arguments.push_back(argument.data());
    const int parsed = common::parse_command_line(static_cast<int>(arguments.size()), arguments.data(),
                                                 &options->sweep);
    // Same convention as this function: 0 or more is an exit code to pass on, a negative value
    // means go on.
    if (parsed >= 0) return parsed;
    // What the sweep tool writes after one sweep has no place here: the
    // page draws, and downloads the files.
    const common::Options& given = options->sweep;
    // Only the first match in this order is named: with both --output and --plot given, the
    // message is about --plot.
    for (const auto& [set, name] : {std::pair<bool, const char*>{!given.plotPath.empty(), "--plot"},
                                    {!given.outputPath.empty(), "--output"},
                                    {!given.touchstonePath.empty(), "--touchstone"},
                                    {!given.markersPath.empty(), "--markers-file"},
                                    // The page asks for its markers (POST /api/markers).
                                    {!given.markerRequest.atHz.empty(), "--marker"},
                                    {!given.markerRequest.levelsDb.empty(), "--bandwidth-level"},
                                    {!given.standard.empty(), "--standard"},
                                    {!given.timeDomainPath.empty(), "--time-domain"}}) {
        if (set) {
            std::fprintf(stderr,
                         "ostrel-live: %s is the sweep tool's; the live view draws in the page and "
                         "downloads the last sweep's files\n",
                         name);
            return common::kExitBadInput;
        }
    }
    return -1;
}

}  // namespace live

/*
 * Checks the output paths, the frequency plan and the time-out before a sweep. A bad path or a
 * repeated tuning word refuses at the first problem with an exit code; a short time-out only
 * warns, judged against the settle delay plus the conversion time.
 */
#include "checks.h"

#include <cstdio>

#include "conversion_time.h"
#include "files.h"
#include "program.h"

namespace common {
namespace {

std::string milliseconds(std::uint32_t microseconds) {
    char text[32];
    // Three significant digits: 12345 microseconds become "12.3 ms".
    std::snprintf(text, sizeof text, "%.3g ms", microseconds / 1000.0);
    return text;
}

}  // namespace

int refuse_before_measuring(int exitCode, const std::string& message) {
    say(message + "; nothing was measured");
    return exitCode;
}

std::uint32_t reading_microseconds(const measure::LoopSettings& loop) {
    return loop.settleMicroseconds +
           static_cast<std::uint32_t>(adc_timing::conversion_microseconds(loop.speedCode));
}

int check_before_measuring(const Options& options) {
    std::string why;
    for (const auto& [name, path] : {std::pair<const char*, const std::string*>{"--output", &options.outputPath},
                                      {"--touchstone", &options.touchstonePath},
                                      {"--markers-file", &options.markersPath}}) {
        // An empty path means there is no such file to write, so it is skipped.
        if (!path->empty() && !can_write_file(*path, &why)) {
            return refuse_before_measuring(kExitWriteFailed, std::string(name) + ": " + why);
        }
    }
    const measure::FrequencyPlan& plan = options.settings.plan;
    if (!options.allowRepeats) {
        const std::string repeat = measure::repeated_word_problem(plan);
        if (!repeat.empty()) return refuse_before_measuring(kExitBadInput, repeat + ", or --allow-repeats");
    }
    const measure::LoopSettings& loop = options.settings.loop;
    const std::uint32_t reading = reading_microseconds(loop);
    // Widened before multiplying, since 32 bits hold microseconds only up to 4294967 ms. A
    // time-out of 5 ms gives 5000, which warns once a reading takes 5001 microseconds.
    if (static_cast<std::uint64_t>(loop.timeoutMilliseconds) * 1000 < reading) {
        say("warning: --timeout " + std::to_string(loop.timeoutMilliseconds) +
            " ms is shorter than a reading takes at speed code " + std::to_string(loop.speedCode) +
            " with --settle " + std::to_string(loop.settleMicroseconds) + " (" + milliseconds(reading) +
            " on the simulated instrument); readings may time out");
    }
    return -1;
}

}  // namespace common

// What one run of ostrel-sweep is asked to do, from its command line.
#ifndef OSTREL_SWEEP_OPTIONS_H
#define OSTREL_SWEEP_OPTIONS_H

#include <cstdint>
#include <string>

#include "ostrel.h"

namespace sweep {

// Exit codes.
constexpr int kExitDone = 0;
constexpr int kExitBadInput = 2;
constexpr int kExitNoInstrument = 3;
constexpr int kExitSweepStopped = 4;
constexpr int kExitNoPlot = 5;
constexpr int kExitWriteFailed = 6;
constexpr int kExitInterrupted = 130;  // SIGINT
constexpr int kExitTerminated = 143;   // SIGTERM

constexpr std::uint32_t kDefaultStopHz = 15000000;

struct Options {
    std::uint32_t startHz = 5000000;
    std::uint32_t stopHz = kDefaultStopHz;
    bool stopGiven = false;
    std::uint32_t points = 101;
    std::uint32_t referenceClockHz = 180000000;
    int speedCode = 4;
    std::uint32_t settleMicroseconds = 1000;
    int selector = OSTREL_ADC_BOTH;  // the first ADC (magnitude), the second (phase), or both
    int attenuation = 0;
    std::uint32_t averages = 1;
    std::uint32_t timeoutMilliseconds = 1000;
    std::uint32_t retries = 2;
    bool allowRepeats = false;
    std::string outputPath;  // empty: the CSV goes to stdout
    std::string plotPath;    // empty: no plot
    double magnitudeMicrovoltsPerDb = -20000.0;
    double phaseMicrovoltsPerDegree = -5000.0;
};

inline bool measures_magnitude(const Options& options) {
    return options.selector != OSTREL_ADC_SECOND;
}
inline bool measures_phase(const Options& options) { return options.selector != OSTREL_ADC_FIRST; }

// Fills `options` from the command line. Returns -1 to go on, or the exit
// code to stop with (0 after --help or --version), having said why on
// stderr.
int parse_command_line(int argc, char** argv, Options* options);

// The frequency of point `index` (0 .. points-1): evenly spaced from start
// to stop, to the nearest hertz.
std::uint32_t point_frequency(const Options& options, std::uint32_t index);

}  // namespace sweep

#endif

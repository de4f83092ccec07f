// What one run of ostrel-sweep is asked to do, from its command line.
#ifndef OSTREL_SWEEP_OPTIONS_H
#define OSTREL_SWEEP_OPTIONS_H

#include <cstdint>
#include <string>

#include "measure/detector_model.h"
#include "measure/frequency_plan.h"
#include "measure/sweep_loop.h"
#include "measure/touchstone.h"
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
    std::uint32_t referenceClockHz = measure::kDefaultReferenceClockHz;
    int speedCode = 4;
    std::uint32_t settleMicroseconds = 1000;
    int selector = OSTREL_ADC_BOTH;  // the first ADC (magnitude), the second (phase), or both
    int attenuation = 0;
    std::uint32_t averages = 1;
    std::uint32_t timeoutMilliseconds = 1000;
    std::uint32_t retries = measure::kDefaultRetries;
    bool allowRepeats = false;
    std::string outputPath;  // empty: the CSV goes to stdout
    std::string plotPath;    // empty: no plot
    bool logAxis = false;    // a logarithmic frequency axis (log sweeps always)
    measure::Spacing spacing = measure::Spacing::Linear;
    std::string frequenciesPath;  // a list plan's file
    measure::FrequencyPlan plan;  // every point, made from the options above
    measure::DetectorModel detector;
    bool reflection = false;      // S11 through a bridge instead of S21
    std::string standard;         // "thru", "open", "short" or "load": measure it into the calibration
    std::string calibrationPath;  // the calibration to apply, or to add to
    std::string touchstonePath;
    measure::TouchstoneFormat touchstoneFormat = measure::TouchstoneFormat::Db;
    bool markers = false;
    std::string markersPath;  // empty: the markers go to stderr
};

inline bool measures_magnitude(const Options& options) {
    return options.selector != OSTREL_ADC_SECOND;
}
inline bool measures_phase(const Options& options) { return options.selector != OSTREL_ADC_FIRST; }

// Fills `options` from the command line. Returns -1 to go on, or the exit
// code to stop with (0 after --help or --version), having said why on
// stderr.
int parse_command_line(int argc, char** argv, Options* options);


}  // namespace sweep

#endif

// What one run of the sweep tool or the live view is asked to do, from the
// sweep tool's command line (the live view takes the same options for its
// first sweep).
#ifndef OSTREL_TOOLS_OPTIONS_H
#define OSTREL_TOOLS_OPTIONS_H

#include <cstdint>
#include <string>

#include "measure/formats/touchstone.h"
#include "measure/measured_sweep.h"
#include "measure/traces/reference_trace.h"
#include "measure/traces/trace_math.h"
#include "ostrel.h"

namespace common {

// Exit codes.
constexpr int kExitDone = 0;
constexpr int kExitBadInput = 2;
constexpr int kExitNoInstrument = 3;
constexpr int kExitSweepStopped = 4;
constexpr int kExitNoPlot = 5;
constexpr int kExitWriteFailed = 6;
constexpr int kExitInterrupted = 130;  // SIGINT
constexpr int kExitTerminated = 143;   // SIGTERM

struct Options {
    // The sweep: its plan (made from --start, --stop, --points and
    // --spacing, or read from --frequencies), how each point is measured
    // (the retries the front ends' default), the detector model and the
    // path.
    measure::SweepSettings settings;
    bool allowRepeats = false;
    std::string outputPath;  // empty: the CSV goes to stdout
    std::string plotPath;    // empty: no plot
    bool logAxis = false;    // a logarithmic frequency axis (log sweeps always)
    std::string frequenciesPath;  // a list plan's file
    std::string standard;         // "thru", "isolation", "open", "short" or "load": measure it into the calibration
    std::string calibrationPath;  // the calibration to apply, or to add to
    std::string kitPath;          // --kit: the reflection standards' kit file
    bool hasKit = false;          // the kit read from it
    measure::CalibrationKit kit;
    measure::ReferencePlane plane;  // --electrical-delay-ns, --port-extension-ns/-loss-db, --z0
    std::string touchstonePath;
    measure::TouchstoneFormat touchstoneFormat = measure::TouchstoneFormat::Db;
    bool markers = false;
    std::string markersPath;  // empty: the markers go to stderr
    // A reference drawn beside the sweep (read from referencePath while
    // the options are read), and the maths against it.
    std::string referencePath;
    measure::ReferenceTrace reference;
    measure::TraceMath math = measure::TraceMath::None;
    double smoothPercent = 0.0;  // 0: not smoothed
    // --merge: a reflection and a transmission file into --touchstone,
    // with no instrument.
    std::string mergeReflectionPath, mergeTransmissionPath;
    // --marker, --delta-to and --bandwidth-level (each of them turns the
    // markers on).
    measure::MarkerRequest markerRequest;

    Options() { settings.loop.retries = measure::kDefaultRetries; }
};

inline bool measures_magnitude(const Options& options) {
    return options.settings.loop.selector != OSTREL_ADC_SECOND;
}
inline bool measures_phase(const Options& options) {
    return options.settings.loop.selector != OSTREL_ADC_FIRST;
}

// The lowest and the highest planned frequency (0 for an empty plan).
std::uint32_t lowest_planned_hz(const measure::FrequencyPlan& plan);
std::uint32_t highest_planned_hz(const measure::FrequencyPlan& plan);

// The measured sweep of `options`: their settings, kit and reference plane
// (checked when the command line was read).
measure::MeasuredSweep sweep_of(const Options& options);

// Fills `options` from the command line. Returns -1 to go on, or the exit
// code to stop with (0 after --help or --version), having said why on
// stderr.
int parse_command_line(int argc, char** argv, Options* options);

}  // namespace common

#endif

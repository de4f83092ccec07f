// The measuring loop over the library's public interface.
//
// At each point the synthesisers are loaded first (both with the point's
// tuning word: the second DDS is the phase detector's reference), then the
// point's first conversion is started with the settle delay. Each reading
// but the last is collected with the automatic restart, which starts the
// next conversion at the same frequency; the last is collected with the
// no-restart value, so no conversion runs on into the next point.
#ifndef OSTREL_SWEEP_MEASURE_H
#define OSTREL_SWEEP_MEASURE_H

#include <cstdint>
#include <functional>
#include <string>

#include "options.h"
#include "ostrel.h"

namespace sweep {

// One ADC at one point: the last raw word, and the means of the readings
// within the range (0 when there are none).
struct AdcPoint {
    std::uint32_t lastWord = 0;
    std::int32_t counts = 0;
    std::int32_t microvolts = 0;
    std::int32_t range = 0;  // the first reading's flag that was not 0
};

struct PointResult {
    std::uint32_t index = 0;
    std::uint32_t frequencyHz = 0;
    std::uint32_t tuningWord = 0;
    AdcPoint magnitude;  // first ADC
    AdcPoint phase;      // second ADC
    std::uint32_t ddsStamp = 0;
    std::uint32_t startStamp = 0;
    std::uint32_t doneStamp = 0;
};

// Where and why a sweep stopped.
struct Failure {
    bool beforeFirstPoint = false;
    std::uint32_t index = 0;
    std::uint32_t frequencyHz = 0;
    std::uint32_t reading = 0;  // 1-based; 0 when not collecting
    std::string call;
    std::int32_t code = 0;
};

// Sets the instrument up and measures every point, handing each to
// `onPoint` as soon as it is measured. False, with `failure` filled, at the
// first call that does not succeed.
bool run_sweep(VNADeviceHelper* instrument, const Options& options,
               const std::function<void(const PointResult&)>& onPoint, Failure* failure);

// "OstrelGetADCResult returned 2 (...)" with what the code means there.
std::string describe_failure(const Failure& failure, const Options& options);

}  // namespace sweep

#endif

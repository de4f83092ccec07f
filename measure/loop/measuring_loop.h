// The measuring loop of a sweep, over the library's public interface.
//
// At each point the synthesisers are loaded first (both with the point's
// tuning word: the second DDS is the phase detector's reference), then the
// point's first conversion is started with the settle delay. Each reading
// but the last is collected with the automatic restart, which starts the
// next conversion at the same frequency; the last is collected with the
// no-restart value, so no conversion runs on into the next point.
//
// A point whose send, read or wait fails is measured again from the loading
// of the synthesisers, up to `retries` more times; the failed attempt's
// readings are dropped (the new conversion start also drops any reply the
// library still held from it). The set-up before the first point is tried
// as often.
//
// A stop request is looked at before each point and before each
// collection. Seen before a collection, that collection is made without
// the restart and the point is given up, so the instrument is left with no
// conversion running and nothing is sent after it.
#ifndef OSTREL_MEASURE_MEASURING_LOOP_H
#define OSTREL_MEASURE_MEASURING_LOOP_H

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "measure/defaults.h"
#include "ostrel.h"

namespace measure {

// How every point is measured. Retries are the caller's choice: the loop
// by itself retries nothing (the front ends ask for kDefaultRetries).
struct LoopSettings {
    int speedCode = kDefaultSpeedCode;
    std::uint32_t settleMicroseconds = kDefaultSettleMicroseconds;
    int selector = OSTREL_ADC_BOTH;  // OSTREL_ADC_FIRST, _SECOND or _BOTH
    int attenuation = 0;
    std::uint32_t averages = kDefaultAverages;  // readings at each point, at least 1
    std::uint32_t timeoutMilliseconds = kDefaultTimeoutMilliseconds;  // longest wait for one reading
    std::uint32_t retries = 0;  // further attempts at a point that failed
};

// A point to measure; the caller computes the tuning word (OstrelFreqToTW).
struct PlannedPoint {
    std::uint32_t frequencyHz = 0;  // what the point is called in messages (its plan)
    std::uint32_t tuningWord = 0;
};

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
    std::uint32_t attempts = 1;  // 1, or more when the point was retried
};

enum class StopReason {
    None,       // every point was measured
    Device,     // a library call failed (after the retries)
    Requested,  // the stop request was seen
    Caller,     // the per-point callback asked to stop
};

// Where and why a sweep stopped. For Device: the call and its result, of
// the last attempt at the point.
struct Failure {
    StopReason reason = StopReason::None;
    bool beforeFirstPoint = false;
    std::uint32_t index = 0;
    std::uint32_t frequencyHz = 0;
    std::uint32_t reading = 0;  // 1-based; 0 when not collecting
    std::string call;
    std::int32_t code = 0;
    std::uint32_t attempts = 0;  // at the failed point
};

// Hands a measured point on; false stops the sweep (StopReason::Caller).
using PointSink = std::function<bool(const PointResult&)>;

// Sets the instrument up (synthesiser reset, ADC speed, attenuator) and
// measures `points` in order, handing each to `onPoint` as soon as it is
// whole. `stopRequest` (may be null) is a flag set, for instance, by a
// signal handler. True when every point was measured and handed on;
// otherwise false with `failure` filled.
bool run_sweep_loop(VNADeviceHelper* instrument, const LoopSettings& settings,
                    const std::vector<PlannedPoint>& points, const PointSink& onPoint,
                    const volatile std::sig_atomic_t* stopRequest, Failure* failure);

}  // namespace measure

#endif

/*
 * Runs a sweep in three layers: the outer loop sets up the instrument and walks the points, one
 * function makes a single attempt at a point, and accumulators turn its raw words into means. An
 * attempt reports measured, failed or stopped, and only a failed one is repeated, within the
 * retries allowed. Details of the latest failed call travel in a CallFailure and reach the
 * caller's Failure once the retries are used up. The stop flag is polled between steps, so a stop
 * takes effect only when the library call in progress returns.
 */
#include "measure/loop/measuring_loop.h"

#include <cmath>

namespace measure {
namespace {

// Sums of one ADC's readings at a point.
struct Accumulator {
    std::uint32_t lastWord = 0;
    std::int64_t counts = 0;
    std::int64_t microvolts = 0;
    std::uint32_t within = 0;
    std::int32_t range = 0;
};

void add_reading(Accumulator& sum, std::uint32_t word) {
    std::int32_t countRange = 0, voltRange = 0;
    const std::int32_t counts = OstrelADCResultToCounts(word, 0, &countRange);
    const std::int32_t microvolts = OstrelADCResultTouVolts(word, 0, &voltRange);
    sum.lastWord = word;
    // The voltage conversion's range flag decides for both sums, so counts and microvolts are
    // averaged over the same readings. An out-of-range reading adds nothing but its flag: counts
    // of 100 and 102 with a third out of range give a mean of 101 and a nonzero range.
    if (voltRange == 0) {
        sum.counts += counts;
        sum.microvolts += microvolts;
        ++sum.within;
    } else if (sum.range == 0) {
        sum.range = voltRange;
    }
}

std::int32_t rounded_mean(std::int64_t total, std::uint32_t n) {
    // With no reading in range, or an ADC that was not selected, the mean is 0 and the division is
    // avoided. Halves round away from zero, so -5 over 2 gives -3.
    if (n == 0) return 0;
    return static_cast<std::int32_t>(std::llround(static_cast<double>(total) / n));
}

AdcPoint point_of(const Accumulator& sum) {
    AdcPoint point;
    point.lastWord = sum.lastWord;
    point.counts = rounded_mean(sum.counts, sum.within);
    point.microvolts = rounded_mean(sum.microvolts, sum.within);
    point.range = sum.range;
    return point;
}

bool stop_requested(const volatile std::sig_atomic_t* stopRequest) {
    return stopRequest != nullptr && *stopRequest != 0;
}

// The outcome of one attempt at a point.
enum class Attempt { Measured, Failed, Stopped };

// Kept apart from Failure so that a failure cured by a retry never shows in the caller's report.
struct CallFailure {
    const char* call = "";
    std::int32_t code = 0;
    std::uint32_t reading = 0;
};

// Returns false so that set_up can record a failure and return in one statement. The default
// reading of 0 marks a call outside collection and clears any number left by an earlier attempt.
bool note(CallFailure* failure, const char* call, std::int32_t code, std::uint32_t reading = 0) {
    failure->call = call;
    failure->code = code;
    failure->reading = reading;
    return false;
}

// Ends at the first call that fails; a retry begins again from the reset, not from the call that
// failed.
bool set_up(VNADeviceHelper* instrument, const LoopSettings& settings, CallFailure* failure) {
    std::int32_t code = OstrelResetDDS(instrument);
    if (code != OSTREL_OK) return note(failure, "OstrelResetDDS", code);
    code = OstrelSetADCSpeed(instrument, settings.speedCode, settings.selector);
    if (code != OSTREL_OK) return note(failure, "OstrelSetADCSpeed", code);
    code = OstrelSetAtten(instrument, settings.attenuation);
    if (code != OSTREL_OK) return note(failure, "OstrelSetAtten", code);
    return true;
}

// One attempt at `point`, from the loading of the synthesisers; `point`'s
// readings are written only when the attempt measured it whole.
Attempt measure_point(VNADeviceHelper* instrument, const LoopSettings& settings,
                      const volatile std::sig_atomic_t* stopRequest, PointResult* point,
                      CallFailure* failure) {
    const std::int32_t selector = settings.selector;
    std::uint32_t ddsStamp = 0, startStamp = 0;
    std::int32_t code = OstrelSetDDS(instrument, point->tuningWord, 0, 0, point->tuningWord, 0, 0,
                                     &ddsStamp);
    if (code != OSTREL_OK) {
        note(failure, "OstrelSetDDS", code);
        return Attempt::Failed;
    }
    code = OstrelStartADC(instrument, 0, settings.settleMicroseconds, 0, &startStamp, selector);
    if (code != OSTREL_OK) {
        note(failure, "OstrelStartADC", code);
        return Attempt::Failed;
    }

    // The sums are local to the attempt, so a retry starts from nothing and readings of a failed
    // attempt cannot enter the means.
    Accumulator magnitude, phase;
    const std::uint32_t timeout = settings.timeoutMilliseconds * 1000;
    std::uint32_t stamp = startStamp;
    for (std::uint32_t reading = 1; reading <= settings.averages; ++reading) {
        // Asked to stop: this collection ends the running conversion
        // without starting another, and the point is given up.
        const bool stopping = stop_requested(stopRequest);
        // With 3 averages, readings 1 and 2 restart the conversion and reading 3 does not; a stop
        // request turns whichever reading is next into the last.
        const bool last = stopping || reading == settings.averages;
        std::uint32_t* restart = last ? OSTREL_TIMESTAMP_SPECIAL : &stamp;
        std::uint32_t first = 0, second = 0;
        code = OstrelGetADCResult(instrument, timeout, &first, 32, nullptr, 0,
                                  settings.settleMicroseconds, restart, selector, &second);
        // Tested before the code, so a collection that fails while stopping still counts as a
        // requested stop and is not retried.
        if (stopping) return Attempt::Stopped;
        if (code != OSTREL_OK) {
            note(failure, "OstrelGetADCResult", code, reading);
            return Attempt::Failed;
        }
        // With only the second ADC selected, its word arrives in the first output, so it is added
        // to the phase from there.
        if (selector == OSTREL_ADC_SECOND) {
            add_reading(phase, first);
        } else {
            add_reading(magnitude, first);
            if (selector == OSTREL_ADC_BOTH) add_reading(phase, second);
        }
    }
    point->doneStamp = OstrelGetusTickCount();
    point->ddsStamp = ddsStamp;
    point->startStamp = startStamp;
    point->magnitude = point_of(magnitude);
    point->phase = point_of(phase);
    return Attempt::Measured;
}

bool stop(Failure* failure, StopReason reason) {
    failure->reason = reason;
    return false;
}

}  // namespace

bool run_sweep_loop(VNADeviceHelper* instrument, const LoopSettings& settings,
                    const std::vector<PlannedPoint>& points, const PointSink& onPoint,
                    const volatile std::sig_atomic_t* stopRequest, Failure* failure) {
    *failure = Failure();
    // Set before any exit, so a stop or failure during set-up is reported as coming before the
    // first point; it is cleared once set-up succeeds.
    failure->beforeFirstPoint = true;
    if (stop_requested(stopRequest)) return stop(failure, StopReason::Requested);
    CallFailure call;
    for (std::uint32_t attempt = 1; !set_up(instrument, settings, &call); ++attempt) {
        // Retries count further attempts: with 2 retries, attempts 1 and 2 go round again and a
        // failure of attempt 3 ends the sweep.
        if (attempt > settings.retries) {
            failure->call = call.call;
            failure->code = call.code;
            failure->attempts = attempt;
            return stop(failure, StopReason::Device);
        }
        if (stop_requested(stopRequest)) return stop(failure, StopReason::Requested);
    }
    failure->beforeFirstPoint = false;
    for (std::uint32_t index = 0; index < points.size(); ++index) {
        failure->index = index;
        failure->frequencyHz = points[index].frequencyHz;
        PointResult point;
        point.index = index;
        point.frequencyHz = points[index].frequencyHz;
        point.tuningWord = points[index].tuningWord;
        // The counter lives in the point itself, so the sink sees how many attempts the
        // measurement took.
        for (point.attempts = 1;; ++point.attempts) {
            if (stop_requested(stopRequest)) return stop(failure, StopReason::Requested);
            const Attempt attempt = measure_point(instrument, settings, stopRequest, &point, &call);
            if (attempt == Attempt::Measured) break;
            if (attempt == Attempt::Stopped) return stop(failure, StopReason::Requested);
            if (point.attempts > settings.retries) {
                failure->call = call.call;
                failure->code = call.code;
                failure->reading = call.reading;
                failure->attempts = point.attempts;
                return stop(failure, StopReason::Device);
            }
        }
        // A refusal counts even after the last point: the sweep then returns false with reason
        // Caller.
        if (!onPoint(point)) return stop(failure, StopReason::Caller);
    }
    // The reason is still None here, but the index and frequency keep the last point's values. An
    // empty list also gets here, after the set-up has run.
    return true;
}

}  // namespace measure

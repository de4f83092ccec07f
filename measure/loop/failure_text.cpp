/*
 * Puts a Failure into words by joining the place, the call with its code, and the code's meaning.
 * The counts shown after "of" come from the settings and the point count passed in, so these must
 * be the ones the sweep ran with.
 */
#include "measure/loop/failure_text.h"

#include "measure/plans/frequency_text.h"

namespace measure {

std::string failure_meaning(const Failure& failure, const LoopSettings& loop) {
    switch (failure.code) {
        case OSTREL_DEVICE_ERROR:
            // For a collection this code also covers a wait that ran out, so the timeout is named
            // there and nowhere else.
            return failure.call == "OstrelGetADCResult"
                       ? "no reading within " + std::to_string(loop.timeoutMilliseconds) +
                             " ms, a failed read, or the device not usable"
                       : "the device failed";
        case OSTREL_BAD_SELECTOR: return "the reply lacks the second ADC's word";
        case OSTREL_BAD_HANDLE: return "the handle was refused";
        default: return "an unexpected result";
    }
}

std::string failure_place(const Failure& failure, const LoopSettings& loop, std::size_t pointCount) {
    // Tested first because no point has been entered yet, so the index and frequency hold nothing
    // to report.
    if (failure.beforeFirstPoint) return "the sweep stopped before the first point";
    std::string where = "the sweep stopped at point " + std::to_string(failure.index + 1) + " of " +
                        std::to_string(pointCount) + " (" + format_frequency(failure.frequencyHz) + ")";
    // The index counts from 0, but readings count from 1, with 0 for a failure outside collection.
    if (failure.reading != 0) {
        where += ", reading " + std::to_string(failure.reading) + " of " + std::to_string(loop.averages);
    }
    if (failure.attempts > 1) where += ", attempt " + std::to_string(failure.attempts);
    return where;
}

std::string describe_failure(const Failure& failure, const LoopSettings& loop, std::size_t pointCount) {
    return failure_place(failure, loop, pointCount) + ": " + failure.call + " returned " +
           std::to_string(failure.code) + " (" + failure_meaning(failure, loop) + ")";
}

}  // namespace measure

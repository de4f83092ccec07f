/*
 * Steps the instrument through the sweep's frequencies and averages the ADC readings at each.
 * run_sweep sets the device up once; then, for each point, it sets the frequency, starts the ADC
 * and reads it `averages` times before handing the point to onPoint. The first library call that
 * fails ends the sweep. The caller's Failure is filled in as the work proceeds, so at that moment
 * it already names the stage and the point, and describe_failure can turn it into a sentence.
 */
#include "measure.h"

#include <cmath>

#include "frequency.h"

namespace sweep {
namespace {

// Sums of one ADC's readings at a point.
struct Accumulator {
    std::uint32_t lastWord = 0;
    // The sums are 64-bit so that adding up many 32-bit readings does not overflow.
    std::int64_t counts = 0;
    std::int64_t microvolts = 0;
    // Readings that were in range, which is the divisor for both means.
    std::uint32_t within = 0;
    // The first non-zero range code seen, or 0 while every reading was in range.
    std::int32_t range = 0;
};

void add_reading(Accumulator& sum, std::uint32_t word) {
    std::int32_t countRange = 0, voltRange = 0;
    const std::int32_t counts = OstrelADCResultToCounts(word, 0, &countRange);
    const std::int32_t microvolts = OstrelADCResultTouVolts(word, 0, &voltRange);
    sum.lastWord = word;
    // An out-of-range reading is left out of both sums, so counts and microvolts are averaged over
    // the same readings. Its word is still kept as lastWord.
    if (voltRange == 0) {
        sum.counts += counts;
        sum.microvolts += microvolts;
        ++sum.within;
    } else if (sum.range == 0) {
        sum.range = voltRange;
    }
}

std::int32_t rounded_mean(std::int64_t total, std::uint32_t n) {
    // With no reading in range the mean is 0; the point's range code tells this from a true zero.
    if (n == 0) return 0;
    // llround rounds halves away from zero: a total of 10 over 4 readings gives 3, and -10 gives
    // -3.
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

bool fail(Failure* failure, const char* call, std::int32_t code) {
    failure->call = call;
    failure->code = code;
    return false;
}

bool set_up(VNADeviceHelper* instrument, const Options& options, Failure* failure) {
    // Stays true if any call below fails, which tells describe_failure to name no point.
    failure->beforeFirstPoint = true;
    std::int32_t code = OstrelResetDDS(instrument);
    if (code != OSTREL_OK) return fail(failure, "OstrelResetDDS", code);
    code = OstrelSetADCSpeed(instrument, options.speedCode, options.selector);
    if (code != OSTREL_OK) return fail(failure, "OstrelSetADCSpeed", code);
    code = OstrelSetAtten(instrument, options.attenuation);
    if (code != OSTREL_OK) return fail(failure, "OstrelSetAtten", code);
    failure->beforeFirstPoint = false;
    return true;
}

bool measure_point(VNADeviceHelper* instrument, const Options& options, PointResult* point,
                   Failure* failure) {
    const std::int32_t selector = options.selector;
    point->tuningWord = OstrelFreqToTW(options.referenceClockHz, point->frequencyHz);
    std::int32_t code = OstrelSetDDS(instrument, point->tuningWord, 0, 0, point->tuningWord, 0, 0,
                                     &point->ddsStamp);
    if (code != OSTREL_OK) return fail(failure, "OstrelSetDDS", code);
    code = OstrelStartADC(instrument, 0, options.settleMicroseconds, 0, &point->startStamp, selector);
    if (code != OSTREL_OK) return fail(failure, "OstrelStartADC", code);

    Accumulator magnitude, phase;
    // The option is in milliseconds and is scaled by 1000 for the library: 250 becomes 250000.
    const std::uint32_t timeout = options.timeoutMilliseconds * 1000;
    // A copy, so that the readings below can update it while the point keeps its original
    // startStamp.
    std::uint32_t stamp = point->startStamp;
    for (std::uint32_t reading = 1; reading <= options.averages; ++reading) {
        // With 3 averages, readings 1 and 2 pass &stamp and reading 3 passes
        // OSTREL_TIMESTAMP_SPECIAL. With 1 average, the only reading is also the last.
        std::uint32_t* restart = reading < options.averages ? &stamp : OSTREL_TIMESTAMP_SPECIAL;
        std::uint32_t first = 0, second = 0;
        code = OstrelGetADCResult(instrument, timeout, &first, 32, nullptr, 0,
                                  options.settleMicroseconds, restart, selector, &second);
        if (code != OSTREL_OK) {
            // Counted from 1, so 0 is left to mean that no reading had failed.
            failure->reading = reading;
            return fail(failure, "OstrelGetADCResult", code);
        }
        // When only the second ADC is selected its word arrives in `first`; `second` is used only
        // when both are selected.
        if (selector == OSTREL_ADC_SECOND) {
            add_reading(phase, first);
        } else {
            add_reading(magnitude, first);
            if (selector == OSTREL_ADC_BOTH) add_reading(phase, second);
        }
    }
    point->doneStamp = OstrelGetusTickCount();
    point->magnitude = point_of(magnitude);
    point->phase = point_of(phase);
    return true;
}

}  // namespace

bool run_sweep(VNADeviceHelper* instrument, const Options& options,
               const std::function<void(const PointResult&)>& onPoint, Failure* failure) {
    if (!set_up(instrument, options, failure)) return false;
    for (std::uint32_t index = 0; index < options.points; ++index) {
        PointResult point;
        point.index = index;
        point.frequencyHz = point_frequency(options, index);
        // Set before measuring, so that a failing call inside measure_point needs to add only its
        // name, its code and the reading.
        failure->index = index;
        failure->frequencyHz = point.frequencyHz;
        if (!measure_point(instrument, options, &point, failure)) return false;
        // Reached only for a point whose readings all succeeded, so the receiver gets whole points
        // in index order.
        onPoint(point);
    }
    return true;
}

std::string describe_failure(const Failure& failure, const Options& options) {
    std::string meaning;
    switch (failure.code) {
        case OSTREL_DEVICE_ERROR:
            // The same code covers more cases when a reading fails, a timeout among them, so the
            // call's name decides the wording.
            meaning = failure.call == "OstrelGetADCResult"
                          ? "no reading within " + std::to_string(options.timeoutMilliseconds) +
                                " ms, a failed read, or the device not usable"
                          : "the device failed";
            break;
        case OSTREL_BAD_SELECTOR: meaning = "the reply lacks the second ADC's word"; break;
        case OSTREL_BAD_HANDLE: meaning = "the handle was refused"; break;
        default: meaning = "an unexpected result"; break;
    }
    std::string where;
    if (failure.beforeFirstPoint) {
        where = "before the first point";
    } else {
        where = "at point " + std::to_string(failure.index + 1) + " of " +
                std::to_string(options.points) + " (" + format_frequency(failure.frequencyHz) + ")";
        // Left out when setting the frequency or starting the ADC failed, as no reading had begun.
        if (failure.reading != 0) {
            where += ", reading " + std::to_string(failure.reading) + " of " +
                     std::to_string(options.averages);
        }
    }
    return "the sweep stopped " + where + ": " + failure.call + " returned " +
           std::to_string(failure.code) + " (" + meaning + ")";
}

}  // namespace sweep

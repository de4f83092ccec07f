#include "failure_message.h"

#include "measure/plans/frequency_text.h"

namespace common {

std::string describe_failure(const measure::Failure& failure, const measure::LoopSettings& loop,
                             std::size_t pointCount) {
    std::string meaning;
    switch (failure.code) {
        case OSTREL_DEVICE_ERROR:
            meaning = failure.call == "OstrelGetADCResult"
                          ? "no reading within " + std::to_string(loop.timeoutMilliseconds) +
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
                std::to_string(pointCount) + " (" + measure::format_frequency(failure.frequencyHz) + ")";
        if (failure.reading != 0) {
            where += ", reading " + std::to_string(failure.reading) + " of " +
                     std::to_string(loop.averages);
        }
        if (failure.attempts > 1) where += ", attempt " + std::to_string(failure.attempts);
    }
    return "the sweep stopped " + where + ": " + failure.call + " returned " +
           std::to_string(failure.code) + " (" + meaning + ")";
}

std::string describe_no_instrument(std::int32_t errorCode) {
#ifdef _WIN32
    const char* hint =
        "check that the instrument is connected and powered, and that the device library "
        "VNADLL.dll lies beside Ostrel.dll";
#else
    const char* hint =
        "check that the instrument is connected and powered, and that the device library "
        "libostreldevice.so lies beside libostrel.so";
#endif
    return "no instrument: OstrelOpen reported error code " + std::to_string(errorCode) +
           (errorCode == OSTREL_NOT_OPENED ? " (not opened)" : "") + "; " + hint;
}

}  // namespace common

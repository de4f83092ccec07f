// Soak: a measuring loop of a million collections on the simulated
// instrument in its instant time. The synthesisers step through a sweep;
// at each point one conversion is started and readings are collected, each
// collection starting the next, the last of a point without a restart.
// Every result code and every range flag is counted, and the process's
// memory is read before and after the loop: the heap in use must not
// change at all, and the resident set may not grow beyond a few pages.
//
//   measuring_soak [collections] [--faults] [--memory-unjudged]
// --faults: the caller expects failed sends, failed reads and lost replies
// (set through the simulator's environment) and starts again after each.
// --memory-unjudged: memory is reported but not judged, for builds under a
// sanitizer, whose own bookkeeping grows the resident set and hides the heap.
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "ostrel.h"

namespace {

constexpr std::uint32_t kReferenceClock = 180000000;
constexpr int kReadingsPerPoint = 1000;
constexpr long kResidentSlackKiB = 64;

// The resident set size in KiB, from /proc/self/status.
long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

std::size_t heap_in_use() { return mallinfo2().uordblks; }

struct Tally {
    long collections = 0;
    long ok = 0;
    long deviceErrors = 0;
    long other = 0;
    long inRange = 0;
    long above = 0;
    long below = 0;
    long restarts = 0;  // conversions started again after a failure
};

void count_reading(Tally& tally, std::uint32_t word) {
    std::int32_t range = 9;
    OstrelADCResultTouVolts(word, 0, &range);
    if (range == 0) ++tally.inRange;
    else if (range > 0) ++tally.above;
    else ++tally.below;
}

// One point of the sweep: load the synthesisers, start, collect.
void measure_point(VNADeviceHelper* handle, int point, int readings, bool faults, Tally& tally) {
    const std::uint32_t frequency = 1000000u + static_cast<std::uint32_t>(point % 1000) * 19000u;
    const std::uint32_t tuningWord = OstrelFreqToTW(kReferenceClock, frequency);
    while (OstrelSetDDS(handle, tuningWord, 0, 0, tuningWord, 0, 0, nullptr) != OSTREL_OK && faults) {
    }
    bool running = false;
    std::uint32_t stamp = 0;
    for (int i = 0; i < readings; ++i) {
        if (!running) {
            if (OstrelStartADC(handle, 0, 0, 0, &stamp, OSTREL_ADC_BOTH) != OSTREL_OK) {
                ++tally.restarts;
                --i;
                continue;
            }
            running = true;
        }
        const bool last = i == readings - 1;
        std::uint32_t magnitude = 0, phase = 0;
        std::int32_t width = 0;
        const std::int32_t rc = OstrelGetADCResult(handle, 1000000, &magnitude, 27, &width, 0, 0,
                                                   last ? OSTREL_NO_RESTART : &stamp,
                                                   OSTREL_ADC_BOTH, &phase);
        ++tally.collections;
        if (rc == OSTREL_OK) {
            ++tally.ok;
            count_reading(tally, magnitude);
            count_reading(tally, phase);
            // A failed restart is not reported; a fault run cannot tell, so
            // it starts every collection afresh after one that failed.
            running = !last;
        } else if (rc == OSTREL_DEVICE_ERROR) {
            ++tally.deviceErrors;
            running = false;
        } else {
            ++tally.other;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    long collections = 1000000;
    bool faults = false;
    bool judgeMemory = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--faults") == 0) faults = true;
        else if (std::strcmp(argv[i], "--memory-unjudged") == 0) judgeMemory = false;
        else collections = std::strtol(argv[i], nullptr, 10);
    }
    const int points = static_cast<int>(collections / kReadingsPerPoint);

    std::int32_t error = -1;
    VNADeviceHelper* handle = OstrelOpen(0, 0, 0, &error);
    if (handle == nullptr) {
        std::fprintf(stderr, "soak: no instrument (error %d)\n", error);
        return 1;
    }
    if (OstrelResetDDS(handle) != OSTREL_OK && !faults) return 1;
    OstrelSetADCSpeed(handle, 9, OSTREL_ADC_BOTH);

    // The first point warms everything up (stdio included); memory is
    // measured from its end to the end of the last.
    Tally tally;
    std::printf("soak: %ld collections, %d points%s\n", collections, points, faults ? ", with faults" : "");
    measure_point(handle, 0, kReadingsPerPoint, faults, tally);
    const long residentStart = resident_kib();
    const std::size_t heapStart = heap_in_use();
    for (int point = 1; point < points; ++point) measure_point(handle, point, kReadingsPerPoint, faults, tally);
    const long residentEnd = resident_kib();
    const std::size_t heapEnd = heap_in_use();
    const int closed = OstrelClose(handle);

    std::printf("soak: results 0: %ld, 2: %ld, other: %ld; readings in range %ld, above %ld, below %ld; "
                "conversions started again %ld\n",
                tally.ok, tally.deviceErrors, tally.other, tally.inRange, tally.above, tally.below,
                tally.restarts);
    std::printf("soak: resident %ld KiB at the start, %ld KiB at the end; heap in use %zu bytes, then %zu\n",
                residentStart, residentEnd, heapStart, heapEnd);

    bool passed = closed == OSTREL_OK && tally.collections == collections && tally.other == 0 &&
                  tally.ok + tally.deviceErrors == tally.collections &&
                  tally.inRange + tally.above + tally.below == 2 * tally.ok;
    if (judgeMemory) {
        passed = passed && heapEnd == heapStart && residentStart > 0 &&
                 residentEnd <= residentStart + kResidentSlackKiB;
    }
    if (faults) {
        passed = passed && tally.deviceErrors > 0 && tally.ok > 0;
    } else {
        passed = passed && tally.ok == collections && tally.restarts == 0;
    }
    std::printf("soak: %s\n", passed ? "passed" : "FAILED");
    return passed ? 0 : 1;
}

// ostrel_sweep_bench: sweeps of 1,001 points on the simulated instrument,
// each timed against the time the instrument itself needs. It goes through
// the native library (libostrel.so, which links the simulated instrument)
// and its public interface only, with the measuring loop of a sweep: at
// each point load the synthesisers, start the conversion after the settle
// delay, collect its result without starting another, decode it.
//
// The instrument's own time for a point is the settle time its start frame
// carries plus the conversion time of the speed code, as the simulator
// models them (device_library/conversion_time.h). The sweep's time is its wall time
// times the simulator's speed-up (OSTREL_SIM_TIME): both in the instrument's
// simulated microseconds. The host's turnaround at a point runs from the
// moment the last result was in the caller's hands to the moment the next
// start frame had been sent: the library, the measuring loop and the
// simulated device's Write, everything the instrument waits for on the host.
//
//   ostrel_sweep_bench [SPEED:SETTLE:SPEEDUP ...]
//
// Each argument is one sweep (speed code, settle delay in microseconds,
// speed-up of simulated time); without arguments the three of
// kDefaultSweeps. Every allocation during a sweep is counted, the library's
// and the simulated device's alike (the counter's operator new replaces the
// shared libraries' too). Exits 1 when a sweep could not be run or
// allocated; a missed target is shown, not failed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "conversion_time.h"
#include "ostrel.h"

namespace {

constexpr long kPoints = 1001;
constexpr std::uint32_t kReferenceClock = 180000000;
constexpr std::uint32_t kStartHz = 1000000;
constexpr std::uint32_t kStopHz = 30000000;
constexpr double kTarget = 0.99;

struct SweepSettings {
    int speedCode;
    std::uint32_t settleMicroseconds;
    double speedup;
};

// The slowest conversions with the sweep tool's settle delay, ten times
// faster than real time; the sweep tool's defaults in real time; the same
// with a settle delay that leaves the host part of the 1 ms reply interval.
const SweepSettings kDefaultSweeps[] = {{0, 1000, 10.0}, {4, 1000, 1.0}, {4, 900, 1.0}};

struct SweepTimes {
    double instrument = 0;  // simulated microseconds
    double sweep = 0;
    double turnaround = 0;
    long allocations = 0;   // made during the sweep, library and device alike
};

// The settle time that the start frame carries: whole 10 us steps up to
// 1000 us, whole milliseconds above, at most 255 ms.
std::uint32_t carried_settle(std::uint32_t delay) {
    if (delay <= 1000) return delay / 10 * 10;
    return (delay / 1000 > 255 ? 255 : delay / 1000) * 1000;
}

bool sweep(const SweepSettings& settings, SweepTimes* times) {
    setenv("OSTREL_SIM_TIME", std::to_string(settings.speedup).c_str(), 1);
    int32_t error = 0;
    VNADeviceHelper* handle = OstrelOpen(0, 0, 0, &error);
    if (handle == nullptr) {
        std::fprintf(stderr, "no instrument: OstrelOpen stored %d\n", error);
        return false;
    }
    const std::uint32_t pointUs =
        carried_settle(settings.settleMicroseconds) +
        static_cast<std::uint32_t>(adc_timing::conversion_microseconds(settings.speedCode));
    const std::uint32_t timeout = 4 * pointUs + 10000;
    std::vector<int32_t> magnitude(kPoints), phase(kPoints);
    bool ok = OstrelResetDDS(handle) == OSTREL_OK &&
              OstrelSetADCSpeed(handle, settings.speedCode, OSTREL_ADC_BOTH) == OSTREL_OK;

    std::uint64_t turnaround = 0;
    const long allocationsBefore = ostrel_test::global_allocations();
    const std::uint32_t begin = OstrelGetusTickCount();
    std::uint32_t resultIn = begin;
    for (long i = 0; ok && i < kPoints; ++i) {
        const std::uint32_t frequency =
            kStartHz + static_cast<std::uint32_t>(static_cast<std::uint64_t>(kStopHz - kStartHz) *
                                                  static_cast<std::uint64_t>(i) / (kPoints - 1));
        const std::uint32_t word = OstrelFreqToTW(kReferenceClock, frequency);
        std::uint32_t sent = 0, first = 0, second = 0;
        int32_t result = OstrelSetDDS(handle, word, 0, 0, word, 0, 0, nullptr);
        if (result == OSTREL_OK) {
            result = OstrelStartADC(handle, 0, settings.settleMicroseconds, 0, &sent,
                                    OSTREL_ADC_BOTH);
        }
        turnaround += sent - resultIn;
        if (result == OSTREL_OK) {
            result = OstrelGetADCResult(handle, timeout, &first, 32, nullptr, 0, 0,
                                        OSTREL_TIMESTAMP_SPECIAL, OSTREL_ADC_BOTH, &second);
        }
        resultIn = OstrelGetusTickCount();
        if (result != OSTREL_OK) {
            std::fprintf(stderr, "point %ld: result %d\n", i, result);
            ok = false;
            break;
        }
        int32_t range = 0;
        magnitude[static_cast<std::size_t>(i)] = OstrelADCResultTouVolts(first, 0, &range);
        phase[static_cast<std::size_t>(i)] = OstrelADCResultTouVolts(second, 0, &range);
    }
    const std::uint32_t end = OstrelGetusTickCount();
    times->allocations = ostrel_test::global_allocations() - allocationsBefore;
    OstrelClose(handle);

    times->instrument = static_cast<double>(kPoints) * pointUs;
    times->sweep = static_cast<double>(end - begin) * settings.speedup;
    times->turnaround = static_cast<double>(turnaround) * settings.speedup;
    return ok;
}

bool parse(const char* text, SweepSettings* settings) {
    char* rest = nullptr;
    settings->speedCode = static_cast<int>(std::strtol(text, &rest, 10));
    if (*rest++ != ':') return false;
    settings->settleMicroseconds = static_cast<std::uint32_t>(std::strtoul(rest, &rest, 10));
    if (*rest++ != ':') return false;
    settings->speedup = std::strtod(rest, &rest);
    return *rest == '\0' && settings->speedup > 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<SweepSettings> sweeps(std::begin(kDefaultSweeps), std::end(kDefaultSweeps));
    if (argc > 1) sweeps.clear();
    for (int i = 1; i < argc; ++i) {
        SweepSettings settings{};
        if (!parse(argv[i], &settings)) {
            std::fprintf(stderr, "usage: %s [SPEED:SETTLE:SPEEDUP ...]\n", argv[0]);
            return 2;
        }
        sweeps.push_back(settings);
    }

    std::printf("\n%ld-point sweeps on the simulated instrument (times in simulated ms)\n", kPoints);
    std::printf("%-6s %-8s %-9s %12s %10s %8s %7s %11s %12s  %s\n", "speed", "settle",
                "speed-up", "instrument", "sweep", "ratio", "target", "turnaround",
                "allocations", "verdict");
    bool allClean = true;
    for (const SweepSettings& settings : sweeps) {
        SweepTimes times;
        if (!sweep(settings, &times)) {
            allClean = false;
            continue;
        }
        const double ratio = times.instrument / times.sweep;
        allClean = allClean && times.allocations == 0;
        std::printf("%-6d %-8u %-9g %12.1f %10.1f %8.4f %7.2f %10.3f%% %12ld  %s\n",
                    settings.speedCode, carried_settle(settings.settleMicroseconds),
                    settings.speedup, times.instrument / 1000, times.sweep / 1000, ratio, kTarget,
                    100.0 * times.turnaround / times.sweep, times.allocations,
                    times.allocations != 0 ? "ALLOCATES"
                                           : (ratio >= kTarget ? "met" : "MISSED"));
    }
    return allClean ? 0 : 1;
}

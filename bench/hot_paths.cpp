// Each hot path and its floor, as benchmarks of the same shape: an
// instrument opened on the benchmark device, then a timed loop of calls
// whose allocations are counted. A path and its floor take the same
// arguments and the same device.
#include "hot_paths.h"

#include <cstdint>

#include "bench_device.h"
#include "floors.h"
#include "instrument.h"
#include "ostrel.h"

namespace ostrel_bench {
namespace {

// The low byte is 0xFF on purpose of the check after the loops: a 24-bit result must come back as
// 0x2ABCDE00, so a call that left the low bits in place would be noticed.
constexpr std::uint32_t kDataWord = 0x2ABCDEFF;
constexpr std::uint32_t kTimeout = 1000;
constexpr std::uint32_t kRestartDelay = 100;
// Tied to the mask 0xFFFFFF00 in the result checks, which clears the 32 - 24 = 8 low bits. A
// different width needs a different mask.
constexpr std::int32_t kBitWidth = 24;

// An ADC start frame as the restart sends it, for the floors (building it is
// the library's work, not the floor's).
_VNA_TXBUFFER adc_start_frame() {
    // The braces zero the whole frame, so the bytes not set below go out as 0.
    _VNA_TXBUFFER frame{};
    frame.bytes[0] = 0x55;
    frame.bytes[1] = 0x20;
    // The delay travels in tens: 100 / 10 puts 10 in this byte. It holds at most 255, so a
    // kRestartDelay of 2560 or more would lose its high bits in the cast.
    frame.bytes[2] = static_cast<unsigned char>(kRestartDelay / 10);
    frame.bytes[3] = 0x01;
    return frame;
}

// ---- OstrelGetADCResult, reply held, next conversion started ---------------
// The reply is held by setting the flag that OstrelStatus would have set; the
// frame stays in the record from the first call.

void path_adc_held_restart(benchmark::State& state) {
    Instrument instrument(state);
    if (!instrument.ok()) return;
    VNADeviceHelper* handle = instrument.handle();
    set_data_reply(kDataWord);
    // Run once, untimed, to bring the device's reply into the record. The reply must be set before
    // this call, because the loop below only raises the flag again and never refills the frame.
    if (OstrelStatus(handle, 0, 0) != OSTREL_OK) return state.SkipWithError("no reply held");
    std::uint32_t first = 0, second = 0, timeStamp = 0;
    std::int32_t widthUsed = 0;
    // Declared after the instrument and so destroyed before it, which keeps whatever OstrelClose
    // does out of the allocation count. The benchmarks below that open an instrument rely on the
    // same order.
    AllocationWindow window(state);
    for (auto _ : state) {
        // Raised again on every pass so that each call starts with a reply held, whatever the call
        // before did to the flag. The floor makes the same store, so its cost falls on both sides
        // of the ratio.
        handle->replyValid = 1;
        benchmark::DoNotOptimize(OstrelGetADCResult(handle, kTimeout, &first, kBitWidth,
                                                    &widthUsed, 0, kRestartDelay, &timeStamp,
                                                    OSTREL_ADC_FIRST, &second));
    }
    // Looks at the word left by the last call. Since first starts at 0, a loop whose calls never
    // delivered a word fails here too.
    if (first != (kDataWord & 0xFFFFFF00u)) state.SkipWithError("wrong result word");
}

void floor_adc_held_restart(benchmark::State& state) {
    Instrument instrument(state);
    if (!instrument.ok()) return;
    VNADeviceHelper* handle = instrument.handle();
    _VNA_TXBUFFER frame = adc_start_frame();
    std::uint32_t timeStamp = 0;
    AllocationWindow window(state);
    for (auto _ : state) {
        handle->replyValid = 1;
        // The qualified name reaches the floor declared in floors.h. Unqualified, the name would
        // find this benchmark function, which hides the floor inside the unnamed namespace.
        ostrel_bench::floor_adc_held_restart(handle->device, &frame, &timeStamp);
        benchmark::DoNotOptimize(timeStamp);
    }
}

// ---- OstrelGetADCResult, reply on the first read, next conversion started --

void path_adc_first_read_restart(benchmark::State& state) {
    Instrument instrument(state);
    if (!instrument.ok()) return;
    VNADeviceHelper* handle = instrument.handle();
    set_data_reply(kDataWord);
    std::uint32_t first = 0, second = 0, timeStamp = 0;
    std::int32_t widthUsed = 0;
    AllocationWindow window(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(OstrelGetADCResult(handle, kTimeout, &first, kBitWidth,
                                                    &widthUsed, 0, kRestartDelay, &timeStamp,
                                                    OSTREL_ADC_FIRST, &second));
    }
    if (first != (kDataWord & 0xFFFFFF00u)) state.SkipWithError("wrong result word");
}

void floor_adc_first_read_restart(benchmark::State& state) {
    Instrument instrument(state);
    if (!instrument.ok()) return;
    VNADeviceHelper* handle = instrument.handle();
    set_data_reply(kDataWord);
    _VNA_TXBUFFER frame = adc_start_frame();
    // Left uninitialised because the device's Read overwrites all of its bytes before the floor
    // copies them on.
    _VNA_RXBUFFER scratch;
    std::uint32_t timeStamp = 0;
    AllocationWindow window(state);
    for (auto _ : state) {
        // The copy goes into the handle's own reply, the same record that the library path works
        // on, rather than into a local the benchmark alone would use.
        ostrel_bench::floor_adc_first_read_restart(handle->device, &scratch, &handle->reply,
                                                   &frame, &timeStamp);
        benchmark::DoNotOptimize(timeStamp);
    }
}

// ---- OstrelSetDDS with a send ----------------------------------------------

void path_dds_send(benchmark::State& state) {
    Instrument instrument(state);
    if (!instrument.ok()) return;
    VNADeviceHelper* handle = instrument.handle();
    std::uint32_t timeStamp = 0;
    std::uint32_t tuningWord = 0x0E38E38E;
    AllocationWindow window(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            OstrelSetDDS(handle, tuningWord, 3, 0, tuningWord + 1, 5, 0, &timeStamp));
        // Gives each call new words, so no two neighbouring passes ask for the same setting. The
        // type is unsigned, so a very long run wraps to 0 instead of overflowing.
        ++tuningWord;
    }
}

void floor_dds_send(benchmark::State& state) {
    Instrument instrument(state);
    if (!instrument.ok()) return;
    VNADeviceHelper* handle = instrument.handle();
    std::uint32_t timeStamp = 0;
    AllocationWindow window(state);
    for (auto _ : state) {
        // Sends the record's own frame as it stands, without filling it in. The benchmark device
        // ignores the frame's contents, so they have no effect on the time measured.
        ostrel_bench::floor_dds_send(handle->device, &handle->ddsFrame, &timeStamp);
        benchmark::DoNotOptimize(timeStamp);
    }
}

// ---- OstrelStatus with a reply held ---------------------------------------

void path_status_held(benchmark::State& state) {
    Instrument instrument(state);
    if (!instrument.ok()) return;
    set_data_reply(kDataWord);
    // This first call takes the reply from the device. The calls in the loop then find it held,
    // and nothing in the loop clears it.
    if (OstrelStatus(instrument.handle(), 0, 0) != OSTREL_OK) {
        return state.SkipWithError("no reply held");
    }
    AllocationWindow window(state);
    for (auto _ : state) benchmark::DoNotOptimize(OstrelStatus(instrument.handle(), 0, 0));
}

void floor_status_held(benchmark::State& state) {
    Instrument instrument(state);
    if (!instrument.ok()) return;
    // Setting the flag is enough here, with no reply prepared, because the floor reads only the
    // magic and this flag and never looks at the frame.
    instrument.handle()->replyValid = 1;
    AllocationWindow window(state);
    for (auto _ : state) benchmark::DoNotOptimize(status_held_floor(instrument.handle()));
}

// ---- OstrelGetusTickCount ------------------------------------------------

void path_tick_count(benchmark::State& state) {
    // No instrument is opened for this pair or the two that follow, as their functions take no
    // handle.
    AllocationWindow window(state);
    for (auto _ : state) benchmark::DoNotOptimize(OstrelGetusTickCount());
}

void floor_tick_count(benchmark::State& state) {
    AllocationWindow window(state);
    for (auto _ : state) benchmark::DoNotOptimize(floor_counter_read());
}

// ---- OstrelFreqToTW ------------------------------------------------------
// Frequencies of a sweep below a 180 MHz clock.

constexpr std::uint32_t kReferenceClock = 180000000;
// All lie below half the clock, so each tuning word stays under 0x80000000. For example, 45 MHz is
// a quarter of 180 MHz and gives 0x40000000.
constexpr std::uint32_t kFrequencies[8] = {1000000,  7500000,  10000000, 24000000,
                                           45000000, 60000000, 72500000, 89000000};

void path_freq_to_tw(benchmark::State& state) {
    AllocationWindow window(state);
    unsigned i = 0;
    for (auto _ : state) {
        // The mask walks the eight entries in turn and works only while the table's length is a
        // power of two that matches it. The counter may wrap freely, since 2^32 is a multiple of
        // 8.
        benchmark::DoNotOptimize(OstrelFreqToTW(kReferenceClock, kFrequencies[i++ & 7]));
    }
}

void floor_freq_to_tw(benchmark::State& state) {
    AllocationWindow window(state);
    unsigned i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ostrel_bench::floor_freq_to_tw(kReferenceClock, kFrequencies[i++ & 7]));
    }
}

// ---- OstrelADCResultTouVolts -----------------------------------------------
// Words within the range of both signs, and one of each out-of-range kind.

constexpr std::uint32_t kResultWords[8] = {0x20000C80, 0x1FFFF380, 0x28000000, 0x18000000,
                                           0x2FFFFFE0, 0x10000000, 0x30000000, 0x00000000};

void path_result_to_uvolts(benchmark::State& state) {
    AllocationWindow window(state);
    std::int32_t range = 0;
    unsigned i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(OstrelADCResultTouVolts(kResultWords[i++ & 7], 0, &range));
    }
}

// The table takes the floor through each of its branches: 0x28000000 gives -625000 and 0x18000000
// gives 625000, both with flag 0, while 0x30000000 returns 0 with flag 1 and 0x00000000 returns 0
// with flag -1. Two of the eight words therefore skip the scaling, and the time is an average over
// that mix.
void floor_result_to_uvolts(benchmark::State& state) {
    AllocationWindow window(state);
    std::int32_t range = 0;
    unsigned i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ostrel_bench::floor_result_to_uvolts(kResultWords[i++ & 7], &range));
    }
}

}  // namespace

const std::vector<PathPair>& hot_paths() {
    // Built on the first call and kept for the life of the process, so main can register from it
    // and later print from the same entries. A benchmark missing from this list is not run by
    // main. Where a floor's name also exists in floors.h, the type of the PathPair member selects
    // the overload that takes a benchmark::State.
    static const std::vector<PathPair> pairs = {
        {"OstrelGetADCResult, reply held, restart", "path_adc_held_restart",
         path_adc_held_restart, "floor_adc_held_restart", floor_adc_held_restart, 1.5},
        {"OstrelGetADCResult, reply on 1st read, restart", "path_adc_first_read_restart",
         path_adc_first_read_restart, "floor_adc_first_read_restart",
         floor_adc_first_read_restart, 1.5},
        {"OstrelSetDDS with a send", "path_dds_send", path_dds_send, "floor_dds_send",
         floor_dds_send, 1.5},
        {"OstrelStatus, reply held", "path_status_held", path_status_held, "floor_status_held",
         floor_status_held, 1.5},
        {"OstrelGetusTickCount", "path_tick_count", path_tick_count, "floor_tick_count",
         floor_tick_count, 1.1},
        {"OstrelFreqToTW", "path_freq_to_tw", path_freq_to_tw, "floor_freq_to_tw",
         floor_freq_to_tw, 1.5},
        {"OstrelADCResultTouVolts", "path_result_to_uvolts", path_result_to_uvolts,
         "floor_result_to_uvolts", floor_result_to_uvolts, 1.5},
    };
    return pairs;
}

}  // namespace ostrel_bench

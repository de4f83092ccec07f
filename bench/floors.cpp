/*
 * Performs the bare clock readings, device calls, frame copy and arithmetic that the library's hot
 * paths are timed against. The device floors pass on a frame their caller has already built and
 * take their time stamps from the one counter reader. The status and arithmetic floors touch no
 * device, and no function here keeps state between calls.
 */
#include "floors.h"

#include <time.h>

#include <cstring>

namespace ostrel_bench {

std::uint32_t floor_counter_read() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened to 64 bits before multiplying, then cut to 32, so the value wraps about every 71.6
    // minutes.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000u);
}

void floor_adc_held_restart(VNADevice* device, _VNA_TXBUFFER* frame, std::uint32_t* timeStamp) {
    device->Write(frame, 15);
    *timeStamp = floor_counter_read();
}

void floor_adc_first_read_restart(VNADevice* device, _VNA_RXBUFFER* scratch,
                                  _VNA_RXBUFFER* reply, _VNA_TXBUFFER* frame,
                                  std::uint32_t* timeStamp) {
    if (device->get_State() != 1) return;
    *timeStamp = floor_counter_read();
    volatile std::uint32_t start = floor_counter_read();
    (void)start;
    if (!device->Read(scratch)) return;
    std::memcpy(reply->bytes, scratch->bytes, sizeof reply->bytes);
    device->Write(frame, 15);
    *timeStamp = floor_counter_read();
}

void floor_dds_send(VNADevice* device, _VNA_TXBUFFER* frame, std::uint32_t* timeStamp) {
    if (device->Write(frame, 15)) *timeStamp = floor_counter_read();
}

std::int32_t status_held_floor(const VNADeviceHelper* handle) {
    // Both tests must come before the read of magic, which dereferences the handle.
    if (handle == nullptr || reinterpret_cast<std::uintptr_t>(handle) == ~std::uintptr_t{0}) {
        return -1;
    }
    if (handle->magic != 0x5A6B) return -1;
    return handle->replyValid ? 0 : 2;
}

std::uint32_t floor_freq_to_tw(std::uint32_t referenceClock, std::uint32_t frequency) {
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(frequency) << 32) /
                                      referenceClock);
}

std::int32_t floor_result_to_uvolts(std::uint32_t resultWord, std::int32_t* rangeFlag) {
    std::uint32_t range = (resultWord >> 28) & 3;
    if (range == 0 || range == 3) {
        *rangeFlag = range == 0 ? -1 : 1;
        return 0;
    }
    *rangeFlag = 0;
    std::uint32_t count = (resultWord >> 5) & 0x00FFFFFF;
    if ((resultWord & 0x20000000) == 0) count |= 0xFF000000;
    // The product needs 64 bits, and the shift rounds down: 0x20000C80 holds count 100 and gives
    // -15, while 0x1FFFF380 holds -100 and gives 14.
    std::int64_t scaled = static_cast<std::int64_t>(static_cast<std::int32_t>(count)) * -2500000;
    return static_cast<std::int32_t>(scaled >> 24);
}

}  // namespace ostrel_bench

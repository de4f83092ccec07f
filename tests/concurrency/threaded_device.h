// A VNADevice that many threads may construct, use and destroy at once: its
// state lives in the object's own storage and the only shared value is the
// atomic count of live devices. One device is used by one thread at a time,
// as the library's callers must.
//
// It is always usable and accepts every frame. Read alternates a reply
// without data with a data reply carrying two result words: the device's
// serial number and the number of data replies it has sent.
#ifndef OSTREL_THREADED_DEVICE_H
#define OSTREL_THREADED_DEVICE_H

#include <cstdint>

#include "ostrel.h"

namespace ostrel_test {

struct ThreadedDevice {
    std::uint32_t serial;
    long stateCalls;
    long readCalls;
    long writeCalls;
    std::uint32_t dataReplies;
    unsigned char lastFrame[VNA_TXBUFFER_BYTES];
    int lastLength;
    // Frames that were neither 15 bytes tagged 0x55 nor 6 bytes tagged 0x5A.
    long malformedFrames;
};

ThreadedDevice& threaded_device_of(VNADeviceHelper* record);
int live_threaded_devices();

}  // namespace ostrel_test

#endif

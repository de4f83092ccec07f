/*
 * Defines VNADevice's members over a ThreadedDevice built inside the object's own storage, so no
 * hardware is needed. Read puts the device's serial into its data replies and Write keeps the last
 * accepted frame, which lets a test check that traffic reached the right record's device. Devices
 * share only two atomics, the live count and the serial source.
 */
#include "threaded_device.h"

#include <atomic>
#include <cstring>
#include <new>

namespace ostrel_test {
namespace {

std::atomic<int> g_live{0};
std::atomic<std::uint32_t> g_next_serial{1};

ThreadedDevice* impl_of(VNADevice* device) {
    return std::launder(reinterpret_cast<ThreadedDevice*>(device->storage));
}

// High byte first: 0x11223344 is stored as 11 22 33 44.
void put_word(unsigned char* bytes, int position, std::uint32_t word) {
    bytes[position] = static_cast<unsigned char>(word >> 24);
    bytes[position + 1] = static_cast<unsigned char>(word >> 16);
    bytes[position + 2] = static_cast<unsigned char>(word >> 8);
    bytes[position + 3] = static_cast<unsigned char>(word);
}

}  // namespace

ThreadedDevice& threaded_device_of(VNADeviceHelper* record) { return *impl_of(record->device); }

int live_threaded_devices() { return g_live.load(); }

}  // namespace ostrel_test

using ostrel_test::ThreadedDevice;

VNADevice::VNADevice() {
    static_assert(sizeof(ThreadedDevice) <= sizeof(storage), "device storage too small");
    // The empty parentheses zero every field; Read's alternation and the counters rely on that
    // start.
    ThreadedDevice* device = new (storage) ThreadedDevice();
    device->serial = ostrel_test::g_next_serial.fetch_add(1);
    ostrel_test::g_live.fetch_add(1);
}

VNADevice::~VNADevice() {
    ostrel_test::impl_of(this)->~ThreadedDevice();
    ostrel_test::g_live.fetch_sub(1);
}

int VNA_DEVICE_CALL VNADevice::get_State() {
    ++ostrel_test::impl_of(this)->stateCalls;
    return 1;
}

bool VNA_DEVICE_CALL VNADevice::Read(_VNA_RXBUFFER* buffer) {
    ThreadedDevice& device = *ostrel_test::impl_of(this);
    std::memset(buffer->bytes, 0, sizeof buffer->bytes);
    // Tests the count before the increment, so the first, third and fifth reads carry no data.
    if (device.readCalls++ % 2 == 0) return true;  // a status reply, no data
    buffer->bytes[1] = 0x20;
    buffer->bytes[4] = 2;
    ostrel_test::put_word(buffer->bytes, 5, device.serial);
    ostrel_test::put_word(buffer->bytes, 9, ++device.dataReplies);
    return true;
}

bool VNA_DEVICE_CALL VNADevice::Write(_VNA_TXBUFFER* buffer, int length) {
    ThreadedDevice& device = *ostrel_test::impl_of(this);
    ++device.writeCalls;
    bool wellFormed = (length == 15 && buffer->bytes[0] == 0x55) ||
                      (length == 6 && buffer->bytes[0] == 0x5A);
    if (!wellFormed) {
        // A refused frame leaves lastFrame and lastLength as they were.
        ++device.malformedFrames;
        return false;
    }
    // After a 6-byte frame, later bytes may still hold an earlier 15-byte one.
    std::memcpy(device.lastFrame, buffer->bytes, static_cast<std::size_t>(length));
    device.lastLength = length;
    return true;
}

/*
 * Implements VNADevice's members on a FuzzDevice built inside each object's own storage.
 * Construction copies the shared g_next, so later changes to it reach only devices built
 * afterwards. Read and Write answer from that copy, then run the shared hooks.
 */
#include "fuzz_device.h"

#include <cstring>
#include <new>

namespace ostrel_fuzz {
namespace {

FuzzDevice g_next;
DeviceHooks g_hooks;
int g_live = 0;

// Valid only between the device's constructor and destructor, while a FuzzDevice lives in these
// bytes.
FuzzDevice& impl_of(VNADevice* device) { return *std::launder(reinterpret_cast<FuzzDevice*>(device->storage)); }

}  // namespace

FuzzDevice& next_device() { return g_next; }
DeviceHooks& device_hooks() { return g_hooks; }
FuzzDevice& device_of(VNADeviceHelper* record) { return impl_of(record->device); }
int live_devices() { return g_live; }

}  // namespace ostrel_fuzz

using ostrel_fuzz::FuzzDevice;

VNADevice::VNADevice() {
    static_assert(sizeof(FuzzDevice) <= sizeof(storage), "device storage too small");
    new (storage) FuzzDevice(ostrel_fuzz::g_next);
    ++ostrel_fuzz::g_live;
}

VNADevice::~VNADevice() {
    ostrel_fuzz::impl_of(this).~FuzzDevice();
    --ostrel_fuzz::g_live;
}

int VNA_DEVICE_CALL VNADevice::get_State() { return ostrel_fuzz::impl_of(this).state; }

bool VNA_DEVICE_CALL VNADevice::Read(_VNA_RXBUFFER* buffer) {
    FuzzDevice& device = ostrel_fuzz::impl_of(this);
    // Kept before the hook runs: if onRead clears readOk, this call still returns true and the
    // next one fails, leaving its buffer untouched.
    const bool ok = device.readOk;
    if (ok) std::memcpy(buffer->bytes, device.reply.bytes, sizeof buffer->bytes);
    if (ostrel_fuzz::g_hooks.onRead != nullptr) ostrel_fuzz::g_hooks.onRead(device);
    return ok;
}

bool VNA_DEVICE_CALL VNADevice::Write(_VNA_TXBUFFER* buffer, int length) {
    FuzzDevice& device = ostrel_fuzz::impl_of(this);
    const bool ok = device.writeResult;
    if (ostrel_fuzz::g_hooks.onWrite != nullptr) ostrel_fuzz::g_hooks.onWrite(device, *buffer, length);
    return ok;
}

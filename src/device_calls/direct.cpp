// The device library's members called directly: the native libraries, which
// link the device library, and the unit tests, which link the test device.
#include <new>

#include "device_calls/device_calls.h"

namespace ostrel {

VNADevice* vnadevice_construct(void* storage) { return new (storage) VNADevice(); }

void vnadevice_destroy(VNADevice* device) { device->~VNADevice(); }

int vnadevice_get_state(VNADevice* device) { return device->get_State(); }

bool vnadevice_read(VNADevice* device, _VNA_RXBUFFER* buffer) { return device->Read(buffer); }

bool vnadevice_write(VNADevice* device, _VNA_TXBUFFER* frame, int length) {
    return device->Write(frame, length);
}

}  // namespace ostrel

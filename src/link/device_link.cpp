/*
 * Forwards device calls straight to VNADevice's members; the device pointer is used unchecked, so
 * it must not be null.
 */
#include "link/device_link.h"

#include <new>

namespace ostrel {

// Placement new allocates nothing: storage must already be sized and aligned for a VNADevice.
VNADevice* device_construct(void* storage) { return new (storage) VNADevice(); }

void device_destroy(VNADevice* device) { device->~VNADevice(); }

int device_state(VNADevice* device) { return device->get_State(); }

bool device_read(VNADevice* device, _VNA_RXBUFFER* buffer) { return device->Read(buffer); }

bool device_write(VNADevice* device, _VNA_TXBUFFER* frame, int length) {
    return device->Write(frame, length);
}

}  // namespace ostrel

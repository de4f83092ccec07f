// The library's one door to the device library: every exchange with the
// instrument goes through these calls, so that the platform's way of reaching
// VNADevice's members is decided here alone.
#ifndef OSTREL_LINK_DEVICE_LINK_H
#define OSTREL_LINK_DEVICE_LINK_H

#include "VNADevice.h"

namespace ostrel {

// Constructs a VNADevice in storage of VNA_DEVICE_STORAGE_BYTES bytes.
VNADevice* device_construct(void* storage);
// Runs the VNADevice's destructor; the caller releases the storage.
void device_destroy(VNADevice* device);

int device_state(VNADevice* device);
bool device_read(VNADevice* device, _VNA_RXBUFFER* buffer);
bool device_write(VNADevice* device, _VNA_TXBUFFER* frame, int length);

}  // namespace ostrel

#endif

// VNADevice's five members as this build reaches them. Ostrel.dll calls
// them through VNADLL.dll's exports (vnadll_imports.cpp); every other build
// calls the C++ members of the device library it is linked with
// (direct.cpp). Only the device link (link/device_link.h) calls these.
#ifndef OSTREL_DEVICE_CALLS_DEVICE_CALLS_H
#define OSTREL_DEVICE_CALLS_DEVICE_CALLS_H

#include "VNADevice.h"

namespace ostrel {

VNADevice* vnadevice_construct(void* storage);
void vnadevice_destroy(VNADevice* device);
int vnadevice_get_state(VNADevice* device);
bool vnadevice_read(VNADevice* device, _VNA_RXBUFFER* buffer);
bool vnadevice_write(VNADevice* device, _VNA_TXBUFFER* frame, int length);

}  // namespace ostrel

#endif

// The export shim of a stand-in VNADLL.dll: the five entry points that
// VNADLL.def exports under the device library's own names, each forwarding
// to the member of VNADevice that it stands for. Linked with any
// implementation of VNADevice.h (the scriptable test device, the simulated
// instrument), it makes that implementation a VNADLL.dll that Ostrel.dll
// loads in place of the real one. The conventions are those the names
// state: the constructor and destructor thiscall (the object in ECX, and
// the constructor hands it back in EAX), get_State, Read and Write stdcall
// with the object as their first stack argument.
#include <new>

#include "VNADevice.h"

// thiscall on a free function is a documented GCC extension, which GCC
// nevertheless warns about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
extern "C" {

__attribute__((thiscall)) VNADevice* vnadll_export_construct(void* storage) {
    return new (storage) VNADevice();
}

__attribute__((thiscall)) void vnadll_export_destroy(VNADevice* device) { device->~VNADevice(); }

int __stdcall vnadll_export_get_state(VNADevice* device) { return device->get_State(); }

bool __stdcall vnadll_export_read(VNADevice* device, _VNA_RXBUFFER* buffer) {
    return device->Read(buffer);
}

bool __stdcall vnadll_export_write(VNADevice* device, _VNA_TXBUFFER* buffer, int length) {
    return device->Write(buffer, length);
}

}  // extern "C"
#pragma GCC diagnostic pop

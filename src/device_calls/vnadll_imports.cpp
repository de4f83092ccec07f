// The device library as Ostrel.dll imports it from VNADLL.dll: five members
// of VNADevice under the names their C++ compiler gave them. The constructor
// and destructor are thiscall (the object in ECX), and the constructor hands
// the object back in EAX; get_State, Read and Write are stdcall members,
// which take the object as their first stack argument. They are declared
// here as free functions bound to those names, and reached through the
// import library built from device_library/VNADLL.def.
#include "device_calls/device_calls.h"

#define OSTREL_IMPORTED_AS(name) __asm__("\"" name "\"")

// thiscall on a free function is a documented GCC extension, which GCC
// nevertheless warns about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
extern "C" {

__attribute__((thiscall)) VNADevice* vnadll_construct(void* storage)
    OSTREL_IMPORTED_AS("??0VNADevice@@QAE@XZ");
__attribute__((thiscall)) void vnadll_destroy(VNADevice* device)
    OSTREL_IMPORTED_AS("??1VNADevice@@QAE@XZ");
int __stdcall vnadll_get_state(VNADevice* device)
    OSTREL_IMPORTED_AS("?get_State@VNADevice@@QAGHXZ");
bool __stdcall vnadll_read(VNADevice* device, _VNA_RXBUFFER* buffer)
    OSTREL_IMPORTED_AS("?Read@VNADevice@@QAG_NPAU_VNA_RXBUFFER@@@Z");
bool __stdcall vnadll_write(VNADevice* device, _VNA_TXBUFFER* buffer, int length)
    OSTREL_IMPORTED_AS("?Write@VNADevice@@QAG_NPAT_VNA_TXBUFFER@@H@Z");

}  // extern "C"
#pragma GCC diagnostic pop

namespace ostrel {

VNADevice* vnadevice_construct(void* storage) { return vnadll_construct(storage); }

void vnadevice_destroy(VNADevice* device) { vnadll_destroy(device); }

int vnadevice_get_state(VNADevice* device) { return vnadll_get_state(device); }

bool vnadevice_read(VNADevice* device, _VNA_RXBUFFER* buffer) {
    return vnadll_read(device, buffer);
}

bool vnadevice_write(VNADevice* device, _VNA_TXBUFFER* frame, int length) {
    return vnadll_write(device, frame, length);
}

}  // namespace ostrel

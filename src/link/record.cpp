// The instrument record's exported constructor and destructor.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "link/device_link.h"
#include "link/live_records.h"
#include "link/record.h"

// Callers allocate records themselves through the exported constructor, so
// the layout is part of the interface.
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(VNADeviceHelper, magic) == 0, "record layout");
static_assert(offsetof(VNADeviceHelper, device) == 4, "record layout");
static_assert(offsetof(VNADeviceHelper, replyValid) == 8, "record layout");
static_assert(offsetof(VNADeviceHelper, reply) == 9, "record layout");
static_assert(offsetof(VNADeviceHelper, cfpMode) == 264, "record layout");
static_assert(offsetof(VNADeviceHelper, ddsFrame) == 265, "record layout");
static_assert(offsetof(VNADeviceHelper, ddsSynced) == 280, "record layout");
static_assert(offsetof(VNADeviceHelper, adcSpeed) == 284, "record layout");
static_assert(sizeof(VNADeviceHelper) == 292, "record layout");
#endif
static_assert(sizeof(_VNA_TXBUFFER) == 15 && sizeof(_VNA_RXBUFFER) == 255, "buffer sizes");

VNADeviceHelper::VNADeviceHelper() {
    void* storage = ::operator new(sizeof(VNADevice), std::nothrow);
    device = storage != nullptr ? ostrel::device_construct(storage) : nullptr;
    magic = ostrel::kHandleMagic;
    replyValid = 0;
    // The frames start zeroed so that nothing uninitialised ever reaches the
    // instrument, even when the kept DDS frame is sent before it was built.
    std::memset(reply.bytes, 0, sizeof reply.bytes);
    cfpMode = 1;
    std::memset(ddsFrame.bytes, 0, sizeof ddsFrame.bytes);
    ddsSynced = 0;
    adcSpeed[0] = 0;
    adcSpeed[1] = 0;
    ostrel::live_records_add(this);
}

VNADeviceHelper::~VNADeviceHelper() {
    magic = 0;
    ostrel::live_records_remove(this);
    if (device != nullptr) {
        ostrel::device_destroy(device);
        ::operator delete(static_cast<void*>(device));
    }
}

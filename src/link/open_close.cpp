// Opening and closing an instrument, and the library's version.
#include <new>

#include "link/device_link.h"
#include "link/live_records.h"
#include "link/record.h"
#include "link/record_pool.h"

namespace {

// Records OstrelOpen makes stand in slots of the library's record pool.
void release_record(VNADeviceHelper* record) {
    ostrel::PoolSlot* slot = ostrel::pool_slot_of(record);
    record->~VNADeviceHelper();
    ostrel::pool_release(slot);
}

VNADeviceHelper* open_failed(int32_t* errorCode) {
    if (errorCode != nullptr) *errorCode = OSTREL_NOT_OPENED;
    return nullptr;
}

}  // namespace

extern "C" {

OSTREL_API VNADeviceHelper* OSTREL_CALL OstrelOpen(uint32_t, uint32_t, uint32_t,
                                                   int32_t* errorCode) {
    ostrel::PoolSlot* slot = ostrel::pool_acquire();
    if (slot == nullptr) return open_failed(errorCode);
    VNADeviceHelper* record = new (slot->record) VNADeviceHelper();
    if (!ostrel::device_usable(record)) {
        release_record(record);
        return open_failed(errorCode);
    }
    if (errorCode != nullptr) *errorCode = OSTREL_OK;
    return record;
}

OSTREL_API int32_t OSTREL_CALL OstrelClose(VNADeviceHelper* handle) {
    VNADeviceHelper* record = ostrel::checked_record(handle);
    // A record the caller constructed itself lives in storage the library
    // did not allocate; releasing it would corrupt the caller's heap.
    if (record == nullptr || !ostrel::live_records_is_opened(record)) return OSTREL_BAD_HANDLE;
    release_record(record);
    return OSTREL_OK;
}

OSTREL_API int32_t OSTREL_CALL OstrelVersion(void) { return OSTREL_VERSION; }

}  // extern "C"

// Opening and closing an instrument, and the library's version.
#include <new>

#include "link/device_link.h"
#include "link/live_records.h"
#include "link/record.h"

namespace {

void release_record(VNADeviceHelper* record) {
    record->~VNADeviceHelper();
    ::operator delete(static_cast<void*>(record));
}

VNADeviceHelper* open_failed(int32_t* errorCode) {
    if (errorCode != nullptr) *errorCode = OSTREL_NOT_OPENED;
    return nullptr;
}

}  // namespace

extern "C" {

OSTREL_API VNADeviceHelper* OSTREL_CALL OstrelOpen(uint32_t, uint32_t, uint32_t,
                                                   int32_t* errorCode) {
    void* storage = ::operator new(sizeof(VNADeviceHelper), std::nothrow);
    if (storage == nullptr) return open_failed(errorCode);
    VNADeviceHelper* record = new (storage) VNADeviceHelper();
    // A record that could not join the live set would fail every handle
    // check, so it is refused like one without a device.
    if (!ostrel::live_records_contains(record) || !ostrel::device_usable(record)) {
        release_record(record);
        return open_failed(errorCode);
    }
    ostrel::live_records_mark_opened(record);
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

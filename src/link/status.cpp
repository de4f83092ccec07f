// OstrelStatus: polls for a reply carrying ADC data and holds it.
#include "link/device_link.h"
#include "link/record.h"
#include "link/reply_wait.h"

namespace {

// Kept out of OstrelStatus, so that answering from a held reply, the call a
// polling loop makes most, needs no stack frame.
__attribute__((noinline)) int32_t poll(VNADeviceHelper* record, uint32_t timeout) {
    if (!ostrel::device_usable(record)) return OSTREL_DEVICE_ERROR;
    return ostrel::reply_wait(record, timeout, ostrel::WaitKind::StatusPoll);
}

}  // namespace

extern "C" OSTREL_API int32_t OSTREL_CALL OstrelStatus(VNADeviceHelper* handle, uint32_t timeout,
                                                       uint32_t) {
    VNADeviceHelper* record = ostrel::checked_record(handle);
    if (record == nullptr) return OSTREL_BAD_HANDLE;
    if (record->replyValid) return OSTREL_OK;
    return poll(record, timeout);
}

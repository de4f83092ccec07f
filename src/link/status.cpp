// OstrelStatus: polls for a reply carrying ADC data and holds it.
#include "link/device_link.h"
#include "link/record.h"
#include "link/reply_wait.h"

extern "C" OSTREL_API int32_t OSTREL_CALL OstrelStatus(VNADeviceHelper* handle, uint32_t timeout,
                                                       uint32_t) {
    VNADeviceHelper* record = ostrel::checked_record(handle);
    if (record == nullptr) return OSTREL_BAD_HANDLE;
    if (record->replyValid) return OSTREL_OK;
    if (!ostrel::device_usable(record)) return OSTREL_DEVICE_ERROR;
    return ostrel::reply_wait(record, timeout, ostrel::WaitKind::StatusPoll);
}

// OstrelResetDDS: three reset frames built in turn in the record's DDS
// frame, then four replies taken off the device and dropped.
#include "link/device_link.h"
#include "link/record.h"
#include "protocol/frames.h"

namespace {

constexpr int kResetReplies = 4;

bool send_kept_frame(VNADeviceHelper* record) {
    return ostrel::device_send(record, &record->ddsFrame, ostrel::kCommandFrameLength);
}

}  // namespace

extern "C" OSTREL_API int32_t OSTREL_CALL OstrelResetDDS(VNADeviceHelper* handle) {
    VNADeviceHelper* record = ostrel::checked_record(handle);
    if (record == nullptr) return OSTREL_BAD_HANDLE;

    // A failed send stops the sequence and leaves its frame in the record.
    ostrel::build_first_reset_frame(&record->ddsFrame);
    if (!send_kept_frame(record)) return OSTREL_DEVICE_ERROR;
    ostrel::make_second_reset_frame(&record->ddsFrame);
    if (!send_kept_frame(record)) return OSTREL_DEVICE_ERROR;
    ostrel::make_third_reset_frame(&record->ddsFrame);
    if (!send_kept_frame(record)) return OSTREL_DEVICE_ERROR;

    // Synchronised once the last frame is out, whatever the reads bring;
    // nothing ever clears the flag.
    record->ddsSynced = 1;

    // The replies are read into a scratch buffer and never looked at; the
    // reply cache is not touched.
    _VNA_RXBUFFER scratch;
    for (int i = 0; i < kResetReplies; ++i) {
        if (!ostrel::device_receive(record, &scratch)) return OSTREL_DEVICE_ERROR;
    }
    return OSTREL_OK;
}

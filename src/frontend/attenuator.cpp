// OstrelSetAtten: sets the step attenuator with one 6-byte attenuator frame.
// It keeps nothing in the record, reads no reply and writes no time stamp.
#include "link/device_link.h"
#include "link/record.h"
#include "protocol/frames.h"

extern "C" OSTREL_API int32_t OSTREL_CALL OstrelSetAtten(VNADeviceHelper* handle,
                                                         int32_t attenuation) {
    VNADeviceHelper* record = ostrel::checked_record(handle);
    if (record == nullptr) return OSTREL_BAD_HANDLE;
    _VNA_TXBUFFER frame;
    ostrel::build_attenuator_frame(&frame, attenuation);
    return ostrel::device_send(record, &frame, ostrel::kAttenuatorFrameLength)
               ? OSTREL_OK
               : OSTREL_DEVICE_ERROR;
}

// OstrelStartADC and OstrelRaiseADCnCS: both send the same ADC start frame.
// They differ in when the time stamp is taken (after a successful send, or
// before any send) and in the reply cache (given up, or kept).
#include "adc/adc_start.h"

#include "link/clock.h"
#include "link/device_link.h"
#include "link/record.h"
#include "protocol/frames.h"

namespace ostrel {

int32_t adc_start(VNADeviceHelper* record, std::uint32_t delay, std::uint32_t* timeStamp,
                  std::int32_t selector) {
    _VNA_TXBUFFER frame;
    if (!build_adc_start_frame(&frame, delay, selector, record->adcSpeed)) {
        return OSTREL_BAD_SELECTOR;
    }
    if (!device_send(record, &frame, kCommandFrameLength)) return OSTREL_DEVICE_ERROR;
    // The next result must come from a reply to this start, not an older one.
    record->replyValid = 0;
    if (time_stamp_wanted(timeStamp)) *timeStamp = clock_read();
    return OSTREL_OK;
}

}  // namespace ostrel

extern "C" {

OSTREL_API int32_t OSTREL_CALL OstrelStartADC(VNADeviceHelper* handle, uint32_t, uint32_t delay,
                                              uint32_t, uint32_t* timeStamp, int32_t selector) {
    VNADeviceHelper* record = ostrel::checked_record(handle);
    if (record == nullptr) return OSTREL_BAD_HANDLE;
    return ostrel::adc_start(record, delay, timeStamp, selector);
}

OSTREL_API int32_t OSTREL_CALL OstrelRaiseADCnCS(VNADeviceHelper* handle, uint32_t,
                                                 uint32_t delay, uint32_t* timeStamp,
                                                 int32_t selector) {
    VNADeviceHelper* record = ostrel::checked_record(handle);
    if (record == nullptr) return OSTREL_BAD_HANDLE;
    _VNA_TXBUFFER frame;
    if (!ostrel::build_adc_start_frame(&frame, delay, selector, record->adcSpeed)) {
        return OSTREL_BAD_SELECTOR;
    }
    // Taken before the send, and kept whether or not the send succeeds.
    if (ostrel::time_stamp_wanted(timeStamp)) *timeStamp = ostrel::clock_read();
    if (!ostrel::device_send(record, &frame, ostrel::kCommandFrameLength)) {
        return OSTREL_DEVICE_ERROR;
    }
    return OSTREL_OK;
}

}  // extern "C"

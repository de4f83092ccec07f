// The two kept ADC speed codes: set and read by ADC selector. A code is kept
// whole; only its low five bits reach the instrument, in the next start frame.
#include "link/record.h"
#include "protocol/frames.h"

extern "C" {

OSTREL_API int32_t OSTREL_CALL OstrelSetADCSpeed(VNADeviceHelper* handle, int32_t speed,
                                                 int32_t selector) {
    VNADeviceHelper* record = ostrel::checked_record(handle);
    if (record == nullptr) return OSTREL_BAD_HANDLE;
    if (!ostrel::adc_selector_valid(selector)) return OSTREL_BAD_SELECTOR;
    if (selector != 2) record->adcSpeed[0] = speed;
    if (selector >= 2) record->adcSpeed[1] = speed;
    return OSTREL_OK;
}

// Selector 3 reads the first ADC's code: it is the one a start of both sends.
OSTREL_API int32_t OSTREL_CALL OstrelGetADCSpeed(VNADeviceHelper* handle, int32_t* speed,
                                                 int32_t selector) {
    VNADeviceHelper* record = ostrel::checked_record(handle);
    if (record == nullptr) return OSTREL_BAD_HANDLE;
    if (!ostrel::adc_selector_valid(selector)) return OSTREL_BAD_SELECTOR;
    if (speed != nullptr) *speed = record->adcSpeed[selector == 2 ? 1 : 0];
    return OSTREL_OK;
}

}  // extern "C"

// The start of an ADC conversion, shared by OstrelStartADC and the restart
// of the next conversion inside OstrelGetADCResult.
#ifndef OSTREL_ADC_ADC_START_H
#define OSTREL_ADC_ADC_START_H

#include <cstdint>

#include "ostrel.h"

namespace ostrel {

// A time-stamp pointer that receives a reading: neither null nor the
// all-ones value, which the start functions treat like null.
inline bool time_stamp_wanted(const std::uint32_t* timeStamp) {
    return timeStamp != nullptr && timeStamp != OSTREL_TIMESTAMP_SPECIAL;
}

// The record has passed the handle check. Builds the ADC start frame from
// delay, selector and the kept speed codes and sends it; after a successful
// send gives up any held reply and writes a clock reading through
// timeStamp. Returns OSTREL_OK, OSTREL_DEVICE_ERROR (send failed or no
// device: nothing changed) or OSTREL_BAD_SELECTOR (nothing sent or changed).
int32_t adc_start(VNADeviceHelper* record, std::uint32_t delay, std::uint32_t* timeStamp,
                  std::int32_t selector);

}  // namespace ostrel

#endif

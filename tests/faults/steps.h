// The steps the fault scenarios are made of: one exported call each, with
// the check of what that call must leave behind for every fault that can
// fall into it (a failed state query, send, read or allocation at each of
// its calls, or no fault at all).
#ifndef OSTREL_FAULT_STEPS_H
#define OSTREL_FAULT_STEPS_H

#include <cstdint>

#include "fault_runner.h"

namespace ostrel_test {

Step open_step();

// OstrelStatus with `timeout`; without a fault it answers `expected`, and
// when that is 0 the record holds `reply`.
Step status_step(std::uint32_t timeout, std::int32_t expected, const _VNA_RXBUFFER& reply);

struct DdsWords {
    std::uint32_t firstWord;
    std::int32_t firstPhase;
    std::int32_t firstPowerDown;
    std::uint32_t secondWord;
    std::int32_t secondPhase;
    std::int32_t secondPowerDown;
    // The control bytes the frame must carry for them.
    std::uint8_t firstControl;
    std::uint8_t secondControl;
};

// OstrelSetDDS; `buildOnly` passes the build-only time stamp.
Step set_dds_step(const DdsWords& words, bool buildOnly);
// OstrelDDSFQ_UD with an ordinary time stamp.
Step dds_update_step();
Step set_dds_cfp_step(std::int32_t cfp);
Step reset_dds_step();

// OstrelSetADCSpeed; the record's two codes are `kept` afterwards.
Step set_adc_speed_step(std::int32_t speed, std::int32_t selector, const std::int32_t (&kept)[2]);

// Bytes 1, 2 and 4 of the ADC start frame that must go out; the others are
// the fixed tag 0x55, 0x01 in byte 3 and zeros.
struct AdcStartBytes {
    std::uint8_t command;
    std::uint8_t settleCount;
    std::uint8_t control;
};
// OstrelStartADC with an ordinary time stamp.
Step start_adc_step(std::uint32_t delay, std::int32_t selector, const AdcStartBytes& frame);
// OstrelRaiseADCnCS with an ordinary time stamp.
Step raise_adc_step(std::uint32_t delay, std::int32_t selector, const AdcStartBytes& frame);

struct AdcCollect {
    std::uint32_t timeout;
    std::int32_t bitWidth;
    std::uint32_t restartDelay;
    std::int32_t selector;
    bool restart;  // false: the no-restart time stamp
    // The held reply's words, and what the call answers without a fault
    // (0, or 300 for both words from a reply that carries one).
    std::uint32_t firstWord;
    std::uint32_t secondWord;
    std::int32_t expected;
    // What it writes without a fault (kUnset: nothing) and the frame of the
    // next conversion it starts.
    std::uint32_t firstResult;
    std::uint32_t secondResult;
    std::int32_t bitWidthUsed;
    AdcStartBytes restartFrame;
};
Step get_adc_result_step(const AdcCollect& collect);

Step set_atten_step(std::int32_t attenuation);

}  // namespace ostrel_test

#endif

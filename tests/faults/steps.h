// The steps the fault scenarios are made of: one exported call each, with
// the check of what that call must leave behind for every fault that can
// fall into it (the failure tables of the interface's functions).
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
};

// OstrelSetDDS; `buildOnly` passes the build-only time stamp.
Step set_dds_step(const DdsWords& words, bool buildOnly);
// OstrelDDSFQ_UD with an ordinary time stamp.
Step dds_update_step();
Step set_dds_cfp_step(std::int32_t cfp);
Step reset_dds_step();

}  // namespace ostrel_test

#endif

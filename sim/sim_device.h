// The simulated device behind one VNADevice object: the instrument model,
// simulated time, the faults and the frame log. The VNADevice's storage holds a
// pointer to it; it is allocated when the VNADevice is constructed and
// nothing after that allocates.
#ifndef OSTREL_SIM_SIM_DEVICE_H
#define OSTREL_SIM_SIM_DEVICE_H

#include "VNADevice.h"
#include "instrument.h"
#include "random.h"
#include "settings.h"
#include "sim_clock.h"
#include "frame_log.h"

namespace sim {

// How long a Read waits when no reply is owed and no conversion runs, in
// simulated microseconds, before it answers false: the device library's own
// read time-out.
constexpr Micros kIdleReadMicroseconds = 100000;

struct SimDevice {
    Instrument instrument;
    SimClock clock;
    FrameLog frameLog;
    Random faults;
    bool usable = false;  // the settings were understood and the frame log opened
    long writeCalls = 0;
    long readCalls = 0;
    long dataRepliesDue = 0;
};

// The simulated device of a VNADevice; null when its allocation failed.
SimDevice* sim_device_of(VNADevice* device);

}  // namespace sim

#endif

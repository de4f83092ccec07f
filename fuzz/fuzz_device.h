// The fuzz target's VNADevice: what the target needs of a device and no
// more, kept in the object's own storage, so that constructing one costs no
// allocation and a run stays short. Its state, the outcome of the next Write
// and the next Read, and the reply that Read hands out are the target's to
// set; after every Read and Write the target's hook runs and chooses what
// comes next.
#ifndef OSTREL_FUZZ_FUZZ_DEVICE_H
#define OSTREL_FUZZ_FUZZ_DEVICE_H

#include "ostrel.h"

namespace ostrel_fuzz {

struct FuzzDevice {
    int state = 1;
    bool writeResult = true;
    bool readOk = true;
    _VNA_RXBUFFER reply = {};
};

struct DeviceHooks {
    // After Read has handed out reply (when readOk).
    void (*onRead)(FuzzDevice& device) = nullptr;
    // After Write has taken the frame, before it answers: the answer is the
    // writeResult that stood before the hook ran.
    void (*onWrite)(FuzzDevice& device, const _VNA_TXBUFFER& frame, int length) = nullptr;
};

// The settings copied into every device constructed from now on.
FuzzDevice& next_device();
DeviceHooks& device_hooks();
// The device behind a record (its device must not be null).
FuzzDevice& device_of(VNADeviceHelper* record);
int live_devices();

}  // namespace ostrel_fuzz

#endif

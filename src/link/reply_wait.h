// The reply wait: reads reply frames until one carries the data-ready flag
// (it is then held in the record's reply cache) or the time-out passes.
#ifndef OSTREL_LINK_REPLY_WAIT_H
#define OSTREL_LINK_REPLY_WAIT_H

#include <cstdint>

#include "ostrel.h"

namespace ostrel {

enum class WaitKind {
    // Returns OSTREL_NOT_READY when timeout is 0 and the first reply carries
    // no data.
    StatusPoll,
    // Goes on reading until data arrives or the clock has moved past
    // timeout; never answers OSTREL_NOT_READY.
    Ordinary,
};

// The caller has checked the handle, found no reply held and the device
// usable (device_usable). Returns OSTREL_OK (reply held), OSTREL_NOT_READY (status poll
// only) or OSTREL_DEVICE_ERROR (a read failed or the time-out passed). The
// time-out is looked at only after a reply without data; elapsed time is
// taken modulo 2^32, so a clock wrap does not disturb it.
int32_t reply_wait(VNADeviceHelper* record, std::uint32_t timeout, WaitKind kind);

}  // namespace ostrel

#endif

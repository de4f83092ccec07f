/*
 * Receives each frame into a local buffer and copies it to the record only once it carries data,
 * setting replyValid after the copy.
 */
#include "link/reply_wait.h"

#include <cstring>

#include "link/clock.h"
#include "link/device_link.h"
#include "protocol/frames.h"

namespace ostrel {

int32_t reply_wait(VNADeviceHelper* record, std::uint32_t timeout, WaitKind kind) {
    const std::uint32_t start = clock_read();
    _VNA_RXBUFFER scratch;
    for (;;) {
        if (!device_receive(record, &scratch)) return OSTREL_DEVICE_ERROR;
        if (reply_has_data(&scratch)) {
            std::memcpy(record->reply.bytes, scratch.bytes, sizeof scratch.bytes);
            record->replyValid = 1;
            return OSTREL_OK;
        }
        if (kind == WaitKind::StatusPoll && timeout == 0) return OSTREL_NOT_READY;
        const std::uint32_t elapsed = clock_read() - start;
        // Strictly greater, so an Ordinary wait with timeout 0 reads again while the clock still
        // equals start.
        if (elapsed > timeout) return OSTREL_DEVICE_ERROR;
    }
}

}  // namespace ostrel

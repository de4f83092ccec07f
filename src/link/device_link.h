// The library's one door to the device: every exchange with the instrument
// goes through these calls, so that what makes a device usable and what a
// record without a device means are decided here alone.
#ifndef OSTREL_LINK_DEVICE_LINK_H
#define OSTREL_LINK_DEVICE_LINK_H

#include "device_calls/device_calls.h"
#include "ostrel.h"

namespace ostrel {

// The one state in which the device takes frames and gives replies.
constexpr int kDeviceUsableState = 1;

// Constructs a VNADevice in storage the record allocated.
inline VNADevice* device_construct(void* storage) { return vnadevice_construct(storage); }
// Runs the VNADevice's destructor; the record releases the storage.
inline void device_destroy(VNADevice* device) { vnadevice_destroy(device); }

// The record has a device, and the device, asked now, says it is usable.
inline bool device_usable(VNADeviceHelper* record) {
    return record->device != nullptr && vnadevice_get_state(record->device) == kDeviceUsableState;
}

// Writes the first `length` bytes of frame. A record without a device has
// nowhere to send it: that counts as a failed send.
inline bool device_send(VNADeviceHelper* record, _VNA_TXBUFFER* frame, int length) {
    return record->device != nullptr && vnadevice_write(record->device, frame, length);
}

// Reads one reply frame into buffer; a record without a device reads none.
inline bool device_receive(VNADeviceHelper* record, _VNA_RXBUFFER* buffer) {
    return record->device != nullptr && vnadevice_read(record->device, buffer);
}

}  // namespace ostrel

#endif

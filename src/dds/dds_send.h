// Sending the record's DDS frame: the one send shared by loading and the
// reset sequence.
#ifndef OSTREL_DDS_DDS_SEND_H
#define OSTREL_DDS_DDS_SEND_H

#include "link/device_link.h"
#include "link/frames.h"
#include "ostrel.h"

namespace ostrel {

// Writes ddsFrame, all 15 bytes, as it stands. A record without a device
// has nowhere to send it: that counts as a failed send.
inline bool send_dds_frame(VNADeviceHelper* record) {
    return record->device != nullptr &&
           device_write(record->device, &record->ddsFrame, kCommandFrameLength);
}

}  // namespace ostrel

#endif

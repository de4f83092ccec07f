// Loading both synthesisers: OstrelSetDDS builds the DDS load frame in the
// record and sends it; OstrelDDSFQ_UD sends the kept frame again.
#include "link/clock.h"
#include "link/device_link.h"
#include "link/record.h"
#include "protocol/frames.h"

namespace {

// Sends the kept frame and, after the send has returned, writes the clock
// reading through timeStamp when it is not null. A failed send writes no
// time stamp.
int32_t send_and_stamp(VNADeviceHelper* record, uint32_t* timeStamp) {
    if (!ostrel::device_send(record, &record->ddsFrame, ostrel::kCommandFrameLength)) {
        return OSTREL_DEVICE_ERROR;
    }
    if (timeStamp != nullptr) *timeStamp = ostrel::clock_read();
    return OSTREL_OK;
}

}  // namespace

extern "C" {

OSTREL_API int32_t OSTREL_CALL OstrelSetDDS(VNADeviceHelper* handle, uint32_t firstTuningWord,
                                            int32_t firstPhase, int32_t firstPowerDown,
                                            uint32_t secondTuningWord, int32_t secondPhase,
                                            int32_t secondPowerDown, uint32_t* timeStamp) {
    VNADeviceHelper* record = ostrel::checked_record(handle);
    if (record == nullptr) return OSTREL_BAD_HANDLE;
    // The command byte is fixed now, from cfpMode as it stands: a later
    // change of cfpMode does not reach a frame already built.
    ostrel::build_dds_frame(&record->ddsFrame, ostrel::dds_load_command(record->cfpMode != 0),
                            ostrel::dds_control_byte(firstPhase, firstPowerDown),
                            firstTuningWord,
                            ostrel::dds_control_byte(secondPhase, secondPowerDown),
                            secondTuningWord);
    // Build only: the frame waits in the record for OstrelDDSFQ_UD.
    if (timeStamp == OSTREL_BUILD_ONLY) return OSTREL_OK;
    return send_and_stamp(record, timeStamp);
}

OSTREL_API int32_t OSTREL_CALL OstrelDDSFQ_UD(VNADeviceHelper* handle, uint32_t* timeStamp) {
    VNADeviceHelper* record = ostrel::checked_record(handle);
    if (record == nullptr) return OSTREL_BAD_HANDLE;
    if (timeStamp == OSTREL_BUILD_ONLY) return OSTREL_OK;
    // Before the first load or reset the record holds no frame (its bytes
    // start zeroed): there is nothing to update, and 15 zero bytes are no
    // frame the instrument knows. Nothing is sent, as after a failed send.
    if (record->ddsFrame.bytes[ostrel::kTagByte] != ostrel::kCommandTag) return OSTREL_DEVICE_ERROR;
    return send_and_stamp(record, timeStamp);
}

}  // extern "C"

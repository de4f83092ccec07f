// The two DDS flags of the record: cfpMode, which picks the command byte of
// the next DDS load frame, and ddsSynced, which the reset sequence sets.
#include "link/record.h"

extern "C" {

OSTREL_API int32_t OSTREL_CALL OstrelSetDDSCFP(VNADeviceHelper* handle, int32_t cfp) {
    VNADeviceHelper* record = ostrel::checked_record(handle);
    if (record == nullptr) return OSTREL_BAD_HANDLE;
    record->cfpMode = cfp != 0 ? 1 : 0;
    return OSTREL_OK;
}

OSTREL_API int32_t OSTREL_CALL OstrelGetDDSCFP(VNADeviceHelper* handle, int32_t* cfp) {
    VNADeviceHelper* record = ostrel::checked_record(handle);
    if (record == nullptr) return OSTREL_BAD_HANDLE;
    if (cfp != nullptr) *cfp = record->cfpMode != 0 ? 1 : 0;
    return OSTREL_OK;
}

OSTREL_API int32_t OSTREL_CALL OstrelGetDDSSync(VNADeviceHelper* handle, int32_t* synced) {
    VNADeviceHelper* record = ostrel::checked_record(handle);
    if (record == nullptr) return OSTREL_BAD_HANDLE;
    if (synced != nullptr) *synced = record->ddsSynced != 0 ? 1 : 0;
    return OSTREL_OK;
}

}  // extern "C"

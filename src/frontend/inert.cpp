// The entry points that do nothing in this library. Each is an export of its
// own and answers at once with its fixed result. None checks a handle, writes
// through a pointer, calls the device, reads the clock or touches any state,
// so any thread may call them at any time with any arguments; only
// OstrelSetPredefinedControlSignalMapping reads one.
#include "ostrel.h"

extern "C" {

OSTREL_API int32_t OSTREL_CALL OstrelModifyCtrlPort(VNADeviceHelper*, uint32_t, uint32_t,
                                                    uint32_t) {
    return OSTREL_OK;
}

OSTREL_API int32_t OSTREL_CALL OstrelModifyOutPort(VNADeviceHelper*, uint32_t, uint32_t,
                                                   uint32_t) {
    return OSTREL_OK;
}

OSTREL_API int32_t OSTREL_CALL OstrelIdleDDSPowerDown(VNADeviceHelper*, uint32_t, uint32_t,
                                                      uint32_t) {
    return OSTREL_OK;
}

OSTREL_API int32_t OSTREL_CALL OstrelReadStatusPort(VNADeviceHelper*) { return OSTREL_OK; }

OSTREL_API int32_t OSTREL_CALL OstrelDDSPowerDown(VNADeviceHelper*) { return OSTREL_OK; }

OSTREL_API int32_t OSTREL_CALL OstrelGetnsPerOut(VNADeviceHelper*) { return 1; }

OSTREL_API int32_t OSTREL_CALL OstrelSetTestSetSw(VNADeviceHelper*, uint32_t) { return OSTREL_OK; }

OSTREL_API int32_t OSTREL_CALL OstrelSetADCControlSignalMapping(VNADeviceHelper*, uint32_t) {
    return OSTREL_OK;
}

OSTREL_API int32_t OSTREL_CALL OstrelGetADCControlSignalMapping(VNADeviceHelper*, int32_t*) {
    return OSTREL_OK;
}

OSTREL_API int32_t OSTREL_CALL OstrelSetAttenControlSignalMapping(VNADeviceHelper*, uint32_t) {
    return OSTREL_OK;
}

OSTREL_API int32_t OSTREL_CALL OstrelGetAttenControlSignalMapping(VNADeviceHelper*, int32_t*) {
    return OSTREL_OK;
}

OSTREL_API int32_t OSTREL_CALL OstrelSetDDSControlSignalMapping(VNADeviceHelper*, uint32_t) {
    return OSTREL_OK;
}

OSTREL_API int32_t OSTREL_CALL OstrelGetDDSControlSignalMapping(VNADeviceHelper*, int32_t*) {
    return OSTREL_OK;
}

OSTREL_API int32_t OSTREL_CALL OstrelSetTestSetSwControlSignalMapping(VNADeviceHelper*,
                                                                      uint32_t) {
    return OSTREL_OK;
}

OSTREL_API int32_t OSTREL_CALL OstrelGetTestSetSwControlSignalMapping(VNADeviceHelper*,
                                                                      int32_t*) {
    return OSTREL_OK;
}

// Only mapping 0 is known; every other bit pattern, negative ones included,
// is refused.
OSTREL_API int32_t OSTREL_CALL OstrelSetPredefinedControlSignalMapping(VNADeviceHelper*,
                                                                       int32_t mapping) {
    return mapping == 0 ? OSTREL_OK : OSTREL_BAD_MAPPING;
}

OSTREL_API void OSTREL_CALL OstrelRFVectorFromDetectorMeasurements(uint32_t, uint32_t, uint32_t,
                                                                   uint32_t, uint32_t, uint32_t) {}

}  // extern "C"

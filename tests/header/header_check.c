/* Compiled on its own as C and as C++ with every warning an error: the public
 * header must stand alone in both languages and in every standard a caller
 * may use. */
#include "ostrel.h"

int32_t ostrel_header_check(VNADeviceHelper* handle);

int32_t ostrel_header_check(VNADeviceHelper* handle) {
    uint32_t stamp = 0;
    uint32_t word = 0;
    int32_t used = 0;
    int32_t range = 0;
    int32_t code = OstrelSetDDS(handle, 1, 0, 0, 2, 0, 0, OSTREL_BUILD_ONLY);
    if (code == OSTREL_OK) code = OstrelSetAtten(handle, 0);
    if (code == OSTREL_OK) code = OstrelStartADC(handle, 0, 100, 0, &stamp, OSTREL_ADC_BOTH);
    if (code == OSTREL_OK) {
        code = OstrelGetADCResult(handle, 1000, &word, 27, &used, 0, 100, OSTREL_NO_RESTART,
                                  OSTREL_ADC_FIRST, &word);
    }
    OstrelRFVectorFromDetectorMeasurements(0, 0, 0, 0, 0, 0);
    return code == OSTREL_OK ? OstrelADCResultTouVolts(word, 0, &range)
                             : (int32_t)sizeof(VNADeviceHelper);
}

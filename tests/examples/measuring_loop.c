#include <stdio.h>

#include "ostrel.h"

int main(void) {
    const uint32_t referenceClock = 180000000; /* Hz */
    int32_t error = 0;
    VNADeviceHelper* vna = OstrelOpen(0, 0, 0, &error);
    if (vna == NULL) {
        fprintf(stderr, "no instrument (error code %d)\n", (int)error);
        return 1;
    }
    int32_t code = OstrelResetDDS(vna);
    if (code == OSTREL_OK) code = OstrelSetAtten(vna, 0);
    if (code == OSTREL_OK) code = OstrelSetADCSpeed(vna, 5, OSTREL_ADC_FIRST);

    for (uint32_t hz = 1000000; code == OSTREL_OK && hz <= 10000000; hz += 1000000) {
        /* Load the synthesisers first, then start the point's first conversion. */
        uint32_t word = OstrelFreqToTW(referenceClock, hz);
        uint32_t stamp = 0;
        code = OstrelSetDDS(vna, word, 0, 0, word, 0, 0, NULL);
        if (code == OSTREL_OK) code = OstrelStartADC(vna, 0, 500, 0, &stamp, OSTREL_ADC_FIRST);

        /* Average four readings: wait up to 100 ms, keep 27 bits; each collection
         * starts the next conversion (settling 500 us), the last one starts none. */
        int64_t sum = 0;
        for (int i = 0; code == OSTREL_OK && i < 4; ++i) {
            uint32_t* next = i < 3 ? &stamp : OSTREL_NO_RESTART;
            uint32_t result = 0;
            int32_t range = 0;
            code = OstrelGetADCResult(vna, 100000, &result, 27, NULL, 0, 500, next,
                                      OSTREL_ADC_FIRST, NULL);
            if (code == OSTREL_OK) sum += OstrelADCResultTouVolts(result, 0, &range);
        }
        if (code == OSTREL_OK) printf("%lu Hz: %ld uV\n", (unsigned long)hz, (long)(sum / 4));
    }
    if (code != OSTREL_OK) fprintf(stderr, "stopped with result code %d\n", (int)code);
    OstrelClose(vna);
    return code == OSTREL_OK ? 0 : 1;
}

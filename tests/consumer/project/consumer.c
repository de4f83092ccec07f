/* A measuring program in a few lines, built against an installed Ostrel:
 * one reading of the first ADC with both synthesisers at 10 MHz. */
#include <ostrel.h>
#include <stdio.h>

int main(void) {
    int32_t error = -1;
    VNADeviceHelper* vna = OstrelOpen(0, 0, 0, &error);
    if (vna == NULL) {
        fprintf(stderr, "no instrument (error code %d)\n", (int)error);
        return 1;
    }
    uint32_t word = OstrelFreqToTW(180000000, 10000000);
    uint32_t result = 0;
    int32_t range = 0;
    int32_t code = OstrelResetDDS(vna);
    if (code == OSTREL_OK) code = OstrelSetDDS(vna, word, 0, 0, word, 0, 0, NULL);
    if (code == OSTREL_OK) code = OstrelStartADC(vna, 0, 500, 0, NULL, OSTREL_ADC_FIRST);
    if (code == OSTREL_OK)
        code = OstrelGetADCResult(vna, 1000000, &result, 32, NULL, 0, 0,
                                  OSTREL_NO_RESTART, OSTREL_ADC_FIRST, NULL);
    if (code == OSTREL_OK)
        printf("Ostrel %d, 10 MHz: %ld uV\n", (int)OstrelVersion(),
               (long)OstrelADCResultTouVolts(result, 0, &range));
    else
        fprintf(stderr, "stopped with result code %d\n", (int)code);
    OstrelClose(vna);
    return code == OSTREL_OK && OstrelVersion() == OSTREL_VERSION ? 0 : 1;
}

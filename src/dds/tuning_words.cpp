// Conversions between a frequency and a DDS tuning word for a reference
// clock, after frequency = tuningWord * referenceClock / 2^32. Both truncate.
#include "ostrel.h"

extern "C" {

// The quotient is taken unsigned for every frequency, so a frequency with
// bit 31 set converts like any other. A zero clock has no quotient; it
// answers 0.
OSTREL_API uint32_t OSTREL_CALL OstrelFreqToTW(uint32_t referenceClock, uint32_t frequency) {
    if (referenceClock == 0) return 0;
    uint64_t dividend = static_cast<uint64_t>(frequency) << 32;
    return static_cast<uint32_t>(dividend / referenceClock);
}

// The product of two 32-bit values always fits in 64 bits.
OSTREL_API uint32_t OSTREL_CALL OstrelTWToFreq(uint32_t referenceClock, uint32_t tuningWord) {
    uint64_t product = static_cast<uint64_t>(referenceClock) * tuningWord;
    return static_cast<uint32_t>(product >> 32);
}

}  // extern "C"

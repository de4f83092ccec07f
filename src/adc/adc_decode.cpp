// The result word decoders. A word holds the sign in bit 29 (set: zero or
// positive) and a 24-bit result in bits 28-5; bits 29 and 28 both clear
// mean below the range, both set above it. Other bits are not read.
#include <cstdint>

#include "ostrel.h"

extern "C" {

// Within the range the count is the 25-bit field of bits 29-5 less 2^24:
// sign set gives 0..8388607, sign clear -8388608..-1.
OSTREL_API int32_t OSTREL_CALL OstrelADCResultToCounts(uint32_t resultWord, uint32_t,
                                                       int32_t* rangeFlag) {
    std::int32_t range = 0;
    std::int32_t count = 0;
    switch ((resultWord >> 28) & 0x3) {
        case 0x0: range = -1; break;
        case 0x3: range = +1; break;
        default:
            count = static_cast<std::int32_t>((resultWord >> 5) & 0x1FFFFFF) - (std::int32_t{1} << 24);
            break;
    }
    if (rangeFlag != nullptr) *rangeFlag = range;
    return count;
}

// count * -2,500,000 / 2^24, rounded toward minus infinity by the
// arithmetic shift: the full count range maps to +-1,250,000 uV. An
// out-of-range word has the count 0 and so gives 0 uV.
OSTREL_API int32_t OSTREL_CALL OstrelADCResultTouVolts(uint32_t resultWord, uint32_t reserved,
                                                       int32_t* rangeFlag) {
    const std::int64_t count = OstrelADCResultToCounts(resultWord, reserved, rangeFlag);
    return static_cast<std::int32_t>((count * -2500000) >> 24);
}

}  // extern "C"

// The instrument's ADC timing, which a device library backend models and a
// caller may plan with (time-outs, sweep times): how long a conversion takes
// at each ADC speed code (bits 4-0 of the ADC control byte): 160 ms at code
// 0, halving with every code up to code 9; codes 9 to 31 all give the
// fastest rate. Faster conversions are noisier: the noise grows with the
// square root of the rate.
//
//   code   0       1      2      3      4      5     6       7       8      9..31
//   time   160 ms  80 ms  40 ms  20 ms  10 ms  5 ms  2.5 ms  1.25 ms 625 us 312 us
#ifndef OSTREL_DEVICE_CONVERSION_TIME_H
#define OSTREL_DEVICE_CONVERSION_TIME_H

#include <cmath>
#include <cstdint>

namespace adc_timing {

constexpr int kFastestSpeedCode = 9;

inline int effective_speed_code(int code) {
    const int low = code & 0x1F;
    return low < kFastestSpeedCode ? low : kFastestSpeedCode;
}

inline std::int64_t conversion_microseconds(int code) {
    return std::int64_t{160000} >> effective_speed_code(code);
}

inline double noise_factor(int code) {
    return std::sqrt(static_cast<double>(1 << effective_speed_code(code)));
}

}  // namespace adc_timing

#endif

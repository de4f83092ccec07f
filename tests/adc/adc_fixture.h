// What the ADC tests share beyond the open instrument: the check of a
// written ADC start frame.
#ifndef OSTREL_TEST_ADC_FIXTURE_H
#define OSTREL_TEST_ADC_FIXTURE_H

#include "fixture.h"
#include "out_parameters.h"

namespace ostrel_test {

// An ADC start frame, all 15 bytes: the bytes after the control byte are 0.
inline void expect_adc_start_frame(const WrittenFrame& frame, int command, int settleCount,
                                   int control) {
    EXPECT_EQ(frame.length, 15);
    EXPECT_EQ(frame.bytes[0], 0x55);
    EXPECT_EQ(frame.bytes[1], command);
    EXPECT_EQ(frame.bytes[2], settleCount);
    EXPECT_EQ(frame.bytes[3], 0x01);
    EXPECT_EQ(frame.bytes[4], control);
    for (int i = 5; i < 15; ++i) EXPECT_EQ(frame.bytes[i], 0) << "byte " << i;
}

}  // namespace ostrel_test

#endif

// What the ADC tests share: an open instrument, a way to hold a reply, and
// the check of a written ADC start frame.
#ifndef OSTREL_TEST_ADC_FIXTURE_H
#define OSTREL_TEST_ADC_FIXTURE_H

#include "allocation_faults.h"
#include "fixture.h"

namespace ostrel_test {

class AdcTest : public InstrumentTest {
protected:
    void SetUp() override {
        InstrumentTest::SetUp();
        handle = open();
        dev = &device(handle);
    }

    // Puts a reply into the reply cache the way a caller does: by polling.
    void hold(const _VNA_RXBUFFER& reply) {
        dev->scriptRead(reply);
        ASSERT_EQ(OstrelStatus(handle, 0, 0), OSTREL_OK);
        ASSERT_EQ(handle->replyValid, 1);
    }

    VNADeviceHelper* handle = nullptr;
    TestDevice* dev = nullptr;
};

// A record whose device could not be allocated; destroy it with
// ~VNADeviceHelper().
inline VNADeviceHelper* construct_record_without_device(void* storage) {
    fail_nothrow_allocation_at(1);  // the device's storage
    VNADeviceHelper* record = new (storage) VNADeviceHelper();
    fail_nothrow_allocation_at(0);
    return record;
}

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

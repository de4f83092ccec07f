// A record whose device could not be made: every DDS call that needs the
// device answers 2; building without sending and the flags still work.
#include <cstring>
#include <new>

#include "allocation_faults.h"
#include "fixture.h"

namespace ostrel_test {
namespace {

class DdsNoDeviceTest : public InstrumentTest {};

TEST_F(DdsNoDeviceTest, DeviceCallsAnswerDeviceError) {
    alignas(VNADeviceHelper) unsigned char storage[sizeof(VNADeviceHelper)];
    fail_nothrow_allocation_at(1);  // the device's storage
    VNADeviceHelper* record = new (storage) VNADeviceHelper();
    fail_nothrow_allocation_at(0);
    ASSERT_EQ(record->device, nullptr);

    uint32_t stamp = 0xDEADBEEF;
    EXPECT_EQ(OstrelSetDDS(record, 0x01020304, 1, 0, 0x05060708, 2, 0, OSTREL_TIMESTAMP_SPECIAL),
              OSTREL_OK);
    const unsigned char built[15] = {0x55, 0x40, 0, 0, 0, 0x10, 0x05, 0x06,
                                     0x07, 0x08, 0x08, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(std::memcmp(record->ddsFrame.bytes, built, 15), 0);
    EXPECT_EQ(OstrelDDSFQ_UD(record, OSTREL_TIMESTAMP_SPECIAL), OSTREL_OK);

    EXPECT_EQ(OstrelSetDDS(record, 1, 2, 3, 4, 5, 6, &stamp), OSTREL_DEVICE_ERROR);
    EXPECT_EQ(OstrelDDSFQ_UD(record, &stamp), OSTREL_DEVICE_ERROR);
    EXPECT_EQ(stamp, 0xDEADBEEFu);

    int32_t synced = -7;
    EXPECT_EQ(OstrelResetDDS(record), OSTREL_DEVICE_ERROR);
    EXPECT_EQ(OstrelGetDDSSync(record, &synced), OSTREL_OK);
    EXPECT_EQ(synced, 0);

    int32_t cfp = -7;
    EXPECT_EQ(OstrelSetDDSCFP(record, 0), OSTREL_OK);
    EXPECT_EQ(OstrelGetDDSCFP(record, &cfp), OSTREL_OK);
    EXPECT_EQ(cfp, 0);

    record->~VNADeviceHelper();
}

}  // namespace
}  // namespace ostrel_test

// Opening and closing an instrument, and the version.
#include "allocation_faults.h"
#include "fixture.h"

namespace ostrel_test {
namespace {

class OpenCloseTest : public InstrumentTest {};

TEST_F(OpenCloseTest, OpenAsksTheStateOnceAndSendsNothing) {
    VNADeviceHelper* handle = open();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(device(handle).stateCalls, 1);
    EXPECT_EQ(device(handle).writeCalls, 0);
    EXPECT_EQ(device(handle).readCalls, 0);
    EXPECT_EQ(live_test_devices(), 1);
}

TEST_F(OpenCloseTest, OpenIgnoresItsFirstThreeArguments) {
    int32_t error = -1;
    VNADeviceHelper* handle = OstrelOpen(0xFFFFFFFFu, 12345, 0x80000000u, &error);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(error, OSTREL_OK);
    EXPECT_EQ(OstrelClose(handle), OSTREL_OK);
}

TEST_F(OpenCloseTest, DeviceNotUsableLeavesNothingAllocated) {
    for (int state : {0, 2, -1, 1000}) {
        next_device_settings().state = state;
        int32_t error = -1;
        EXPECT_EQ(OstrelOpen(0, 0, 0, &error), nullptr) << "state " << state;
        EXPECT_EQ(error, OSTREL_NOT_OPENED);
        EXPECT_EQ(live_test_devices(), 0);
    }
}

// The open allocates the record, then the device's storage; each can fail.
TEST_F(OpenCloseTest, FailedAllocationLeavesNothingAllocated) {
    for (long failing : {1L, 2L}) {
        long constructedBefore = constructed_test_devices();
        fail_nothrow_allocation_at(failing);
        int32_t error = -1;
        EXPECT_EQ(OstrelOpen(0, 0, 0, &error), nullptr) << "allocation " << failing;
        fail_nothrow_allocation_at(0);
        EXPECT_EQ(error, OSTREL_NOT_OPENED);
        EXPECT_EQ(constructed_test_devices(), constructedBefore) << "no device was constructed";
        EXPECT_EQ(live_test_devices(), 0);
    }
}

TEST_F(OpenCloseTest, OpenMakesExactlyTwoAllocations) {
    fail_nothrow_allocation_at(0);
    VNADeviceHelper* handle = open();
    EXPECT_EQ(nothrow_allocations(), 2);
    (void)handle;
}

TEST_F(OpenCloseTest, NullErrorCodeIsNotWritten) {
    VNADeviceHelper* handle = OstrelOpen(0, 0, 0, nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(OstrelClose(handle), OSTREL_OK);

    next_device_settings().state = 0;
    EXPECT_EQ(OstrelOpen(0, 0, 0, nullptr), nullptr);
    EXPECT_EQ(live_test_devices(), 0);
}

TEST_F(OpenCloseTest, CloseReleasesEverythingAndSendsNothing) {
    VNADeviceHelper* handle = open();
    forget(handle);
    device(handle).state = 0;  // an instrument that stopped answering still closes
    EXPECT_EQ(OstrelClose(handle), OSTREL_OK);
    EXPECT_EQ(live_test_devices(), 0);
}

TEST_F(OpenCloseTest, RecordsOfDifferentOpensAreIndependent) {
    VNADeviceHelper* first = open();
    VNADeviceHelper* second = open();
    ASSERT_NE(first, second);
    EXPECT_NE(first->device, second->device);
    EXPECT_EQ(live_test_devices(), 2);
    forget(first);
    EXPECT_EQ(OstrelClose(first), OSTREL_OK);
    EXPECT_EQ(OstrelStatus(second, 0, 0), OSTREL_NOT_READY);
}

TEST_F(OpenCloseTest, VersionNeedsNoInstrument) {
    EXPECT_EQ(OstrelVersion(), 301);
    VNADeviceHelper* handle = open();
    forget(handle);
    OstrelClose(handle);
    EXPECT_EQ(OstrelVersion(), 301);
}

}  // namespace
}  // namespace ostrel_test

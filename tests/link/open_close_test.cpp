// Opening and closing an instrument, and the version.
#include <vector>

#include "allocation_faults.h"
#include "fixture.h"
#include "link/record_pool.h"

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

// While the record pool has room, the open allocates the device's storage
// alone, and that can fail.
TEST_F(OpenCloseTest, FailedDeviceAllocationLeavesNothingAllocated) {
    long constructedBefore = constructed_test_devices();
    fail_nothrow_allocation_at(1);
    int32_t error = -1;
    EXPECT_EQ(OstrelOpen(0, 0, 0, &error), nullptr);
    fail_nothrow_allocation_at(0);
    EXPECT_EQ(error, OSTREL_NOT_OPENED);
    EXPECT_EQ(constructed_test_devices(), constructedBefore) << "no device was constructed";
    EXPECT_EQ(live_test_devices(), 0);

    fail_nothrow_allocation_at(0);
    open();
    EXPECT_EQ(nothrow_allocations(), 1) << "the device's storage only";
}

// Once every slot of the record pool holds an open record, the next open
// allocates a chunk of slots before the device's storage; when that fails,
// the open fails like any other, before a device exists. Each round below
// first fails the open's first allocation, then opens for real: the round
// whose real open made two allocations is the one whose failed open could
// not grow the pool. A closed record's slot is used again before the pool
// grows.
TEST_F(OpenCloseTest, PoolGrowsOnlyWhenFullAndItsFailureIsAFailedOpen) {
    std::vector<VNADeviceHelper*> handles;
    long allocations = 0;
    while (allocations != 2 && handles.size() < 100000) {
        const long constructedBefore = constructed_test_devices();
        fail_nothrow_allocation_at(1);
        int32_t error = -1;
        ASSERT_EQ(OstrelOpen(0, 0, 0, &error), nullptr);
        EXPECT_EQ(error, OSTREL_NOT_OPENED);
        EXPECT_EQ(constructed_test_devices(), constructedBefore);
        fail_nothrow_allocation_at(0);
        handles.push_back(open());
        allocations = nothrow_allocations();
        ASSERT_TRUE(allocations == 1 || allocations == 2) << allocations;
    }
    ASSERT_EQ(allocations, 2) << "the pool never grew";
    ASSERT_GT(handles.size(), ostrel::kFirstPoolSlots);

    VNADeviceHelper* closed = handles.front();
    forget(closed);
    EXPECT_EQ(OstrelClose(closed), OSTREL_OK);
    EXPECT_EQ(OstrelStatus(closed, 0, 0), OSTREL_BAD_HANDLE);
    fail_nothrow_allocation_at(0);
    handles.front() = open();
    EXPECT_EQ(nothrow_allocations(), 1) << "a free slot first";
    for (VNADeviceHelper* handle : handles) EXPECT_EQ(OstrelStatus(handle, 0, 0), OSTREL_NOT_READY);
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

// The common fixtures: fresh test devices and test clock for every test, a
// helper that opens an instrument and closes it at the end, and a check that
// no device outlives its test; and an instrument opened for every test, with
// its test device.
#ifndef OSTREL_TEST_FIXTURE_H
#define OSTREL_TEST_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

#include "allocation_faults.h"
#include "link/record.h"
#include "ostrel.h"
#include "test_clock.h"
#include "test_device.h"

namespace ostrel_test {

class InstrumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_test_devices();
        reset_test_clock();
        liveAtStart_ = live_test_devices();
    }

    void TearDown() override {
        for (VNADeviceHelper* handle : opened_) OstrelClose(handle);
        EXPECT_EQ(live_test_devices(), liveAtStart_) << "a test device outlived its test";
    }

    // Opens an instrument (closed again by TearDown, unless the test closes
    // it itself and calls forget()).
    VNADeviceHelper* open() {
        int32_t error = -12345;
        VNADeviceHelper* handle = OstrelOpen(0, 0, 0, &error);
        EXPECT_NE(handle, nullptr);
        EXPECT_EQ(error, OSTREL_OK);
        if (handle != nullptr) opened_.push_back(handle);
        return handle;
    }

    void forget(VNADeviceHelper* handle) {
        for (auto it = opened_.begin(); it != opened_.end(); ++it) {
            if (*it == handle) {
                opened_.erase(it);
                return;
            }
        }
    }

    TestDevice& device(VNADeviceHelper* handle) { return device_of(handle); }

private:
    std::vector<VNADeviceHelper*> opened_;
    int liveAtStart_ = 0;
};

// An instrument opened before every test: `handle`, and `dev`, its test
// device.
class OpenInstrumentTest : public InstrumentTest {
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

// The magic of a live record, as the handle check expects it.
constexpr std::uint32_t kHandleMagic = ostrel::kHandleMagic;

// A record whose device could not be allocated, constructed in storage of
// sizeof(VNADeviceHelper) bytes; destroy it with ~VNADeviceHelper().
inline VNADeviceHelper* construct_record_without_device(void* storage) {
    fail_nothrow_allocation_at(1);  // the device's storage
    VNADeviceHelper* record = new (storage) VNADeviceHelper();
    fail_nothrow_allocation_at(0);
    return record;
}

// Handles that fail the check without pointing at a live record.
inline VNADeviceHelper* all_ones_handle() {
    return reinterpret_cast<VNADeviceHelper*>(~static_cast<uintptr_t>(0));
}

}  // namespace ostrel_test

#endif

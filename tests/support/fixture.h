// The common fixture: fresh test devices and test clock for every test, a
// helper that opens an instrument and closes it at the end, and a check that
// no device outlives its test.
#ifndef OSTREL_TEST_FIXTURE_H
#define OSTREL_TEST_FIXTURE_H

#include <gtest/gtest.h>

#include <vector>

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

// Handles that fail the check without pointing at a live record.
inline VNADeviceHelper* all_ones_handle() {
    return reinterpret_cast<VNADeviceHelper*>(~static_cast<uintptr_t>(0));
}

}  // namespace ostrel_test

#endif

// What the stand-in VNADLL.dll offers the end-to-end test beyond the device
// library's five names: the settings of the test devices it constructs next,
// the test device behind a record, and how many are alive. Ostrel.dll
// imports none of these.
//
// The stand-in has no test clock: Ostrel.dll reads the real timing services,
// and the test device's clock advance per read stays 0.
#include "test_clock.h"
#include "test_device.h"

namespace ostrel_test {
namespace {
TestClock g_unused_clock;
}

TestClock& test_clock() { return g_unused_clock; }

}  // namespace ostrel_test

extern "C" {

__declspec(dllexport) void standin_reset_devices() { ostrel_test::reset_test_devices(); }

__declspec(dllexport) ostrel_test::TestDevice* standin_next_device_settings() {
    return &ostrel_test::next_device_settings();
}

__declspec(dllexport) ostrel_test::TestDevice* standin_device_of(VNADeviceHelper* record) {
    return &ostrel_test::device_of(record);
}

__declspec(dllexport) int standin_live_devices() { return ostrel_test::live_test_devices(); }

__declspec(dllexport) bool standin_storage_intact(VNADeviceHelper* record) {
    return ostrel_test::device_storage_intact(record->device);
}

}  // extern "C"

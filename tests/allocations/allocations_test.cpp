// No allocation after OstrelOpen: each function's main paths, its failures
// included, on an open instrument, with every global operator new counted.
#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "allocation_faults.h"
#include "fixture.h"

namespace ostrel_test {
namespace {

constexpr uint32_t kWord = 0x2ABCDEFF;

// One function's paths: arranges the test device and calls.
struct Paths {
    const char* name;
    void (*run)(VNADeviceHelper* handle, TestDevice& device);
};

// Queues a data reply and polls once with a zero time-out, which leaves the reply held in the
// handle. No reply may be held beforehand: the poll would then read nothing and the queued one
// would stay in the script.
void hold(VNADeviceHelper* handle, TestDevice& device, uint8_t wordCount = 1) {
    device.scriptRead(data_reply(kWord, wordCount, kWord));
    OstrelStatus(handle, 0, 0);
}

// Results are ignored here, as only the allocation count matters. Within an entry the lasting
// failures, such as writeResult or state, come last, because they stay in force for every later
// call on that device.
const Paths kPaths[] = {
    {"OstrelStatus",
     [](VNADeviceHelper* h, TestDevice& d) {
         hold(h, d);
         OstrelStatus(h, 1000, 0);  // held
         // Starting a conversion gives up the held reply, so the next poll has to read the device.
         OstrelStartADC(h, 0, 0, 0, nullptr, 0);
         d.scriptRead(reply_without_data());
         OstrelStatus(h, 0, 0);  // not ready
         d.fallback = {true, reply_without_data()};
         OstrelStatus(h, 1000, 0);  // times out on the advancing clock
         d.scriptReadFailure();
         OstrelStatus(h, 1000, 0);
         d.state = 0;
         OstrelStatus(h, 1000, 0);
     }},
    {"OstrelSetDDS, OstrelDDSFQ_UD",
     [](VNADeviceHelper* h, TestDevice& d) {
         uint32_t stamp = 0;
         // The three calls cover a time stamp that is written, none at all, and the build-only
         // value in its place.
         OstrelSetDDS(h, 0x0E38E38E, 3, 0, 0x12345678, 33, 7, &stamp);
         OstrelSetDDS(h, 1, 0, 0, 2, 0, 0, nullptr);
         OstrelSetDDS(h, 1, 0, 0, 2, 0, 0, OSTREL_BUILD_ONLY);
         OstrelDDSFQ_UD(h, &stamp);
         OstrelDDSFQ_UD(h, OSTREL_BUILD_ONLY);
         // From here each send fails, which takes both functions down their error paths.
         d.writeResult = false;
         OstrelSetDDS(h, 1, 0, 0, 2, 0, 0, &stamp);
         OstrelDDSFQ_UD(h, &stamp);
     }},
    {"DDS flags",
     [](VNADeviceHelper* h, TestDevice&) {
         int32_t value = 0;
         OstrelSetDDSCFP(h, 0);
         OstrelGetDDSCFP(h, &value);
         OstrelGetDDSSync(h, &value);
     }},
    {"OstrelResetDDS",
     [](VNADeviceHelper* h, TestDevice& d) {
         OstrelResetDDS(h);
         // Counted from the reads made so far, so the failure lands inside this second reset
         // however many reads the first one took.
         d.failReadAt = d.readCalls + 2;
         OstrelResetDDS(h);
         d.writeResult = false;
         OstrelResetDDS(h);
     }},
    {"ADC speeds",
     [](VNADeviceHelper* h, TestDevice&) {
         int32_t speed = 0;
         OstrelSetADCSpeed(h, 7, OSTREL_ADC_BOTH);
         OstrelSetADCSpeed(h, 7, 4);
         OstrelGetADCSpeed(h, &speed, OSTREL_ADC_SECOND);
         OstrelGetADCSpeed(h, &speed, -1);
     }},
    {"OstrelStartADC, OstrelRaiseADCnCS",
     [](VNADeviceHelper* h, TestDevice& d) {
         uint32_t stamp = 0;
         OstrelStartADC(h, 0, 250, 0, &stamp, 0);
         // The delays 250 and 300000 fall on different sides of the settle delay's encoding: the
         // first is sent with command 0x20, the second with 0x00. The call after them has a
         // selector that is refused.
         OstrelStartADC(h, 0, 300000, 0, &stamp, OSTREL_ADC_BOTH);
         OstrelStartADC(h, 0, 0, 0, &stamp, 5);
         OstrelRaiseADCnCS(h, 0, 2000, &stamp, OSTREL_ADC_SECOND);
         d.writeResult = false;
         OstrelStartADC(h, 0, 0, 0, &stamp, 0);
         OstrelRaiseADCnCS(h, 0, 0, &stamp, 0);
     }},
    {"OstrelGetADCResult",
     [](VNADeviceHelper* h, TestDevice& d) {
         uint32_t first = 0, second = 0, stamp = 0;
         int32_t width = 0;
         // The first reply has no data, so the call has to go on waiting for the second.
         d.scriptRead(reply_without_data());
         d.scriptRead(data_reply(kWord, 2, kWord));
         OstrelGetADCResult(h, 1000, &first, 24, &width, 0, 100, &stamp, OSTREL_ADC_BOTH, &second);  // waits
         hold(h, d);
         OstrelGetADCResult(h, 1000, &first, 27, &width, 0, 100, &stamp, 0, &second);  // held
         // One word is too few for both ADCs, so the reply stays held and the no-restart call that
         // follows takes it.
         hold(h, d, 1);
         OstrelGetADCResult(h, 1000, &first, 27, &width, 0, 100, &stamp, OSTREL_ADC_BOTH, &second);  // 300
         OstrelGetADCResult(h, 1000, &first, 27, nullptr, 0, 100, OSTREL_NO_RESTART, 0,
                            &second);
         hold(h, d);
         // The word is delivered, but selector 7 makes the restart inside the call fail.
         OstrelGetADCResult(h, 1000, &first, 27, &width, 0, 100, nullptr, 7, &second);
         // The script is used up, so every read answers without data. At 100 per clock reading,
         // the time-out of 1000 passes after about ten readings.
         d.fallback = {true, reply_without_data()};
         OstrelGetADCResult(h, 1000, &first, 24, &width, 0, 100, &stamp, 0, &second);  // times out
         d.scriptReadFailure();
         OstrelGetADCResult(h, 1000, &first, 24, &width, 0, 100, &stamp, 0, &second);
         d.state = 0;
         OstrelGetADCResult(h, 1000, &first, 24, &width, 0, 100, &stamp, 0, &second);
     }},
    {"OstrelSetAtten",
     [](VNADeviceHelper* h, TestDevice& d) {
         OstrelSetAtten(h, 5);
         d.writeResult = false;
         OstrelSetAtten(h, 9);
     }},
    {"inert entry points",
     [](VNADeviceHelper* h, TestDevice&) {
         int32_t mapping = 0;
         OstrelModifyCtrlPort(h, 1, 2, 3);
         OstrelModifyOutPort(h, 1, 2, 3);
         OstrelIdleDDSPowerDown(h, 1, 2, 3);
         OstrelReadStatusPort(h);
         OstrelDDSPowerDown(h);
         OstrelGetnsPerOut(h);
         OstrelSetTestSetSw(h, 1);
         OstrelSetADCControlSignalMapping(h, 0);
         OstrelGetADCControlSignalMapping(h, &mapping);
         OstrelSetAttenControlSignalMapping(h, 0);
         OstrelGetAttenControlSignalMapping(h, &mapping);
         OstrelSetDDSControlSignalMapping(h, 0);
         OstrelGetDDSControlSignalMapping(h, &mapping);
         OstrelSetTestSetSwControlSignalMapping(h, 0);
         OstrelGetTestSetSwControlSignalMapping(h, &mapping);
         OstrelSetPredefinedControlSignalMapping(h, 1);
         OstrelRFVectorFromDetectorMeasurements(1, 2, 3, 4, 5, 6);
     }},
    {"clock, version and conversions",
     [](VNADeviceHelper*, TestDevice&) {
         int32_t range = 0;
         OstrelGetusTickCount();
         OstrelGetusTickCountResolution();
         OstrelVersion();
         OstrelTWToFreq(180000000, OstrelFreqToTW(180000000, 10000000));
         OstrelFreqToTW(0, 1);
         OstrelADCResultToCounts(kWord, 0, &range);
         // A word is the count plus 2^24, shifted left by five. So 0x30000000 stands for +8388608
         // and 0x1FFFF380 for -100, one value of each sign, the second with no place for the
         // range.
         OstrelADCResultTouVolts(0x30000000, 0, &range);
         OstrelADCResultTouVolts(0x1FFFF380, 0, nullptr);
     }},
    {"bad handles",
     [](VNADeviceHelper*, TestDevice&) {
         // One variable can serve as several outputs at once, since a call refused for its handle
         // writes none of them.
         uint32_t stamp = 0;
         OstrelStatus(nullptr, 0, 0);
         OstrelSetDDS(all_ones_handle(), 1, 0, 0, 2, 0, 0, &stamp);
         OstrelGetADCResult(nullptr, 0, &stamp, 24, nullptr, 0, 0, &stamp, 0, &stamp);
         OstrelClose(nullptr);
     }},
};

// Built on the fixture that does not open an instrument, so each test decides whether the open
// falls inside the counted stretch.
class AllocationTest : public InstrumentTest {};

TEST_F(AllocationTest, NoFunctionAllocatesAfterOpen) {
    test_clock().advancePerReading = 100;  // so that waits time out
    for (const Paths& paths : kPaths) {
        // Each entry gets a fresh handle, because many leave their device failing or a reply held.
        VNADeviceHelper* handle = open();
        ASSERT_NE(handle, nullptr);
        TestDevice& dev = device(handle);
        // Taken after the open, whose own allocations are expected.
        const long before = global_allocations();
        paths.run(handle, dev);
        // The difference is fixed before the check, so that nothing the test framework allocates
        // for a message can enter it.
        const long made = global_allocations() - before;
        EXPECT_EQ(made, 0) << paths.name;
    }
}

TEST_F(AllocationTest, CloseReleasesWithoutAllocating) {
    VNADeviceHelper* handle = open();
    ASSERT_NE(handle, nullptr);
    // The test closes this handle itself, so the fixture must not be left to close it again. This
    // is done before counting begins, to keep the fixture's own work out of the count.
    forget(handle);
    const long before = global_allocations();
    EXPECT_EQ(OstrelClose(handle), OSTREL_OK);
    EXPECT_EQ(global_allocations() - before, 0);
}

// The counter sees what it must: OstrelOpen allocates the device's storage
// with the nothrow operator new, and that passes through the counter, so a
// count of zero above is not a counter that sees nothing.
TEST_F(AllocationTest, OpenIsCounted) {
    fail_nothrow_allocation_at(0);  // resets the nothrow count
    const long before = global_allocations();
    int32_t error = -1;
    // Opened directly instead of through the fixture, so the count holds nothing but OstrelOpen's
    // own allocations. The test therefore has to close the handle itself.
    VNADeviceHelper* handle = OstrelOpen(0, 0, 0, &error);
    ASSERT_NE(handle, nullptr);
    const long made = global_allocations() - before;
    EXPECT_GE(nothrow_allocations(), 1);
    // Nothrow allocations also pass through the global counter, so the global figure cannot be the
    // smaller one. Both counts start just before the open, which makes them comparable.
    EXPECT_GE(made, nothrow_allocations());
    EXPECT_EQ(OstrelClose(handle), OSTREL_OK);
}

}  // namespace
}  // namespace ostrel_test

// The inert entry points: fixed results whatever the handle, no device
// traffic, no clock reading, nothing written through any argument and no
// record touched.
#include <cstdint>
#include <cstring>

#include "fixture.h"

namespace ostrel_test {
namespace {

// RFVectorFromDetectorMeasurements returns nothing; its row stands for
// "returned at all".
constexpr int32_t kNoResult = 0x7E57;

// A call takes the handle under test and a place for a result, which only the entry points with an
// output argument receive. The lambdas capture nothing, so they convert to plain function
// pointers.
struct InertCase {
    const char* name;
    int32_t (*call)(VNADeviceHelper* handle, int32_t* out);
    int32_t expected;
};

// Most rows expect 0. GetnsPerOut expects 1, and SetPredefinedControlSignalMapping expects 0 for
// mapping 0 but 200 for the other values tried, negative ones included.
const InertCase kInertCases[] = {
    {"ModifyCtrlPort",
     [](VNADeviceHelper* h, int32_t*) { return OstrelModifyCtrlPort(h, 0xFFFFFFFF, 1, 0x5A); }, 0},
    {"ModifyOutPort",
     [](VNADeviceHelper* h, int32_t*) { return OstrelModifyOutPort(h, 0xFFFFFFFF, 1, 0x5A); }, 0},
    {"IdleDDSPowerDown",
     [](VNADeviceHelper* h, int32_t*) { return OstrelIdleDDSPowerDown(h, 1, 1, 1); }, 0},
    {"ReadStatusPort", [](VNADeviceHelper* h, int32_t*) { return OstrelReadStatusPort(h); }, 0},
    {"DDSPowerDown", [](VNADeviceHelper* h, int32_t*) { return OstrelDDSPowerDown(h); }, 0},
    {"GetnsPerOut", [](VNADeviceHelper* h, int32_t*) { return OstrelGetnsPerOut(h); }, 1},
    {"SetTestSetSw", [](VNADeviceHelper* h, int32_t*) { return OstrelSetTestSetSw(h, 3); }, 0},
    {"SetADCControlSignalMapping",
     [](VNADeviceHelper* h, int32_t*) { return OstrelSetADCControlSignalMapping(h, 7); }, 0},
    {"GetADCControlSignalMapping",
     [](VNADeviceHelper* h, int32_t* out) { return OstrelGetADCControlSignalMapping(h, out); }, 0},
    {"SetAttenControlSignalMapping",
     [](VNADeviceHelper* h, int32_t*) { return OstrelSetAttenControlSignalMapping(h, 7); }, 0},
    {"GetAttenControlSignalMapping",
     [](VNADeviceHelper* h, int32_t* out) { return OstrelGetAttenControlSignalMapping(h, out); },
     0},
    {"SetDDSControlSignalMapping",
     [](VNADeviceHelper* h, int32_t*) { return OstrelSetDDSControlSignalMapping(h, 7); }, 0},
    {"GetDDSControlSignalMapping",
     [](VNADeviceHelper* h, int32_t* out) { return OstrelGetDDSControlSignalMapping(h, out); }, 0},
    {"SetTestSetSwControlSignalMapping",
     [](VNADeviceHelper* h, int32_t*) { return OstrelSetTestSetSwControlSignalMapping(h, 7); }, 0},
    {"GetTestSetSwControlSignalMapping",
     [](VNADeviceHelper* h, int32_t* out) {
         return OstrelGetTestSetSwControlSignalMapping(h, out);
     },
     0},
    {"SetPredefinedControlSignalMapping 0",
     [](VNADeviceHelper* h, int32_t*) { return OstrelSetPredefinedControlSignalMapping(h, 0); }, 0},
    {"SetPredefinedControlSignalMapping 1",
     [](VNADeviceHelper* h, int32_t*) { return OstrelSetPredefinedControlSignalMapping(h, 1); },
     200},
    {"SetPredefinedControlSignalMapping 2",
     [](VNADeviceHelper* h, int32_t*) { return OstrelSetPredefinedControlSignalMapping(h, 2); },
     200},
    {"SetPredefinedControlSignalMapping -1",
     [](VNADeviceHelper* h, int32_t*) { return OstrelSetPredefinedControlSignalMapping(h, -1); },
     200},
    {"SetPredefinedControlSignalMapping INT32_MIN",
     [](VNADeviceHelper* h, int32_t*) {
         return OstrelSetPredefinedControlSignalMapping(h, INT32_MIN);
     },
     200},
    {"RFVectorFromDetectorMeasurements",
     [](VNADeviceHelper* h, int32_t* out) {
         // The entry point takes addresses as 32-bit integers. A pointer cannot be cast straight
         // to a narrower integer, so it goes through uintptr_t; on a 64-bit build the upper half
         // is dropped.
         OstrelRFVectorFromDetectorMeasurements(
             static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)),
             static_cast<uint32_t>(reinterpret_cast<uintptr_t>(out)), 0xFFFFFFFF, 0, 1, 2);
         return kNoResult;
     },
     kNoResult},
};

class InertTest : public InstrumentTest {};

TEST_F(InertTest, FixedResultsWhateverTheHandleAndNoEffect) {
    // A live instrument holding a reply; its record and device must not
    // notice any of the calls below.
    VNADeviceHelper* live = open();
    TestDevice& dev = device(live);
    dev.scriptRead(data_reply(0x12345678));
    ASSERT_EQ(OstrelStatus(live, 0, 0), OSTREL_OK);
    // Copied after the status call, so the snapshot includes the held reply. A call that consumed
    // the reply or changed any other byte would show in the comparison at the end.
    unsigned char recordBefore[sizeof(VNADeviceHelper)];
    std::memcpy(recordBefore, static_cast<const void*>(live), sizeof recordBefore);
    // These three counters belong to the live instrument's device, so opening the second
    // instrument below does not move them.
    const long states = dev.stateCalls, reads = dev.readCalls, writes = dev.writeCalls;
    // The device and clock counts are shared by all instruments and are taken before the second
    // open. That open therefore accounts for the one extra device expected below, while neither it
    // nor its close may read the clock.
    const long devicesMade = constructed_test_devices();
    const long counterReadings = test_clock().counterCalls;
    const long frequencyReadings = test_clock().frequencyCalls;

    VNADeviceHelper* closed = open();
    forget(closed);
    ASSERT_EQ(OstrelClose(closed), OSTREL_OK);
    // Not a record at all, only bytes of 0xA5: a call that trusted any field would work with
    // nonsense, and one that wrote a different value would be caught by the byte check at the end.
    unsigned char garbage[sizeof(VNADeviceHelper)];
    std::memset(garbage, 0xA5, sizeof garbage);
    const struct {
        const char* name;
        VNADeviceHelper* handle;
    } handles[] = {{"null", nullptr},
                   {"-1", all_ones_handle()},
                   {"garbage", reinterpret_cast<VNADeviceHelper*>(garbage)},
                   {"closed", closed},
                   {"live", live}};

    // Each entry point is called with each handle, twice: once with a place for the result and
    // once with null. The answer must be the same both times.
    for (const InertCase& c : kInertCases) {
        for (const auto& h : handles) {
            SCOPED_TRACE(std::string(c.name) + " with handle " + h.name);
            // 77 is a marker that must survive the call. The Get entry points answer 0 yet deliver
            // no value, so a caller's variable keeps what it held before.
            int32_t out = 77;
            EXPECT_EQ(c.call(h.handle, &out), c.expected);
            EXPECT_EQ(out, 77);
            EXPECT_EQ(c.call(h.handle, nullptr), c.expected);
        }
    }

    EXPECT_EQ(dev.stateCalls, states);
    EXPECT_EQ(dev.readCalls, reads);
    EXPECT_EQ(dev.writeCalls, writes);
    EXPECT_EQ(constructed_test_devices(), devicesMade + 1) << "only the closed handle's open";
    EXPECT_EQ(test_clock().counterCalls, counterReadings);
    EXPECT_EQ(test_clock().frequencyCalls, frequencyReadings);
    // The reply read by the status call is still held, so none of the calls took it.
    EXPECT_EQ(live->replyValid, 1);
    EXPECT_EQ(std::memcmp(recordBefore, static_cast<const void*>(live), sizeof recordBefore), 0);
    for (unsigned char byte : garbage) ASSERT_EQ(byte, 0xA5);
}

}  // namespace
}  // namespace ostrel_test

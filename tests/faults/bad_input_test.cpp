// The bad-input matrix: every instrument function with every kind of bad
// handle answers -1 and writes, sends and changes nothing; on a record
// without a device it answers 2 where it needs the device and leaves what
// its row says; every pointer argument that a function could write through
// may be null.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "fixture.h"
#include "out_parameters.h"

namespace ostrel_test {
namespace {

struct InstrumentCall {
    std::string name;
    std::function<std::int32_t(VNADeviceHelper*, Outs&)> call;
    // The answer of a record whose device could not be allocated: 2 where
    // the call needs the device, else its ordinary answer; and, where set,
    // what else must hold afterwards. The calls run on that record in the
    // order of the list.
    std::int32_t withoutDevice;
    std::function<void(const VNADeviceHelper&, const Outs&)> withoutDeviceLeaves = nullptr;
};

// The build-only load of the rows below, byte for byte: tag, command 0x40
// (cfpMode set), three zero bytes, then the second DDS (phase 5: 0x28, powered
// down: 0x2C) and the first (phase 2: 0x10, the power-down argument 3: 0x14).
constexpr unsigned char kBuiltFrame[15] = {0x55, 0x40, 0, 0, 0, 0x2C, 0x00, 0x00,
                                           0x00, 0x04, 0x14, 0x00, 0x00, 0x00, 0x01};

// The clock's reading while the rows run on a record without a device.
constexpr std::uint32_t kClockReading = 5000;

// One entry for each of the fourteen instrument functions, each called with
// arguments that, on a good handle, would reach the device or write every
// out-parameter; and the variants that answer before they need the device
// (building without sending, an update without a send, a selector out of
// range), which a bad handle must still stop first.
std::vector<InstrumentCall> instrument_calls() {
    const auto untouched = [](const VNADeviceHelper&, const Outs& o) {
        EXPECT_TRUE(o.untouched()) << "a failed call writes nothing";
    };
    return {
        {"OstrelClose", [](VNADeviceHelper* h, Outs&) { return OstrelClose(h); }, OSTREL_BAD_HANDLE},
        {"OstrelStatus", [](VNADeviceHelper* h, Outs&) { return OstrelStatus(h, 1000, 0); },
         OSTREL_DEVICE_ERROR},
        {"OstrelSetDDS, build only",
         [](VNADeviceHelper* h, Outs&) { return OstrelSetDDS(h, 1, 2, 3, 4, 5, 6, OSTREL_BUILD_ONLY); },
         OSTREL_OK,
         [](const VNADeviceHelper& r, const Outs&) {
             EXPECT_EQ(std::memcmp(r.ddsFrame.bytes, kBuiltFrame, 15), 0) << "the frame is built";
         }},
        {"OstrelDDSFQ_UD, build only",
         [](VNADeviceHelper* h, Outs&) { return OstrelDDSFQ_UD(h, OSTREL_BUILD_ONLY); }, OSTREL_OK},
        {"OstrelSetDDS",
         [](VNADeviceHelper* h, Outs& o) { return OstrelSetDDS(h, 1, 2, 3, 4, 5, 6, &o.timeStamp); },
         OSTREL_DEVICE_ERROR, untouched},
        {"OstrelDDSFQ_UD", [](VNADeviceHelper* h, Outs& o) { return OstrelDDSFQ_UD(h, &o.timeStamp); },
         OSTREL_DEVICE_ERROR, untouched},
        {"OstrelResetDDS", [](VNADeviceHelper* h, Outs&) { return OstrelResetDDS(h); }, OSTREL_DEVICE_ERROR,
         [](const VNADeviceHelper& r, const Outs&) { EXPECT_EQ(r.ddsSynced, 0) << "not synchronised"; }},
        {"OstrelSetDDSCFP", [](VNADeviceHelper* h, Outs&) { return OstrelSetDDSCFP(h, 0); }, OSTREL_OK,
         [](const VNADeviceHelper& r, const Outs&) { EXPECT_EQ(r.cfpMode, 0); }},
        {"OstrelGetDDSCFP", [](VNADeviceHelper* h, Outs& o) { return OstrelGetDDSCFP(h, &o.value); },
         OSTREL_OK, [](const VNADeviceHelper&, const Outs& o) { EXPECT_EQ(o.value, 0); }},
        {"OstrelGetDDSSync", [](VNADeviceHelper* h, Outs& o) { return OstrelGetDDSSync(h, &o.value); },
         OSTREL_OK, [](const VNADeviceHelper&, const Outs& o) { EXPECT_EQ(o.value, 0); }},
        {"OstrelSetADCSpeed", [](VNADeviceHelper* h, Outs&) { return OstrelSetADCSpeed(h, 7, OSTREL_ADC_BOTH); },
         OSTREL_OK},
        {"OstrelGetADCSpeed",
         [](VNADeviceHelper* h, Outs& o) { return OstrelGetADCSpeed(h, &o.value, OSTREL_ADC_BOTH); }, OSTREL_OK},
        {"OstrelStartADC, selector 4",
         [](VNADeviceHelper* h, Outs& o) { return OstrelStartADC(h, 0, 500, 0, &o.timeStamp, 4); },
         OSTREL_BAD_SELECTOR, untouched},
        {"OstrelStartADC",
         [](VNADeviceHelper* h, Outs& o) { return OstrelStartADC(h, 0, 500, 0, &o.timeStamp, OSTREL_ADC_BOTH); },
         OSTREL_DEVICE_ERROR, untouched},
        {"OstrelRaiseADCnCS",
         [](VNADeviceHelper* h, Outs& o) { return OstrelRaiseADCnCS(h, 0, 500, &o.timeStamp, OSTREL_ADC_BOTH); },
         OSTREL_DEVICE_ERROR,
         [](const VNADeviceHelper&, const Outs& o) {
             EXPECT_EQ(o.timeStamp, kClockReading) << "taken before the send, and kept";
         }},
        {"OstrelGetADCResult",
         [](VNADeviceHelper* h, Outs& o) {
             return OstrelGetADCResult(h, 1000, &o.first, 24, &o.width, 0, 500, &o.timeStamp, OSTREL_ADC_BOTH,
                                       &o.second);
         },
         OSTREL_DEVICE_ERROR, untouched},
        {"OstrelSetAtten", [](VNADeviceHelper* h, Outs&) { return OstrelSetAtten(h, 5); }, OSTREL_DEVICE_ERROR},
    };
}

class BadInputTest : public InstrumentTest {
protected:
    // Calls every instrument function on `handle`: each must answer -1 and
    // leave every out-parameter as it was.
    void expect_refused_everywhere(VNADeviceHelper* handle, const char* kind) {
        for (const InstrumentCall& entry : instrument_calls()) {
            Outs outs;
            EXPECT_EQ(entry.call(handle, outs), OSTREL_BAD_HANDLE) << entry.name << ", " << kind;
            EXPECT_TRUE(outs.untouched()) << entry.name << " wrote through an argument, " << kind;
        }
    }
};

TEST_F(BadInputTest, NullAndAllOnesHandles) {
    expect_refused_everywhere(nullptr, "null handle");
    expect_refused_everywhere(all_ones_handle(), "handle -1");
}

// Under AddressSanitizer this also proves that nothing behind the closed
// handle is read.
TEST_F(BadInputTest, ClosedHandle) {
    VNADeviceHelper* handle = open();
    forget(handle);
    ASSERT_EQ(OstrelClose(handle), OSTREL_OK);
    expect_refused_everywhere(handle, "closed handle");
}

TEST_F(BadInputTest, MemoryThatWasNeverARecord) {
    alignas(VNADeviceHelper) unsigned char storage[sizeof(VNADeviceHelper)];
    std::memset(storage, 0, sizeof storage);
    expect_refused_everywhere(reinterpret_cast<VNADeviceHelper*>(storage), "zeroed memory");
    storage[0] = 0x6B;  // the magic, in either byte order
    storage[1] = 0x5A;
    storage[2] = 0x5A;
    storage[3] = 0x6B;
    expect_refused_everywhere(reinterpret_cast<VNADeviceHelper*>(storage), "never a record");
    std::uint32_t onTheStack = kHandleMagic;
    expect_refused_everywhere(reinterpret_cast<VNADeviceHelper*>(&onTheStack), "an int");
}

// A live record whose magic is wrong: the device sees nothing and no field
// of the record changes.
TEST_F(BadInputTest, WrongMagic) {
    VNADeviceHelper* handle = open();
    TestDevice& dev = device(handle);
    // A call that skipped the check would find a reply to hold.
    dev.scriptRead(data_reply(1));
    for (std::uint32_t magic : {0u, 0x5A6Cu, 0x6B5Au, 0xFFFFFFFFu}) {
        handle->magic = magic;
        unsigned char before[sizeof(VNADeviceHelper)];
        std::memcpy(before, handle, sizeof before);
        expect_refused_everywhere(handle, ("magic " + std::to_string(magic)).c_str());
        EXPECT_EQ(std::memcmp(before, handle, sizeof before), 0) << "the record changed";
    }
    handle->magic = kHandleMagic;
    EXPECT_EQ(dev.stateCalls, 1) << "the open's only";
    EXPECT_EQ(dev.readCalls + dev.writeCalls, 0);
}

// A record the caller constructed while the device's storage could not be
// allocated: it is a record (it carries the magic), what needs the device
// answers 2 and writes nothing, and nothing crashes.
TEST_F(BadInputTest, RecordWithoutADevice) {
    alignas(VNADeviceHelper) unsigned char storage[sizeof(VNADeviceHelper)];
    VNADeviceHelper* record = construct_record_without_device(storage);
    ASSERT_EQ(record->device, nullptr);
    EXPECT_EQ(record->magic, kHandleMagic);
    test_clock().counter = kClockReading;
    for (const InstrumentCall& entry : instrument_calls()) {
        Outs outs;
        EXPECT_EQ(entry.call(record, outs), entry.withoutDevice) << entry.name;
        if (entry.withoutDeviceLeaves) {
            SCOPED_TRACE(entry.name);
            entry.withoutDeviceLeaves(*record, outs);
        }
    }
    record->~VNADeviceHelper();
}

// Null where a function could write: nothing is written, and the call
// otherwise does what it always does.
TEST_F(BadInputTest, NullOutPointers) {
    EXPECT_EQ(OstrelVersion(), 301);
    VNADeviceHelper* quiet = OstrelOpen(0, 0, 0, nullptr);
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(OstrelClose(quiet), OSTREL_OK);

    VNADeviceHelper* handle = open();
    const TestDevice& dev = device(handle);
    EXPECT_EQ(OstrelGetDDSCFP(handle, nullptr), OSTREL_OK);
    EXPECT_EQ(OstrelGetDDSSync(handle, nullptr), OSTREL_OK);
    EXPECT_EQ(OstrelSetDDS(handle, 1, 2, 3, 4, 5, 6, nullptr), OSTREL_OK);
    EXPECT_EQ(OstrelDDSFQ_UD(handle, nullptr), OSTREL_OK);
    EXPECT_EQ(OstrelGetADCSpeed(handle, nullptr, 0), OSTREL_OK);
    EXPECT_EQ(OstrelStartADC(handle, 0, 500, 0, nullptr, OSTREL_ADC_BOTH), OSTREL_OK);
    EXPECT_EQ(OstrelRaiseADCnCS(handle, 0, 500, nullptr, OSTREL_ADC_BOTH), OSTREL_OK);
    EXPECT_EQ(OstrelStartADC(handle, 0, 500, 0, OSTREL_TIMESTAMP_SPECIAL, OSTREL_ADC_BOTH), OSTREL_OK);
    EXPECT_EQ(OstrelRaiseADCnCS(handle, 0, 500, OSTREL_TIMESTAMP_SPECIAL, OSTREL_ADC_BOTH), OSTREL_OK);
    EXPECT_EQ(dev.writeCalls, 6) << "a null time stamp still sends";

    // Every out-pointer of a collection null, on a wait and on a held
    // reply: the reply is still consumed and the next conversion started.
    TestDevice& scripted = device(handle);
    scripted.scriptRead(data_reply(0x2ABCDEFF, 2, 0x1000001F));
    EXPECT_EQ(OstrelGetADCResult(handle, 1000, nullptr, 24, nullptr, 0, 500, nullptr, OSTREL_ADC_BOTH, nullptr), OSTREL_OK);
    EXPECT_EQ(handle->replyValid, 0);
    EXPECT_EQ(dev.writeCalls, 7);
    scripted.scriptRead(data_reply(0x2ABCDEFF, 1));
    ASSERT_EQ(OstrelStatus(handle, 1000, 0), OSTREL_OK);
    EXPECT_EQ(OstrelGetADCResult(handle, 1000, nullptr, 24, nullptr, 0, 500, nullptr, OSTREL_ADC_BOTH, nullptr),
              OSTREL_BAD_SELECTOR);
    EXPECT_EQ(OstrelGetADCResult(handle, 1000, nullptr, 24, nullptr, 0, 500, nullptr, 0, nullptr), OSTREL_OK);
    EXPECT_EQ(handle->replyValid, 0);

    // The pure decoders decode without a place for the range flag.
    EXPECT_EQ(OstrelADCResultToCounts(0x20000020, 0, nullptr), 1);
    EXPECT_EQ(OstrelADCResultTouVolts(0x28000000, 0, nullptr), -625000);
    EXPECT_EQ(OstrelADCResultToCounts(0x30000000, 0, nullptr), 0);

    // The inert getters write nothing, null or not.
    EXPECT_EQ(OstrelGetADCControlSignalMapping(nullptr, nullptr), 0);
    EXPECT_EQ(OstrelGetAttenControlSignalMapping(nullptr, nullptr), 0);
    EXPECT_EQ(OstrelGetDDSControlSignalMapping(nullptr, nullptr), 0);
    EXPECT_EQ(OstrelGetTestSetSwControlSignalMapping(nullptr, nullptr), 0);
    EXPECT_EQ(OstrelGetnsPerOut(nullptr), 1);
}

}  // namespace
}  // namespace ostrel_test

// OstrelSetAtten: one 6-byte attenuator frame carrying the low 3 bits of the
// setting, and nothing else read or changed.
#include <cstdint>
#include <cstring>

#include "fixture.h"

namespace ostrel_test {
namespace {

class AttenuatorTest : public OpenInstrumentTest {};

TEST_F(AttenuatorTest, SendsSixBytesWithTheCodeCutToThreeBits) {
    struct Case {
        int32_t attenuation;
        unsigned char code;
    };
    const Case cases[] = {{0, 0},  {1, 1},  {2, 2},          {3, 3}, {4, 4},
                          {5, 5},  {6, 6},  {7, 7},          {8, 0}, {9, 1},
                          {15, 7}, {-1, 7}, {0x7FFFFFFF, 7}, {INT32_MIN, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attenuation);
        long writes = dev->writeCalls;
        EXPECT_EQ(OstrelSetAtten(handle, c.attenuation), OSTREL_OK);
        ASSERT_EQ(dev->writeCalls, writes + 1);
        const WrittenFrame& frame = dev->lastFrame();
        EXPECT_EQ(frame.length, 6);
        const unsigned char expected[6] = {0x5A, 0x20, 0x00, 0x00, c.code, 0x00};
        EXPECT_EQ(std::memcmp(frame.bytes, expected, sizeof expected), 0);
    }
    EXPECT_EQ(dev->readCalls, 0);
    EXPECT_EQ(dev->stateCalls, 1) << "only the open asks the device's state";
}

// Whether the send succeeds or fails, the record is left byte for byte as it
// was: a held reply stays held, the DDS frame and speed codes are untouched.
TEST_F(AttenuatorTest, LeavesTheRecordAndAHeldReplyAsTheyWere) {
    dev->scriptRead(data_reply(0x2ABCDEFF));
    ASSERT_EQ(OstrelStatus(handle, 0, 0), OSTREL_OK);
    handle->ddsFrame.bytes[1] = 0xC0;
    handle->adcSpeed[1] = 9;
    unsigned char before[sizeof(VNADeviceHelper)];
    std::memcpy(before, static_cast<const void*>(handle), sizeof before);
    long states = dev->stateCalls, reads = dev->readCalls;
    long clockReadings = test_clock().counterCalls;

    for (bool sendSucceeds : {true, false}) {
        SCOPED_TRACE(sendSucceeds);
        dev->writeResult = sendSucceeds;
        EXPECT_EQ(OstrelSetAtten(handle, 5), sendSucceeds ? OSTREL_OK : OSTREL_DEVICE_ERROR);
        EXPECT_EQ(handle->replyValid, 1);
        EXPECT_EQ(std::memcmp(before, static_cast<const void*>(handle), sizeof before), 0);
    }
    EXPECT_EQ(dev->writeCalls, 2) << "a failed send is not repeated";
    EXPECT_EQ(dev->readCalls, reads);
    EXPECT_EQ(dev->stateCalls, states);
    EXPECT_EQ(test_clock().counterCalls, clockReadings) << "no time stamp is taken";
}

}  // namespace
}  // namespace ostrel_test

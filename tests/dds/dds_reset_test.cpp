// The reset sequence: three reset frames, then four replies read and
// dropped, stopping at the first failed device call.
#include <cstring>

#include "fixture.h"

namespace ostrel_test {
namespace {

constexpr unsigned char kResetFrames[3][15] = {
    {0x55, 0xC8, 0, 0, 0, 0x04, 0x01, 0, 0, 0, 0x04, 0x01, 0, 0, 0},
    {0x55, 0x48, 0, 0, 0, 0x04, 0x01, 0, 0, 0, 0x04, 0x01, 0, 0, 0},
    {0x55, 0x40, 0, 0, 0, 0x00, 0x01, 0, 0, 0, 0x00, 0x01, 0, 0, 0},
};

class DdsResetTest : public OpenInstrumentTest {
protected:

    int32_t synced() {
        int32_t value = -7;
        EXPECT_EQ(OstrelGetDDSSync(handle, &value), OSTREL_OK);
        return value;
    }

    // Frames first..first+count-1 of the log are the reset frames in order.
    void expect_reset_frames_logged(std::size_t first, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << first + i);
            EXPECT_EQ(dev->frames[first + i].length, 15);
            EXPECT_EQ(std::memcmp(dev->frames[first + i].bytes, kResetFrames[i % 3], 15), 0);
        }
    }

};

void count_reads_before_all_sends(TestDevice& device, void* context) {
    if (device.writeCalls != 3) ++*static_cast<int*>(context);
}

TEST_F(DdsResetTest, ThreeFramesThenFourReads) {
    int earlyReads = 0;
    dev->onRead = count_reads_before_all_sends;
    dev->hookContext = &earlyReads;

    EXPECT_EQ(OstrelResetDDS(handle), OSTREL_OK);
    ASSERT_EQ(dev->writeCalls, 3);
    expect_reset_frames_logged(0, 3);
    EXPECT_EQ(dev->readCalls, 4);
    EXPECT_EQ(earlyReads, 0);
    EXPECT_EQ(dev->stateCalls, 1) << "the open's only";
    EXPECT_EQ(synced(), 1);
    EXPECT_EQ(std::memcmp(handle->ddsFrame.bytes, kResetFrames[2], 15), 0);

    // An update now sends the third reset frame again.
    ASSERT_EQ(OstrelDDSFQ_UD(handle, nullptr), OSTREL_OK);
    EXPECT_EQ(std::memcmp(dev->lastFrame().bytes, kResetFrames[2], 15), 0);
}

// The sequence makes seven device calls; failing each in turn shows where it
// stops, what the kept frame is and whether the record became synchronised.
TEST_F(DdsResetTest, FailureAtEachDeviceCall) {
    struct Case {
        long failWriteAt, failReadAt;
        long writes, reads;
        int keptFrame;  // index into kResetFrames
        int32_t synced;
    };
    const Case cases[] = {
        {1, 0, 1, 0, 0, 0}, {2, 0, 2, 0, 1, 0}, {3, 0, 3, 0, 2, 0}, {0, 1, 3, 1, 2, 1},
        {0, 2, 3, 2, 2, 1}, {0, 3, 3, 3, 2, 1}, {0, 4, 3, 4, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "write " << c.failWriteAt << " read " << c.failReadAt);
        VNADeviceHelper* fresh = open();
        TestDevice& d = device(fresh);
        d.failWriteAt = c.failWriteAt;
        d.failReadAt = c.failReadAt;
        EXPECT_EQ(OstrelResetDDS(fresh), OSTREL_DEVICE_ERROR);
        EXPECT_EQ(d.writeCalls, c.writes);
        EXPECT_EQ(d.readCalls, c.reads);
        for (long i = 0; i < c.writes; ++i) {
            EXPECT_EQ(std::memcmp(d.frames[i].bytes, kResetFrames[i], 15), 0);
        }
        EXPECT_EQ(std::memcmp(fresh->ddsFrame.bytes, kResetFrames[c.keptFrame], 15), 0);
        int32_t value = -7;
        EXPECT_EQ(OstrelGetDDSSync(fresh, &value), OSTREL_OK);
        EXPECT_EQ(value, c.synced);
    }
}

TEST_F(DdsResetTest, SyncIsNeverCleared) {
    ASSERT_EQ(OstrelResetDDS(handle), OSTREL_OK);
    dev->failWriteAt = 4;  // the next run's first send
    EXPECT_EQ(OstrelResetDDS(handle), OSTREL_DEVICE_ERROR);
    EXPECT_EQ(synced(), 1);
    ASSERT_EQ(OstrelSetDDS(handle, 1, 2, 3, 4, 5, 6, nullptr), OSTREL_OK);
    ASSERT_EQ(OstrelSetDDSCFP(handle, 0), OSTREL_OK);
    EXPECT_EQ(synced(), 1);
}

TEST_F(DdsResetTest, SameFramesWhateverCfpModeAndRunAfterRun) {
    ASSERT_EQ(OstrelSetDDSCFP(handle, 0), OSTREL_OK);
    EXPECT_EQ(OstrelResetDDS(handle), OSTREL_OK);
    ASSERT_EQ(OstrelSetDDSCFP(handle, 1), OSTREL_OK);
    EXPECT_EQ(OstrelResetDDS(handle), OSTREL_OK);
    ASSERT_EQ(dev->writeCalls, 6);
    expect_reset_frames_logged(0, 6);
    EXPECT_EQ(dev->readCalls, 8);
}

// Neither loading nor the reset sequence reads or changes a held reply, the
// ADC speed codes or the device's state.
TEST_F(DdsResetTest, HeldReplyAndSpeedCodesSurvive) {
    dev->scriptRead(data_reply(0x11223344, 2, 0x55667788));
    ASSERT_EQ(OstrelStatus(handle, 0, 0), OSTREL_OK);
    _VNA_RXBUFFER held = handle->reply;
    handle->adcSpeed[0] = 9;
    handle->adcSpeed[1] = 17;
    long states = dev->stateCalls;

    EXPECT_EQ(OstrelResetDDS(handle), OSTREL_OK);
    EXPECT_EQ(OstrelSetDDS(handle, 1, 2, 3, 4, 5, 6, nullptr), OSTREL_OK);
    EXPECT_EQ(OstrelDDSFQ_UD(handle, nullptr), OSTREL_OK);
    dev->failReadAt = dev->readCalls + 1;
    EXPECT_EQ(OstrelResetDDS(handle), OSTREL_DEVICE_ERROR);

    EXPECT_EQ(handle->replyValid, 1);
    EXPECT_EQ(std::memcmp(handle->reply.bytes, held.bytes, sizeof held.bytes), 0);
    EXPECT_EQ(handle->adcSpeed[0], 9);
    EXPECT_EQ(handle->adcSpeed[1], 17);
    EXPECT_EQ(dev->stateCalls, states);
}

}  // namespace
}  // namespace ostrel_test

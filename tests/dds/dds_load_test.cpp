// Loading the synthesisers: the DDS load frame byte for byte, build-only
// loads, time stamps, failed sends, and the cfpMode and sync flags.
#include <climits>
#include <cstring>

#include "fixture.h"
#include "out_parameters.h"

namespace ostrel_test {
namespace {


class DdsLoadTest : public OpenInstrumentTest {
protected:

    // A load whose arguments leave a trace in every field of the frame.
    int32_t load(uint32_t* timeStamp) {
        return OstrelSetDDS(handle, 0x11223344, 3, 0, 0x12345678, 0x1F, 1, timeStamp);
    }

    bool kept_frame_is(const unsigned char (&bytes)[15]) const {
        return std::memcmp(handle->ddsFrame.bytes, bytes, 15) == 0;
    }

};

// Tag, command 0x40 (fresh record: cfpMode set), three zero bytes, then the
// second DDS (phase 0x1F, powered down: 0xFC) and the first (phase 3: 0x18).
constexpr unsigned char kLoadedFrame[15] = {0x55, 0x40, 0x00, 0x00, 0x00, 0xFC, 0x12, 0x34,
                                            0x56, 0x78, 0x18, 0x11, 0x22, 0x33, 0x44};

TEST_F(DdsLoadTest, FrameByteForByte) {
    uint32_t stamp = kUnset;
    EXPECT_EQ(load(&stamp), OSTREL_OK);
    ASSERT_EQ(dev->writeCalls, 1);
    EXPECT_EQ(dev->frames[0].length, 15);
    EXPECT_EQ(std::memcmp(dev->frames[0].bytes, kLoadedFrame, 15), 0);
    EXPECT_TRUE(kept_frame_is(kLoadedFrame));
    EXPECT_NE(stamp, kUnset);
    EXPECT_EQ(dev->stateCalls, 1) << "loading does not ask the device's state";
}

TEST_F(DdsLoadTest, ControlBytesFromPhaseAndPowerDown) {
    struct Case {
        int32_t phase, powerDown;
        uint8_t control;
    };
    const Case cases[] = {
        {33, 0, 0x08},      {33, 7, 0x0C},      {0x1F, 0, 0xF8}, {-1, 0, 0xF8},
        {0x20, 0, 0x00},    {0, INT_MIN, 0x04}, {0, -1, 0x04},   {2, 1, 0x14},
        {INT_MAX, 0, 0xF8}, {0, 0, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << " powerDown " << c.powerDown);
        ASSERT_EQ(OstrelSetDDS(handle, 0, c.phase, c.powerDown, 0, 0, 0, nullptr), OSTREL_OK);
        EXPECT_EQ(dev->lastFrame().bytes[10], c.control) << "first DDS";
        EXPECT_EQ(dev->lastFrame().bytes[5], 0x00);
        ASSERT_EQ(OstrelSetDDS(handle, 0, 0, 0, 0, c.phase, c.powerDown, nullptr), OSTREL_OK);
        EXPECT_EQ(dev->lastFrame().bytes[5], c.control) << "second DDS";
        EXPECT_EQ(dev->lastFrame().bytes[10], 0x00);
    }
}

TEST_F(DdsLoadTest, CommandByteIsFixedWhenTheFrameIsBuilt) {
    int32_t cfp = -7, synced = -7;
    EXPECT_EQ(OstrelGetDDSCFP(handle, &cfp), OSTREL_OK);
    EXPECT_EQ(OstrelGetDDSSync(handle, &synced), OSTREL_OK);
    EXPECT_EQ(cfp, 1);
    EXPECT_EQ(synced, 0);

    ASSERT_EQ(load(nullptr), OSTREL_OK);
    EXPECT_EQ(dev->lastFrame().bytes[1], 0x40);

    ASSERT_EQ(OstrelSetDDSCFP(handle, 0), OSTREL_OK);
    EXPECT_EQ(dev->writeCalls, 1) << "setting cfpMode sends nothing";
    EXPECT_TRUE(kept_frame_is(kLoadedFrame)) << "nor changes the kept frame";
    ASSERT_EQ(OstrelDDSFQ_UD(handle, nullptr), OSTREL_OK);
    EXPECT_EQ(dev->lastFrame().bytes[1], 0x40);
    ASSERT_EQ(load(nullptr), OSTREL_OK);
    EXPECT_EQ(dev->lastFrame().bytes[1], 0xC0);

    ASSERT_EQ(OstrelSetDDSCFP(handle, 5), OSTREL_OK);
    EXPECT_EQ(OstrelGetDDSCFP(handle, &cfp), OSTREL_OK);
    EXPECT_EQ(cfp, 1);
    ASSERT_EQ(load(nullptr), OSTREL_OK);
    EXPECT_EQ(dev->lastFrame().bytes[1], 0x40);
}

TEST_F(DdsLoadTest, BuildOnlyKeepsTheFrameAndSendsNothing) {
    dev->state = 0;  // unplugged
    dev->writeResult = false;
    EXPECT_EQ(load(OSTREL_BUILD_ONLY), OSTREL_OK);
    EXPECT_EQ(dev->writeCalls, 0);
    EXPECT_TRUE(kept_frame_is(kLoadedFrame));

    EXPECT_EQ(OstrelDDSFQ_UD(handle, OSTREL_BUILD_ONLY), OSTREL_OK);
    EXPECT_EQ(dev->writeCalls, 0);

    // Sent later, unchanged.
    dev->state = 1;
    dev->writeResult = true;
    uint32_t stamp = kUnset;
    EXPECT_EQ(OstrelDDSFQ_UD(handle, &stamp), OSTREL_OK);
    ASSERT_EQ(dev->writeCalls, 1);
    EXPECT_EQ(std::memcmp(dev->frames[0].bytes, kLoadedFrame, 15), 0);
    EXPECT_EQ(dev->frames[0].length, 15);
    EXPECT_NE(stamp, kUnset);
}

// The write moves the clock on; a stamp taken before the send would miss it.
void clock_jumps_during_write(TestDevice&, void*) { test_clock().counter = 777000; }

TEST_F(DdsLoadTest, TimeStampIsReadAfterTheSend) {
    dev->onWrite = clock_jumps_during_write;
    uint32_t stamp = kUnset;
    EXPECT_EQ(load(&stamp), OSTREL_OK);
    EXPECT_EQ(stamp, 777000u);

    test_clock().counter = 0;
    stamp = kUnset;
    EXPECT_EQ(OstrelDDSFQ_UD(handle, &stamp), OSTREL_OK);
    EXPECT_EQ(stamp, 777000u);

    // A null time stamp still sends.
    EXPECT_EQ(load(nullptr), OSTREL_OK);
    EXPECT_EQ(OstrelDDSFQ_UD(handle, nullptr), OSTREL_OK);
    EXPECT_EQ(dev->writeCalls, 4);
}

TEST_F(DdsLoadTest, FailedSendOfALoadKeepsTheFrameForAnUpdate) {
    dev->failWriteAt = 1;
    uint32_t stamp = kUnset;
    EXPECT_EQ(load(&stamp), OSTREL_DEVICE_ERROR);
    EXPECT_EQ(stamp, kUnset);
    EXPECT_TRUE(kept_frame_is(kLoadedFrame));
    EXPECT_EQ(handle->cfpMode, 1);
    EXPECT_EQ(handle->ddsSynced, 0);

    EXPECT_EQ(OstrelDDSFQ_UD(handle, &stamp), OSTREL_OK);
    ASSERT_EQ(dev->writeCalls, 2);
    EXPECT_EQ(std::memcmp(dev->frames[1].bytes, dev->frames[0].bytes, 15), 0);
    EXPECT_NE(stamp, kUnset);
}

TEST_F(DdsLoadTest, FailedSendOfAnUpdateIsReported) {
    ASSERT_EQ(load(OSTREL_BUILD_ONLY), OSTREL_OK);
    dev->failWriteAt = 1;
    uint32_t stamp = kUnset;
    EXPECT_EQ(OstrelDDSFQ_UD(handle, &stamp), OSTREL_DEVICE_ERROR);
    EXPECT_EQ(stamp, kUnset);
    EXPECT_EQ(dev->writeCalls, 1);
    EXPECT_TRUE(kept_frame_is(kLoadedFrame));
}

// A fresh record holds no frame yet: an update sends nothing (no frame
// without its tag reaches the instrument) and says so; after a build-only
// load it sends that frame.
TEST_F(DdsLoadTest, UpdateBeforeAnyFrameWasBuiltSendsNothing) {
    VNADeviceHelper* fresh = open();
    TestDevice& freshDevice = device(fresh);
    uint32_t stamp = kUnset;
    EXPECT_EQ(OstrelDDSFQ_UD(fresh, &stamp), OSTREL_DEVICE_ERROR);
    EXPECT_EQ(OstrelDDSFQ_UD(fresh, OSTREL_BUILD_ONLY), OSTREL_OK);
    EXPECT_EQ(freshDevice.writeCalls, 0);
    EXPECT_EQ(stamp, kUnset);

    ASSERT_EQ(OstrelSetDDS(fresh, 1, 0, 0, 2, 0, 0, OSTREL_BUILD_ONLY), OSTREL_OK);
    EXPECT_EQ(OstrelDDSFQ_UD(fresh, &stamp), OSTREL_OK);
    ASSERT_EQ(freshDevice.writeCalls, 1);
    EXPECT_EQ(freshDevice.frames[0].bytes[0], 0x55);
}

TEST_F(DdsLoadTest, NullFlagPointersAreNotWritten) {
    EXPECT_EQ(OstrelGetDDSCFP(handle, nullptr), OSTREL_OK);
    EXPECT_EQ(OstrelGetDDSSync(handle, nullptr), OSTREL_OK);
}

}  // namespace
}  // namespace ostrel_test

// The two start functions: the delay encoding, what each does with the time
// stamp and the reply cache, and failed sends. Bad handles and a record
// without a device are the bad-input matrix's (tests/faults).
#include <climits>

#include "adc_fixture.h"

namespace ostrel_test {
namespace {

class AdcStartTest : public OpenInstrumentTest {
protected:
    void SetUp() override {
        OpenInstrumentTest::SetUp();
        test_clock().counter = 5000;
        // A send takes 100 us: a reading after it differs from one before.
        dev->onWrite = [](TestDevice&, void*) { test_clock().counter += 100; };
    }
};

int32_t start(VNADeviceHelper* handle, uint32_t delay, uint32_t* stamp, int32_t selector) {
    return OstrelStartADC(handle, 0xDEADBEEF, delay, 0xCAFEF00D, stamp, selector);
}

int32_t raise(VNADeviceHelper* handle, uint32_t delay, uint32_t* stamp, int32_t selector) {
    return OstrelRaiseADCnCS(handle, 0xDEADBEEF, delay, stamp, selector);
}

TEST_F(AdcStartTest, FreshHandleSendsTheBareStartFrame) {
    EXPECT_EQ(start(handle, 0, nullptr, 0), OSTREL_OK);
    ASSERT_EQ(dev->writeCalls, 1);
    expect_adc_start_frame(dev->lastFrame(), 0x20, 0, 0x00);
}

// The settle delay's encoding is the frame's (tests/protocol); these rows,
// one of each kind, show that both start functions and the restart inside
// OstrelGetADCResult use it.
TEST_F(AdcStartTest, EveryStartEncodesItsDelayAlike) {
    struct Case {
        uint32_t delay;
        int command, count;
    };
    const Case cases[] = {
        {15, 0x20, 1},
        {1001, 0x00, 1},
        {UINT_MAX, 0x00, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay);
        ASSERT_EQ(start(handle, c.delay, nullptr, 0), OSTREL_OK);
        expect_adc_start_frame(dev->lastFrame(), c.command, c.count, 0x00);
        ASSERT_EQ(raise(handle, c.delay, nullptr, 0), OSTREL_OK);
        expect_adc_start_frame(dev->lastFrame(), c.command, c.count, 0x00);

        hold(data_reply(0x20000000));
        uint32_t first = 0;
        ASSERT_EQ(OstrelGetADCResult(handle, 0, &first, 32, nullptr, 0, c.delay, nullptr, 0,
                                     nullptr),
                  OSTREL_OK);
        expect_adc_start_frame(dev->lastFrame(), c.command, c.count, 0x00);
    }
}

TEST_F(AdcStartTest, StartStampsAfterTheSendAndGivesUpTheHeldReply) {
    hold(data_reply(1));
    uint32_t stamp = 0;
    EXPECT_EQ(start(handle, 500, &stamp, 0), OSTREL_OK);
    EXPECT_EQ(stamp, 5100u);
    EXPECT_EQ(handle->replyValid, 0);
}

TEST_F(AdcStartTest, RaiseStampsBeforeTheSendAndKeepsTheHeldReply) {
    hold(data_reply(0x2ABCDEFF));
    uint32_t stamp = 0;
    EXPECT_EQ(raise(handle, 500, &stamp, 0), OSTREL_OK);
    EXPECT_EQ(stamp, 5000u);
    EXPECT_EQ(handle->replyValid, 1);

    // The held reply is what the next result comes from, without a read.
    const long reads = dev->readCalls;
    uint32_t first = 0;
    EXPECT_EQ(OstrelGetADCResult(handle, 0, &first, 32, nullptr, 0, 0, nullptr, 0, nullptr),
              OSTREL_OK);
    EXPECT_EQ(first, 0x2ABCDEFFu);
    EXPECT_EQ(dev->readCalls, reads);
}

TEST_F(AdcStartTest, FailedSend) {
    hold(data_reply(1));
    dev->writeResult = false;

    uint32_t stamp = 42;
    EXPECT_EQ(start(handle, 500, &stamp, 0), OSTREL_DEVICE_ERROR);
    EXPECT_EQ(stamp, 42u) << "no time stamp after a failed send";
    EXPECT_EQ(handle->replyValid, 1);

    EXPECT_EQ(raise(handle, 500, &stamp, 0), OSTREL_DEVICE_ERROR);
    EXPECT_EQ(stamp, 5100u) << "the reading taken before the send stays";
    EXPECT_EQ(handle->replyValid, 1);
    EXPECT_EQ(dev->writeCalls, 2);
}

// The all-ones pointer is taken like null: nothing is written through it
// (a write would fault) and the frame still goes out.
TEST_F(AdcStartTest, NullAndAllOnesTimeStampsTakeNoReading) {
    for (uint32_t* stamp : {static_cast<uint32_t*>(nullptr), OSTREL_TIMESTAMP_SPECIAL}) {
        const long readings = test_clock().counterCalls;
        EXPECT_EQ(start(handle, 0, stamp, OSTREL_ADC_BOTH), OSTREL_OK);
        EXPECT_EQ(raise(handle, 0, stamp, OSTREL_ADC_BOTH), OSTREL_OK);
        EXPECT_EQ(test_clock().counterCalls, readings);
    }
    EXPECT_EQ(dev->writeCalls, 4);
}

TEST_F(AdcStartTest, NeitherStartAsksTheDeviceState) {
    dev->state = 0;
    EXPECT_EQ(start(handle, 0, nullptr, 0), OSTREL_OK);
    EXPECT_EQ(raise(handle, 0, nullptr, 0), OSTREL_OK);
    EXPECT_EQ(dev->stateCalls, 1) << "the open's only";
}

}  // namespace
}  // namespace ostrel_test

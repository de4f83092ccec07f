// The two start functions: the delay encoding, what each does with the time
// stamp and the reply cache, failed sends, and the handles they refuse.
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

// Delays beyond 255,999 us saturate at 255 ms instead of wrapping; the
// restart inside OstrelGetADCResult encodes its delay the same way.
TEST_F(AdcStartTest, DelayEncodingOfEveryStart) {
    struct Case {
        uint32_t delay;
        int command, count;
    };
    const Case cases[] = {
        {0, 0x20, 0},          {9, 0x20, 0},          {10, 0x20, 1},        {15, 0x20, 1},
        {1000, 0x20, 100},     {1001, 0x00, 1},       {1999, 0x00, 1},      {2000, 0x00, 2},
        {255000, 0x00, 255},   {255999, 0x00, 255},   {256000, 0x00, 255},  {300000, 0x00, 255},
        {1000000, 0x00, 255},  {UINT_MAX, 0x00, 255},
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

TEST_F(AdcStartTest, RecordWithoutDeviceAnswersDeviceError) {
    alignas(VNADeviceHelper) unsigned char storage[sizeof(VNADeviceHelper)];
    VNADeviceHelper* record = construct_record_without_device(storage);
    ASSERT_EQ(record->device, nullptr);

    uint32_t stamp = 42;
    EXPECT_EQ(start(record, 0, &stamp, 0), OSTREL_DEVICE_ERROR);
    EXPECT_EQ(stamp, 42u);
    EXPECT_EQ(raise(record, 0, &stamp, 0), OSTREL_DEVICE_ERROR);
    EXPECT_EQ(stamp, 5000u);
    EXPECT_EQ(start(record, 0, &stamp, 4), OSTREL_BAD_SELECTOR);

    uint32_t first = 9;
    EXPECT_EQ(OstrelGetADCResult(record, 0, &first, 32, nullptr, 0, 0, &stamp, 0, nullptr),
              OSTREL_DEVICE_ERROR);
    EXPECT_EQ(first, 9u);

    // A held reply is taken without the device; the restart fails unseen.
    record->reply = data_reply(0x2ABCDEFF);
    record->replyValid = 1;
    EXPECT_EQ(OstrelGetADCResult(record, 0, &first, 32, nullptr, 0, 0, &stamp, 0, nullptr),
              OSTREL_OK);
    EXPECT_EQ(first, 0x2ABCDEFFu);
    EXPECT_EQ(record->replyValid, 0);

    record->~VNADeviceHelper();
}

TEST_F(AdcStartTest, BadHandlesTouchNothing) {
    hold(data_reply(0x2ABCDEFF, 2, 0x11111111));
    handle->adcSpeed[0] = 5;
    VNADeviceHelper* closed = open();
    forget(closed);
    ASSERT_EQ(OstrelClose(closed), OSTREL_OK);

    handle->magic = 0x5A6C;
    const long states = dev->stateCalls;
    for (VNADeviceHelper* bad : {static_cast<VNADeviceHelper*>(nullptr), all_ones_handle(),
                                 closed, handle}) {
        uint32_t stamp = 1, first = 2, second = 3;
        int32_t speed = 4, width = 5;
        EXPECT_EQ(OstrelSetADCSpeed(bad, 9, 0), OSTREL_BAD_HANDLE);
        EXPECT_EQ(OstrelGetADCSpeed(bad, &speed, 0), OSTREL_BAD_HANDLE);
        EXPECT_EQ(start(bad, 0, &stamp, 0), OSTREL_BAD_HANDLE);
        EXPECT_EQ(raise(bad, 0, &stamp, 0), OSTREL_BAD_HANDLE);
        EXPECT_EQ(OstrelGetADCResult(bad, 0, &first, 32, &width, 0, 0, &stamp, OSTREL_ADC_BOTH, &second),
                  OSTREL_BAD_HANDLE);
        EXPECT_EQ(stamp, 1u);
        EXPECT_EQ(first, 2u);
        EXPECT_EQ(second, 3u);
        EXPECT_EQ(speed, 4);
        EXPECT_EQ(width, 5);
    }
    handle->magic = kHandleMagic;
    EXPECT_EQ(handle->adcSpeed[0], 5);
    EXPECT_EQ(handle->replyValid, 1);
    EXPECT_EQ(dev->writeCalls, 0);
    EXPECT_EQ(dev->stateCalls, states);
    EXPECT_EQ(dev->readCalls, 1);
}

}  // namespace
}  // namespace ostrel_test

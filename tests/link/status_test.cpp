// OstrelStatus and the reply wait it runs.
#include <cstring>

#include "fixture.h"

namespace ostrel_test {
namespace {

// Each test scripts what the open instrument's device answers, calls OstrelStatus and checks the
// code, the held reply and the number of device calls. A held reply answers at once; otherwise the
// device must be usable, and it is read until a reply carries data, a read fails or the time-out
// is passed. A zero time-out allows one read and ends in "not ready" instead of an error. Where
// time matters, the clock moves by a set step, so the number of reads shows when the wait ended.
class StatusTest : public OpenInstrumentTest {};

TEST_F(StatusTest, DataReplyIsHeldWhole) {
    _VNA_RXBUFFER reply = data_reply(0x11223344, 2, 0x55667788, 0xA0);
    // This reply carries no data, so the wait must pass over it and read again.
    dev->scriptRead(reply_without_data());
    dev->scriptRead(reply);
    EXPECT_EQ(OstrelStatus(handle, 1000, 0), OSTREL_OK);
    EXPECT_EQ(handle->replyValid, 1);
    EXPECT_EQ(std::memcmp(handle->reply.bytes, reply.bytes, sizeof reply.bytes), 0);
    EXPECT_EQ(dev->readCalls, 2);
}

TEST_F(StatusTest, HeldReplyAnswersAtOnceWithoutTheDevice) {
    dev->scriptRead(data_reply(1));
    ASSERT_EQ(OstrelStatus(handle, 0, 0), OSTREL_OK);
    long states = dev->stateCalls;
    // With this state a call that asked the device would fail, so OK below can come from the held
    // reply alone.
    dev->state = 0;
    for (uint32_t timeout : {0u, 1000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(OstrelStatus(handle, timeout, 0), OSTREL_OK);
    }
    EXPECT_EQ(dev->stateCalls, states);
    EXPECT_EQ(dev->readCalls, 1);
    EXPECT_EQ(handle->replyValid, 1);
}

TEST_F(StatusTest, ZeroTimeoutReadsExactlyOnce) {
    dev->scriptRead(reply_without_data(0xDF));
    EXPECT_EQ(OstrelStatus(handle, 0, 0), OSTREL_NOT_READY);
    EXPECT_EQ(dev->readCalls, 1);
    EXPECT_EQ(handle->replyValid, 0);

    // "Not ready" does not end the wait for good: a later call reads again and can still take the
    // reply.
    dev->scriptRead(data_reply(7));
    EXPECT_EQ(OstrelStatus(handle, 0, 0), OSTREL_OK);
    EXPECT_EQ(handle->replyValid, 1);
}

TEST_F(StatusTest, ZeroTimeoutTakesNoClockReadingAfterTheStart) {
    long before = test_clock().counterCalls;
    EXPECT_EQ(OstrelStatus(handle, 0, 0), OSTREL_NOT_READY);
    EXPECT_EQ(test_clock().counterCalls - before, 1);
}

TEST_F(StatusTest, FailedReadOrUnusableDevice) {
    dev->scriptReadFailure();
    EXPECT_EQ(OstrelStatus(handle, 0, 0), OSTREL_DEVICE_ERROR);
    // A failed read ends the wait even with time left, so this call adds one read and no retry.
    dev->scriptReadFailure();
    EXPECT_EQ(OstrelStatus(handle, 1000, 0), OSTREL_DEVICE_ERROR);
    EXPECT_EQ(dev->readCalls, 2);

    dev->state = 0;
    EXPECT_EQ(OstrelStatus(handle, 1000, 0), OSTREL_DEVICE_ERROR);
    EXPECT_EQ(dev->readCalls, 2) << "no read without a usable device";
    EXPECT_EQ(handle->replyValid, 0);
}

// With the clock advancing 250 us per reading, the readings after the start
// are 250, 500, 750, 1000 (equal to the time-out: goes on) and 1250.
TEST_F(StatusTest, TimeoutEndsAtTheFirstReadingPastIt) {
    test_clock().advancePerReading = 250;
    EXPECT_EQ(OstrelStatus(handle, 1000, 0), OSTREL_DEVICE_ERROR);
    // A read comes before each clock reading after the start, so the fifth read belongs to 1250.
    // Stopping at equality would leave four.
    EXPECT_EQ(dev->readCalls, 5);
    EXPECT_EQ(handle->replyValid, 0);
}

TEST_F(StatusTest, ClockWrapDuringTheWait) {
    test_clock().counter = 4294967000u;
    test_clock().advancePerReading = 496;  // the second reading is 200
    // In 32-bit unsigned arithmetic 200 - 4294967000 is 496, equal to the time-out, so the wait
    // goes on; the next reading, 696, makes it 992 and ends it.
    EXPECT_EQ(OstrelStatus(handle, 496, 0), OSTREL_DEVICE_ERROR);
    EXPECT_EQ(dev->readCalls, 2) << "496 us elapsed across the wrap is not past 496";
}

TEST_F(StatusTest, SlowReadsStillEndWithAReplyThatCarriesData) {
    // The read takes far longer than the time-out of 10, so the reply must be looked at before the
    // clock.
    dev->clockTicksPerRead = 5000;
    dev->scriptRead(data_reply(3));
    EXPECT_EQ(OstrelStatus(handle, 10, 0), OSTREL_OK);
}

TEST_F(StatusTest, ThirdArgumentHasNoEffect) {
    for (uint32_t third : {0u, 1u, 0xFFFFFFFFu}) {
        dev->scriptRead(reply_without_data());
        EXPECT_EQ(OstrelStatus(handle, 0, third), OSTREL_NOT_READY);
    }
}

}  // namespace
}  // namespace ostrel_test

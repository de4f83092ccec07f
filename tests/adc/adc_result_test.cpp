// OstrelGetADCResult: every outcome and what it leaves behind, the bit-width
// mask and its clamp, the no-restart value and the restart.
#include <climits>

#include "adc_fixture.h"

namespace ostrel_test {
namespace {

// The two words differ and each has bits set in its low byte, so swapped words or a mask that was
// not applied show up in the comparisons.
constexpr uint32_t kFirstWord = 0x2ABCDEFF;
constexpr uint32_t kSecondWord = 0x1234567F;
constexpr uint32_t kStart = 50000;  // the clock when each call begins
// A send and a read move the clock by different amounts, so a time stamp reveals what happened
// before it was taken: two reads and a send after 50000 give 50114, a send alone gives 50100.
constexpr uint32_t kSendTime = 100;
constexpr uint32_t kReadTime = 7;

class AdcResultTest : public OpenInstrumentTest {
protected:
    // The base fixture's SetUp has to run first, because the lines after it already use dev.
    void SetUp() override {
        OpenInstrumentTest::SetUp();
        test_clock().counter = kStart;
        dev->clockTicksPerRead = kReadTime;
        // Runs on each write, failed ones included, so a stamp read after the restart is 100 later
        // than one read before it.
        dev->onWrite = [](TestDevice&, void*) { test_clock().counter += kSendTime; };
    }

    // What one call returned and wrote. The outputs start at marker values, so an output that
    // still holds its marker was not written.
    struct Call {
        int32_t result;
        uint32_t first = kUnset, second = kUnset, stamp = kUnset;
        int32_t widthUsed = kUnsetInt;
    };

    // Calls OstrelGetADCResult with every output pointer set. The default restart delay of 2500
    // appears in the restart frame as command 0x00 with settle count 2; a delay of 800 would
    // appear as 0x20 with 80.
    Call get(int32_t selector, int32_t bitWidth = 24, uint32_t timeout = 1000,
             uint32_t restartDelay = 2500) {
        Call call;
        call.result = OstrelGetADCResult(handle, timeout, &call.first, bitWidth, &call.widthUsed,
                                         0x5555, restartDelay, &call.stamp, selector,
                                         &call.second);
        return call;
    }
};

// The situation a call meets. The switch in the outcome test turns each value into a device
// script, a held reply or a spoiled handle.
enum class Arrange {
    BadHandle,
    DeviceNotUsable,
    ReadFails,
    TimesOut,
    WaitedReply,
    HeldReply,
};

// Which clock reading the caller's time stamp should end up with: none at all, the one taken as
// the wait began, or the one taken after the restart replaced it.
enum class Stamp { Untouched, WaitBegan, AfterRestart };

struct Outcome {
    const char* name;
    Arrange arrange;
    // The count that the reply claims. It decides the result only when both ADCs are asked for: 0
    // or 1 gives 300, while 2 and 255 pass. A call for one ADC succeeds even with 0.
    uint8_t wordCount;
    int32_t selector;
    int32_t result;
    Stamp stamp;
    // The second word is written only when both ADCs are asked for and the reply has at least two
    // words. A call for the second ADC alone gets the reply's first word through the first
    // pointer. A 300 still writes the first word, but not the width.
    bool firstWritten, secondWritten, widthWritten;
    // True for the refusals that leave a held reply alone, and also for a waited reply that turned
    // out to have too few words: it stays held for the next call.
    bool heldAfter;
    bool restarted;
};

// Words are masked to 24 bits: 0x2ABCDE00 and 0x12345600.
const Outcome kOutcomes[] = {
    {"bad handle", Arrange::BadHandle, 2, OSTREL_ADC_BOTH, -1, Stamp::Untouched, false, false, false, true, false},
    {"state not 1", Arrange::DeviceNotUsable, 2, OSTREL_ADC_BOTH, 2, Stamp::Untouched, false, false, false, false, false},
    {"read fails", Arrange::ReadFails, 2, OSTREL_ADC_BOTH, 2, Stamp::WaitBegan, false, false, false, false, false},
    {"wait times out", Arrange::TimesOut, 2, OSTREL_ADC_BOTH, 2, Stamp::WaitBegan, false, false, false, false, false},
    {"both, one word, waited", Arrange::WaitedReply, 1, OSTREL_ADC_BOTH, 300, Stamp::WaitBegan, true, false, false, true, false},
    {"both, no word, waited", Arrange::WaitedReply, 0, OSTREL_ADC_BOTH, 300, Stamp::WaitBegan, true, false, false, true, false},
    {"both, one word, held", Arrange::HeldReply, 1, OSTREL_ADC_BOTH, 300, Stamp::Untouched, true, false, false, true, false},
    {"both, two words, waited", Arrange::WaitedReply, 2, OSTREL_ADC_BOTH, 0, Stamp::AfterRestart, true, true, true, false, true},
    {"both, 255 words, held", Arrange::HeldReply, 255, OSTREL_ADC_BOTH, 0, Stamp::AfterRestart, true, true, true, false, true},
    {"first, waited", Arrange::WaitedReply, 0, OSTREL_ADC_FIRST, 0, Stamp::AfterRestart, true, false, true, false, true},
    {"second, held", Arrange::HeldReply, 1, OSTREL_ADC_SECOND, 0, Stamp::AfterRestart, true, false, true, false, true},
};

TEST_F(AdcResultTest, EveryOutcomeAndWhatItLeavesBehind) {
    for (const Outcome& o : kOutcomes) {
        SCOPED_TRACE(o.name);
        // All rows share one handle and device, so what the last row left must go. A row that ends
        // in 300 leaves replyValid at 1, and a waited row after it would take that old reply
        // without a read.
        handle->replyValid = 0;
        dev->scriptLength = dev->scriptPosition = 0;
        dev->state = 1;
        const _VNA_RXBUFFER reply = data_reply(kFirstWord, o.wordCount, kSecondWord);
        switch (o.arrange) {
            case Arrange::BadHandle:
                // The reply is held while the magic is still good, because holding it goes through
                // a poll on this same handle.
                hold(reply);
                handle->magic = 0x5A6C;
                break;
            case Arrange::DeviceNotUsable: dev->state = 0; break;
            case Arrange::ReadFails:
                // The failure comes on the second read, so it interrupts a wait that is already
                // under way and has already written its stamp.
                dev->scriptRead(reply_without_data());
                dev->scriptReadFailure();
                break;
            // With the script empty every read gets this fallback, so no data arrives before the
            // time-out.
            case Arrange::TimesOut: dev->fallback = {true, reply_without_data()}; break;
            case Arrange::WaitedReply:
                dev->scriptRead(reply_without_data(0xDF));
                dev->scriptRead(reply);
                break;
            case Arrange::HeldReply: hold(reply); break;
        }
        // The clock is set after the arranging, since the poll that holds a reply also reads the
        // device and moves the clock by 7.
        test_clock().counter = kStart;
        // The counters are noted here so that the arranging poll is not counted against the call.
        const long states = dev->stateCalls, reads = dev->readCalls, writes = dev->writeCalls;

        // A time-out of 20 leaves room for the two reads of a waited reply, which end at 14, but
        // not for a third, which ends at 21.
        const Call call = get(o.selector, 24, 20);
        // Put back before anything else uses the handle; the next row could not hold a reply with
        // a spoiled magic.
        handle->magic = kHandleMagic;
        dev->fallback = {true, {}};

        EXPECT_EQ(call.result, o.result);
        EXPECT_EQ(call.first, o.firstWritten ? 0x2ABCDE00u : kUnset);
        EXPECT_EQ(call.second, o.secondWritten ? 0x12345600u : kUnset);
        EXPECT_EQ(call.widthUsed, o.widthWritten ? 24 : kUnsetInt);
        EXPECT_EQ(handle->replyValid, o.heldAfter ? 1 : 0);
        EXPECT_EQ(dev->writeCalls - writes, o.restarted ? 1 : 0);
        if (o.restarted) {
            // The upper bits carry the selector. The lower five are the speed code, which is 0
            // here because this handle has had none set.
            const int control = o.selector == OSTREL_ADC_SECOND ? 0x80
                                : o.selector == OSTREL_ADC_BOTH ? 0x40
                                                                 : 0x00;
            expect_adc_start_frame(dev->lastFrame(), 0x00, 2, control);
        }

        // The device state is read once, at the start of a wait. A bad handle is refused before
        // that and a held reply needs no wait. An unusable device is asked for its state but not
        // read.
        const bool asked = o.arrange != Arrange::BadHandle && o.arrange != Arrange::HeldReply;
        EXPECT_EQ(dev->stateCalls - states, asked ? 1 : 0);
        if (!asked || o.arrange == Arrange::DeviceNotUsable) {
            EXPECT_EQ(dev->readCalls, reads) << "no read";
        }
        switch (o.stamp) {
            case Stamp::Untouched: EXPECT_EQ(call.stamp, kUnset); break;
            case Stamp::WaitBegan: EXPECT_EQ(call.stamp, kStart); break;
            case Stamp::AfterRestart:
                // A waited reply takes two reads, giving 50000 + 14 + 100 = 50114; a held one
                // takes none, giving 50100.
                EXPECT_EQ(call.stamp, kStart + kReadTime * (dev->readCalls - reads) + kSendTime);
                break;
        }
    }
}

// The time-out is 20 us and every read takes 7: reads end at 7, 14 and 21
// us, and 21 is the first elapsed time past 20.
TEST_F(AdcResultTest, TimeoutEndsAtTheFirstReadingPastIt) {
    dev->fallback = {true, reply_without_data()};
    EXPECT_EQ(get(0, 24, 20).result, OSTREL_DEVICE_ERROR);
    EXPECT_EQ(dev->readCalls, 3);
}

// Unlike the status poll, a zero time-out never answers "not ready": the
// wait reads on while the clock stands still and gives up once it moves.
TEST_F(AdcResultTest, ZeroTimeoutWaitsUntilTheClockMoves) {
    // With no ticks per read the elapsed time stays 0, which is not past a time-out of 0, so the
    // call gets through three replies without data to the fourth.
    dev->clockTicksPerRead = 0;
    for (int i = 0; i < 3; ++i) dev->scriptRead(reply_without_data());
    dev->scriptRead(data_reply(kFirstWord));
    EXPECT_EQ(get(0, 32, 0).result, OSTREL_OK);
    EXPECT_EQ(dev->readCalls, 4);

    // Now the first read makes the elapsed time 1, which is past 0, so the call gives up after
    // that single read.
    dev->clockTicksPerRead = 1;
    dev->fallback = {true, reply_without_data()};
    const long reads = dev->readCalls;
    EXPECT_EQ(get(0, 32, 0).result, OSTREL_DEVICE_ERROR);
    EXPECT_EQ(dev->readCalls - reads, 1);
}

// A width of n keeps the top n bits and clears the rest: 27 clears five bits and turns the final
// 0xFF into 0xE0. Widths below 6 count as 6 and widths above 32 as 32, and the width reported back
// is the clamped one.
TEST_F(AdcResultTest, BitWidthMaskAndClamp) {
    struct Case {
        int32_t bitWidth;
        uint32_t first;
        int32_t used;
    };
    const Case cases[] = {
        {27, 0x2ABCDEE0, 27}, {24, 0x2ABCDE00, 24}, {0, 0x28000000, 6},  {6, 0x28000000, 6},
        {-5, 0x28000000, 6},  {INT_MIN, 0x28000000, 6}, {32, 0x2ABCDEFF, 32}, {40, 0x2ABCDEFF, 32},
        {INT_MAX, 0x2ABCDEFF, 32},
    };
    for (const Case& c : cases) {
        // Held anew for each row, because a successful call uses the reply up.
        hold(data_reply(kFirstWord));
        const Call call = get(0, c.bitWidth);
        EXPECT_EQ(call.first, c.first) << c.bitWidth;
        EXPECT_EQ(call.widthUsed, c.used) << c.bitWidth;
    }
    // Every width from 6 to 32 keeps its own count of leading bits, of both
    // words; narrower and wider ones are clamped.
    struct Mask {
        int32_t bitWidth;
        uint32_t first, second;
        int32_t used;
    };
    // The all-ones word shows the mask itself, so each width gives a different value. The other
    // word shows that real bits survive: 0x87654321 at width 6 keeps 0x84000000, and widths 8 and
    // 9 agree because its ninth bit is 0.
    const Mask masks[] = {
        {-40, 0xFC000000, 0x84000000, 6}, {-1, 0xFC000000, 0x84000000, 6}, {0, 0xFC000000, 0x84000000, 6},
        {5, 0xFC000000, 0x84000000, 6}, {6, 0xFC000000, 0x84000000, 6}, {7, 0xFE000000, 0x86000000, 7},
        {8, 0xFF000000, 0x87000000, 8}, {9, 0xFF800000, 0x87000000, 9}, {10, 0xFFC00000, 0x87400000, 10},
        {11, 0xFFE00000, 0x87600000, 11}, {12, 0xFFF00000, 0x87600000, 12}, {13, 0xFFF80000, 0x87600000, 13},
        {14, 0xFFFC0000, 0x87640000, 14}, {15, 0xFFFE0000, 0x87640000, 15}, {16, 0xFFFF0000, 0x87650000, 16},
        {17, 0xFFFF8000, 0x87650000, 17}, {18, 0xFFFFC000, 0x87654000, 18}, {19, 0xFFFFE000, 0x87654000, 19},
        {20, 0xFFFFF000, 0x87654000, 20}, {21, 0xFFFFF800, 0x87654000, 21}, {22, 0xFFFFFC00, 0x87654000, 22},
        {23, 0xFFFFFE00, 0x87654200, 23}, {24, 0xFFFFFF00, 0x87654300, 24}, {25, 0xFFFFFF80, 0x87654300, 25},
        {26, 0xFFFFFFC0, 0x87654300, 26}, {27, 0xFFFFFFE0, 0x87654320, 27}, {28, 0xFFFFFFF0, 0x87654320, 28},
        {29, 0xFFFFFFF8, 0x87654320, 29}, {30, 0xFFFFFFFC, 0x87654320, 30}, {31, 0xFFFFFFFE, 0x87654320, 31},
        {32, 0xFFFFFFFF, 0x87654321, 32}, {33, 0xFFFFFFFF, 0x87654321, 32}, {40, 0xFFFFFFFF, 0x87654321, 32},
    };
    for (const Mask& m : masks) {
        // The count must be 2 here: with fewer, a call for both would answer 300 and write neither
        // the second word nor the width.
        hold(data_reply(0xFFFFFFFF, 2, 0x87654321));
        const Call call = get(OSTREL_ADC_BOTH, m.bitWidth);
        EXPECT_EQ(call.first, m.first) << m.bitWidth;
        EXPECT_EQ(call.second, m.second) << m.bitWidth;
        EXPECT_EQ(call.widthUsed, m.used) << m.bitWidth;
    }
}

// A 300 leaves the reply held: a call for one ADC then takes it.
TEST_F(AdcResultTest, AfterTooFewWordsTheNextCallTakesTheHeldReply) {
    hold(data_reply(kFirstWord, 1, kSecondWord));
    EXPECT_EQ(get(OSTREL_ADC_BOTH).result, OSTREL_BAD_SELECTOR);
    // The same refusal a second time shows that the first one neither used up nor altered the held
    // reply.
    EXPECT_EQ(get(OSTREL_ADC_BOTH).result, OSTREL_BAD_SELECTOR);
    const Call call = get(0);
    EXPECT_EQ(call.result, OSTREL_OK);
    EXPECT_EQ(call.first, 0x2ABCDE00u);
    EXPECT_EQ(dev->readCalls, 1) << "only the poll that held it";
    EXPECT_EQ(dev->writeCalls, 1) << "only the restart after the 0";
    EXPECT_EQ(handle->replyValid, 0);
}

// Passed in place of the time stamp pointer, this value suppresses the start frame for held and
// waited replies alike. The word is still delivered and the reply used up, so a caller who wants
// another conversion starts it separately.
TEST_F(AdcResultTest, NoRestartValue) {
    for (bool held : {true, false}) {
        if (held) {
            hold(data_reply(kFirstWord));
        } else {
            dev->scriptRead(data_reply(kFirstWord));
        }
        uint32_t first = 0;
        int32_t used = 0;
        EXPECT_EQ(OstrelGetADCResult(handle, 1000, &first, 32, &used, 0, 2500,
                                     OSTREL_NO_RESTART, 0, nullptr),
                  OSTREL_OK);
        EXPECT_EQ(first, kFirstWord);
        EXPECT_EQ(used, 32);
        EXPECT_EQ(handle->replyValid, 0);
    }
    EXPECT_EQ(dev->writeCalls, 0);
}

// Null differs from the no-restart value: the next conversion is started as usual, and only the
// time stamp is not handed back.
TEST_F(AdcResultTest, NullTimeStampStillRestarts) {
    hold(data_reply(kFirstWord));
    uint32_t first = 0;
    EXPECT_EQ(OstrelGetADCResult(handle, 1000, &first, 32, nullptr, 0, 2500, nullptr, OSTREL_ADC_SECOND, nullptr),
              OSTREL_OK);
    ASSERT_EQ(dev->writeCalls, 1);
    expect_adc_start_frame(dev->lastFrame(), 0x00, 2, 0x80);
}

TEST_F(AdcResultTest, RestartUsesTheKeptSpeedCodes) {
    ASSERT_EQ(OstrelSetADCSpeed(handle, 0x25, OSTREL_ADC_SECOND), OSTREL_OK);
    ASSERT_EQ(OstrelSetADCSpeed(handle, 0x3E, 0), OSTREL_OK);
    // The control byte joins the selector bits with the low five bits of a kept code: 0x25 gives
    // 0x80 + 0x05 = 0x85 for the second ADC and 0x3E gives 0x1E for the first. A start of both
    // uses the first ADC's code, 0x40 + 0x1E = 0x5E.
    for (int32_t selector : {OSTREL_ADC_FIRST, OSTREL_ADC_SECOND, OSTREL_ADC_BOTH}) {
        hold(data_reply(kFirstWord, 2, kSecondWord));
        EXPECT_EQ(get(selector, 24, 1000, 800).result, OSTREL_OK);
        expect_adc_start_frame(dev->lastFrame(), 0x20, 80,
                               selector == OSTREL_ADC_SECOND ? 0x85
                               : selector == OSTREL_ADC_BOTH ? 0x5E
                                                             : 0x1E);
    }
}

// A held reply is taken without the device: on a record that has none, the
// words are handed back and the restart fails unseen.
TEST_F(AdcResultTest, HeldReplyIsTakenWithoutADevice) {
    // The record is built in this buffer instead of by an open, so the test must end it with an
    // explicit destructor call. A plain byte array would not promise the alignment the record
    // needs.
    alignas(VNADeviceHelper) unsigned char storage[sizeof(VNADeviceHelper)];
    VNADeviceHelper* record = construct_record_without_device(storage);
    ASSERT_EQ(record->device, nullptr);
    // Set directly, since there is no device to poll the reply from.
    record->reply = data_reply(0x2ABCDEFF);
    record->replyValid = 1;
    uint32_t first = 9, stamp = 0;
    EXPECT_EQ(OstrelGetADCResult(record, 0, &first, 32, nullptr, 0, 0, &stamp, 0, nullptr),
              OSTREL_OK);
    EXPECT_EQ(first, 0x2ABCDEFFu);
    EXPECT_EQ(record->replyValid, 0);
    record->~VNADeviceHelper();
}

// The restart's failure is not reported: the words are taken, the reply is
// gone, and the time stamp is read after the refused or failed start.
TEST_F(AdcResultTest, FailedOrRefusedRestartStillAnswersZero) {
    // Neither value is a known selector, yet taking the result does not refuse it: it is treated
    // like a request for one ADC. Only the restart refuses, so no frame is sent and the clock
    // stays at kStart.
    for (int32_t selector : {7, -1}) {
        hold(data_reply(kFirstWord));
        test_clock().counter = kStart;
        const Call call = get(selector);
        EXPECT_EQ(call.result, OSTREL_OK);
        EXPECT_EQ(call.first, 0x2ABCDE00u);
        EXPECT_EQ(call.second, kUnset);
        EXPECT_EQ(call.stamp, kStart) << "read after the refused restart";
        EXPECT_EQ(handle->replyValid, 0);
    }
    EXPECT_EQ(dev->writeCalls, 0);

    hold(data_reply(kFirstWord));
    // Sends fail from here on. The write hook still runs, which is why the stamp below is 100 past
    // kStart.
    dev->writeResult = false;
    test_clock().counter = kStart;
    const Call call = get(0);
    EXPECT_EQ(call.result, OSTREL_OK);
    EXPECT_EQ(call.stamp, kStart + kSendTime) << "read after the failed send";
    EXPECT_EQ(handle->replyValid, 0);
    EXPECT_EQ(dev->writeCalls, 1);
}

// With a reply held the call takes one clock reading, after the restart.
TEST_F(AdcResultTest, HeldReplyTakesNoStateReadOrEarlyStamp) {
    hold(data_reply(kFirstWord));
    // Noted after the hold, so that state reads and clock readings made by its poll do not count.
    const long states = dev->stateCalls, readings = test_clock().counterCalls;
    test_clock().counter = kStart;
    const Call call = get(0);
    EXPECT_EQ(call.result, OSTREL_OK);
    EXPECT_EQ(dev->stateCalls, states);
    EXPECT_EQ(dev->readCalls, 1);
    EXPECT_EQ(test_clock().counterCalls - readings, 1);
    EXPECT_EQ(call.stamp, kStart + kSendTime);
}

// Null result pointers are not written; the reply is still consumed and the
// next conversion still started.
TEST_F(AdcResultTest, NullResultPointersAreNotWritten) {
    hold(data_reply(kFirstWord, 2, kSecondWord));
    uint32_t stamp = 0;
    EXPECT_EQ(OstrelGetADCResult(handle, 0, nullptr, 32, nullptr, 0, 0, &stamp, OSTREL_ADC_BOTH, nullptr),
              OSTREL_OK);
    EXPECT_EQ(handle->replyValid, 0);
    EXPECT_EQ(dev->writeCalls, 1);

    // One word is too few for both ADCs even when the caller passes no pointer for the second, so
    // the 300 depends on the selector and the count, not on the pointers.
    hold(data_reply(kFirstWord, 1));
    EXPECT_EQ(OstrelGetADCResult(handle, 0, nullptr, 32, nullptr, 0, 0, &stamp, OSTREL_ADC_BOTH, nullptr),
              OSTREL_BAD_SELECTOR);
    EXPECT_EQ(handle->replyValid, 1);
}

}  // namespace
}  // namespace ostrel_test

// A measuring loop end to end: one OstrelStartADC, then one
// OstrelGetADCResult per result, each collecting the conversion that the
// previous call started. The instrument is played by hooks on the test
// device: every start frame it receives queues the replies to that start.
#include "adc_fixture.h"

namespace ostrel_test {
namespace {

constexpr int kCycles = 3000;
constexpr uint32_t kRestartDelay = 40000;  // 40 ms
constexpr int32_t kWidth = 27;

// A result word within the range for conversion n, its count recoverable.
int32_t count_of(int n, int adc) { return (n * 2731 + adc * 1000003) % 16000000 - 8000000; }
uint32_t word_of(int32_t count) {
    return (static_cast<uint32_t>(count + (1 << 24)) << 5) | 0x1F;  // bits 4-0 are noise
}

struct Instrument {
    int starts = 0;    // start frames received
    int badFrames = 0;
    int32_t expectedSelector = 3;
};

// Queues 0 to 3 replies without data, then the data reply of this start.
void on_write(TestDevice& device, void* context) {
    Instrument& instrument = *static_cast<Instrument*>(context);
    const WrittenFrame& frame = device.lastFrame();
    const bool expected = frame.length == 15 && frame.bytes[0] == 0x55 &&
                          frame.bytes[1] == (instrument.starts == 0 ? 0x20 : 0x00) &&
                          frame.bytes[2] == (instrument.starts == 0 ? 50 : 40) &&
                          frame.bytes[3] == 0x01 && frame.bytes[4] == 0x40 + 0x11;
    if (!expected) ++instrument.badFrames;
    const int n = instrument.starts++;
    device.framesLogged = 0;  // keeps the log from filling up
    device.scriptLength = device.scriptPosition = 0;
    for (int i = 0; i < n % 4; ++i) device.scriptRead(reply_without_data(0x80));
    device.scriptRead(data_reply(word_of(count_of(n, 0)), 2, word_of(count_of(n, 1)), 0xA0));
}

class AdcLoopTest : public OpenInstrumentTest {};

TEST_F(AdcLoopTest, EveryCallCollectsThePreviousStartAndStartsTheNext) {
    Instrument instrument;
    dev->onWrite = on_write;
    dev->hookContext = &instrument;
    test_clock().advancePerReading = 3;
    ASSERT_EQ(OstrelSetADCSpeed(handle, 0x31, OSTREL_ADC_BOTH), OSTREL_OK);  // sends 0x11

    uint32_t stamp = 0;
    ASSERT_EQ(OstrelStartADC(handle, 0, 500, 0, &stamp, OSTREL_ADC_BOTH), OSTREL_OK);
    fail_nothrow_allocation_at(0);
    long expectedReads = 0;
    int mismatches = 0;
    for (int n = 0; n < kCycles; ++n) {
        // Now and then the caller polls first; the call then reads nothing.
        if (n % 5 == 0) {
            ASSERT_EQ(OstrelStatus(handle, 100000, 0), OSTREL_OK);
        }
        expectedReads += n % 4 + 1;

        uint32_t first = 0, second = 0;
        int32_t used = 0;
        const uint32_t previous = stamp;
        ASSERT_EQ(OstrelGetADCResult(handle, 100000, &first, kWidth, &used, 0, kRestartDelay,
                                     &stamp, OSTREL_ADC_BOTH, &second),
                  OSTREL_OK)
            << "cycle " << n;
        int32_t range0 = 9, range1 = 9;
        if (OstrelADCResultToCounts(first, 0, &range0) != count_of(n, 0) ||
            OstrelADCResultToCounts(second, 0, &range1) != count_of(n, 1) || range0 != 0 ||
            range1 != 0 || (first & 0x1F) != 0 || used != kWidth ||
            static_cast<int32_t>(stamp - previous) <= 0) {
            ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(instrument.starts, kCycles + 1) << "each call started the next conversion";
    EXPECT_EQ(instrument.badFrames, 0);
    EXPECT_EQ(dev->readCalls, expectedReads);
    EXPECT_EQ(nothrow_allocations(), 0) << "no heap after the open";
}

}  // namespace
}  // namespace ostrel_test

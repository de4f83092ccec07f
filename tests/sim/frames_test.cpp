// The simulated instrument against the frames: what each frame sets and
// which replies come back, and when (in simulated time).
#include <gtest/gtest.h>

#include "conversion_time.h"
#include "sim_device_fixture.h"

namespace sim_test {
namespace {

// Sends byte frames to a simulated instrument and checks either the state they leave in it or the
// replies read back. Time is simulated and moves on as replies are polled, so delays can be
// checked to the microsecond without waiting for them. The fixture adds nothing to its base; each
// test makes its own device, several of them one per case, so that settings, owed replies and
// running conversions do not carry over.
class SimFrames : public SimEnvironment {};

TEST_F(SimFrames, DdsLoadSetsBothSynthesisersWithEitherCommand) {
    SimDevice device;
    ASSERT_EQ(device.state(), 1);
    // The second synthesiser's tuning word comes first, in bytes 6 to 9, and the first one's
    // follows in bytes 11 to 14, both with the high byte first.
    ASSERT_TRUE(device.write(frame({0x55, 0x40, 0x00, 0x00, 0x00, 0x00, 0x9A, 0xBC, 0xDE, 0xF0,
                                    0x00, 0x12, 0x34, 0x56, 0x78})));
    EXPECT_EQ(device.instrument().firstTuningWord, 0x12345678u);
    EXPECT_EQ(device.instrument().secondTuningWord, 0x9ABCDEF0u);
    EXPECT_EQ(device.instrument().firstControl, 0x00);
    EXPECT_EQ(device.instrument().secondControl, 0x00);

    ASSERT_TRUE(device.write(dds_load(0xC0, 0x01020304, 0x0C, 0x0A0B0C0D, 0xF8)));
    EXPECT_EQ(device.instrument().lastDdsCommand, 0xC0);
    EXPECT_EQ(device.instrument().firstTuningWord, 0x01020304u);
    // The phase sits in bits 3 and up and power-down is bit 2: 0x0C is phase 1 with the bit set,
    // 0xF8 is phase 31 with it clear.
    EXPECT_EQ(device.instrument().firstControl, 0x0C);   // phase 1, powered down
    EXPECT_EQ(device.instrument().secondTuningWord, 0x0A0B0C0Du);
    EXPECT_EQ(device.instrument().secondControl, 0xF8);  // phase 31
    EXPECT_FALSE(device.instrument().synced);
}

// The three reset frames, byte for byte, then the four replies they owe.
TEST_F(SimFrames, ResetSequenceSynchronisesAndOwesFourReplies) {
    SimDevice device;
    ASSERT_TRUE(device.write(frame({0x55, 0xC8, 0, 0, 0, 0x04, 0x01, 0, 0, 0, 0x04, 0x01, 0, 0, 0})));
    EXPECT_EQ(device.instrument().firstControl, 0x04);
    ASSERT_TRUE(device.write(frame({0x55, 0x48, 0, 0, 0, 0x04, 0x01, 0, 0, 0, 0x04, 0x01, 0, 0, 0})));
    EXPECT_FALSE(device.instrument().synced);
    ASSERT_TRUE(device.write(frame({0x55, 0x40, 0, 0, 0, 0x00, 0x01, 0, 0, 0, 0x00, 0x01, 0, 0, 0})));
    // Only the third frame completes the sequence; after the second the flag was still clear.
    EXPECT_TRUE(device.instrument().synced);
    EXPECT_EQ(device.instrument().firstTuningWord, 0x01000000u);
    EXPECT_EQ(device.instrument().secondTuningWord, 0x01000000u);
    EXPECT_EQ(device.instrument().firstControl, 0x00);

    _VNA_RXBUFFER reply;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(device.read(&reply)) << "reply " << i;
        EXPECT_FALSE(has_data(reply));
        EXPECT_EQ(reply.bytes[1] & 0x02, 0x02) << "the synced flag";
    }
    EXPECT_FALSE(device.read(&reply)) << "nothing more is owed";
}

TEST_F(SimFrames, ResetSequenceOutOfOrderDoesNotSynchronise) {
    SimDevice device;
    const Frame first = frame({0x55, 0xC8, 0, 0, 0, 0x04, 0x01, 0, 0, 0, 0x04, 0x01, 0, 0, 0});
    const Frame second = frame({0x55, 0x48, 0, 0, 0, 0x04, 0x01, 0, 0, 0, 0x04, 0x01, 0, 0, 0});
    const Frame third = frame({0x55, 0x40, 0, 0, 0, 0x00, 0x01, 0, 0, 0, 0x00, 0x01, 0, 0, 0});
    device.write(first);
    // An ordinary load between the first and second reset frames breaks the sequence. The later
    // pairs of second and third do not count either, because no first frame comes directly before
    // them.
    device.write(dds_load(0x40, 5, 0, 5, 0));
    device.write(second);
    device.write(third);
    device.write(second);
    device.write(third);
    EXPECT_FALSE(device.instrument().synced);
    _VNA_RXBUFFER reply;
    // A failed sequence owes no replies.
    EXPECT_FALSE(device.read(&reply));
}

TEST_F(SimFrames, AttenuatorFrameSetsTheLowThreeBits) {
    SimDevice device;
    ASSERT_TRUE(device.write(attenuator(5)));
    EXPECT_EQ(device.instrument().attenuation, 5);
    ASSERT_TRUE(device.write(attenuator(0xFF)));
    // 0xFF keeps only its low three bits, which gives 7.
    EXPECT_EQ(device.instrument().attenuation, 7);
}

// Frames the instrument does not know are sent but change nothing.
TEST_F(SimFrames, UnknownOrMalformedFramesAreIgnored) {
    SimDevice device;
    // Set to 3 beforehand, so that an ignored frame carrying 6 would show if it were obeyed.
    device.write(attenuator(3));
    const Frame ignored[] = {
        frame({0x5A, 0x20, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),  // attenuator, 15 bytes
        frame({0x5A, 0x21, 0, 0, 6, 0}),                             // unknown command
        frame({0x55, 0x20, 0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),  // fixed byte not 1
        frame({0x55, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),  // unknown command
        frame({0x55, 0x40, 0, 0, 0, 0, 0x12, 0, 0, 0, 0}),           // DDS load, 11 bytes
        frame({0xAA, 0x40, 0, 0, 0, 0, 0x12, 0, 0, 0, 0, 0x12, 0, 0, 0}),
    };
    for (const Frame& f : ignored) EXPECT_TRUE(device.write(f));
    // The writes above succeed although the frames do nothing; this counter is where they show.
    EXPECT_EQ(device.instrument().framesIgnored, 6);
    EXPECT_EQ(device.instrument().attenuation, 3);
    EXPECT_EQ(device.instrument().firstTuningWord, 0u);
    EXPECT_EQ(device.instrument().conversionsStarted, 0);

    Frame tooLong = frame({0x55});
    // Lengths of 16 and 0 are refused by the write itself, unlike the malformed frames above,
    // which are sent and then ignored.
    tooLong.length = 16;
    EXPECT_FALSE(device.write(tooLong));
    tooLong.length = 0;
    EXPECT_FALSE(device.write(tooLong));
}

// The first three fields go into the start frame and the rest is expected from them. Command 0x20
// counts the settle delay in steps of 10 microseconds and 0x00 in steps of 1000, so a count of 100
// and a count of 1 both give 1000.
struct StartCase {
    int command, count, control;
    long settleMicroseconds;
    int speedCode, wordCount;
};

// Settle delay and conversion time decide when the data reply comes; until
// then every poll (one per millisecond) gets a status reply.
TEST_F(SimFrames, AdcStartAnswersAfterSettleAndConversionTime) {
    // The control byte's low five bits are the speed code. Bit 0x40 selects both converters, 0x80
    // alone the second, and neither bit the first; with both bits set, 0x40 wins.
    const StartCase cases[] = {
        {0x20, 0, 0x00, 0, 0, 1},            // 160 ms conversion
        {0x20, 100, 0x04, 1000, 4, 1},       // 1 ms settle + 10 ms
        {0x00, 1, 0x49, 1000, 9, 2},         // both ADCs, fastest code
        {0x00, 255, 0x85, 255000, 5, 1},     // second ADC alone
        {0x20, 7, 0x1F, 70, 31, 1},          // codes above 9 run as 9
        {0x00, 20, 0xC6, 20000, 6, 2},       // both bits: both ADCs
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "control 0x" << std::hex << c.control);
        SimDevice device;
        const std::int64_t start = device.now();
        ASSERT_TRUE(device.write(adc_start(c.command, c.count, c.control)));
        EXPECT_EQ(device.instrument().settleMicroseconds, static_cast<std::uint32_t>(c.settleMicroseconds));
        // The code is kept as sent, 31 in the fifth case, even though the conversion runs at the
        // speed of code 9.
        EXPECT_EQ(device.instrument().adcSpeedCode, c.control & 0x1F);
        EXPECT_EQ(device.instrument().adcControl, c.control);

        _VNA_RXBUFFER reply;
        int statusReplies = 0;
        ASSERT_TRUE(device.read_data(&reply, &statusReplies));
        const std::int64_t ends = start + c.settleMicroseconds + adc_timing::conversion_microseconds(c.speedCode);
        EXPECT_GE(device.now(), ends);
        EXPECT_LT(device.now(), ends + 1000);
        // One status reply for each started millisecond. With 1000 settle and 10000 conversion
        // that is (11000 + 999) / 1000 = 11; with 70 and 312 it is 1.
        EXPECT_EQ(statusReplies, (ends - start + 999) / 1000);
        EXPECT_EQ(reply.bytes[4], c.wordCount);
        EXPECT_FALSE(device.read(&reply)) << "one data reply per start";
    }
}

TEST_F(SimFrames, ConversionTimeTable) {
    // Each code halves the time of the one before. The last value is 312.5 cut to a whole number,
    // and it holds for every code from 9 to 31.
    const long expected[] = {160000, 80000, 40000, 20000, 10000, 5000, 2500, 1250, 625, 312};
    for (int code = 0; code < 32; ++code) {
        EXPECT_EQ(adc_timing::conversion_microseconds(code), expected[code < 9 ? code : 9]) << code;
    }
    EXPECT_EQ(adc_timing::conversion_microseconds(0x20 + 3), 20000) << "bits above 4 are not the code";
}

TEST_F(SimFrames, StatusRepliesWhileConvertingCarryNoData) {
    SimDevice device;
    device.write(adc_start(0x20, 0, 0x04));
    _VNA_RXBUFFER reply;
    // Speed code 4 takes 10 ms, so the first poll finds the conversion still running.
    ASSERT_TRUE(device.read(&reply));
    EXPECT_EQ(reply.bytes[0], 0xA5);
    EXPECT_EQ(reply.bytes[1], 0x01) << "converting, not synced, no data";
    EXPECT_EQ(reply.bytes[4], 0);
    // Bytes 2 and 3 number the replies, high byte first, and go up by one with each reply.
    const int sequence = reply.bytes[2] << 8 | reply.bytes[3];
    ASSERT_TRUE(device.read(&reply));
    EXPECT_EQ(reply.bytes[2] << 8 | reply.bytes[3], sequence + 1);
}

// Which words a data reply carries for each selection, and the tuning word
// the conversion ran at.
TEST_F(SimFrames, DataReplyWordsFollowTheSelection) {
    SimDevice device;
    device.write(dds_load(0x40, 0x0E38E38E, 0, 0x0E38E38E, 0));
    _VNA_RXBUFFER both, first, second;
    // The three starts differ only in the selection bits; all use speed code 9 at the same tuning
    // word. The words are compared for equality, so the test needs repeated conversions to read
    // alike, with no noise.
    device.write(adc_start(0x20, 0, 0x49));
    ASSERT_TRUE(device.read_data(&both));
    device.write(adc_start(0x20, 0, 0x09));
    ASSERT_TRUE(device.read_data(&first));
    device.write(adc_start(0x20, 0, 0x89));
    ASSERT_TRUE(device.read_data(&second));

    EXPECT_EQ(both.bytes[4], 2);
    EXPECT_EQ(first.bytes[4], 1);
    EXPECT_EQ(second.bytes[4], 1);
    EXPECT_EQ(word_at(first, 5), word_at(both, 5)) << "first ADC: magnitude";
    EXPECT_EQ(word_at(second, 5), word_at(both, 9)) << "second ADC alone: phase, in bytes 5-8";
    EXPECT_EQ(word_at(first, 9), 0u);
    // Bytes 13 to 16 hold the tuning word, and byte 17 tells whether settings changed during the
    // conversion.
    EXPECT_EQ(word_at(both, 13), 0x0E38E38Eu);
    EXPECT_EQ(both.bytes[17], 0) << "not disturbed";
}

TEST_F(SimFrames, NewStartAbandonsTheRunningConversion) {
    SimDevice device;
    device.write(dds_load(0x40, 1000, 0, 1000, 0));
    device.write(adc_start(0x20, 0, 0x00));
    device.write(dds_load(0x40, 2000, 0, 2000, 0));
    // The second start drops the first conversion, so one data reply comes and not two. The load
    // came before this start, so the new conversion counts as undisturbed.
    device.write(adc_start(0x20, 0, 0x00));
    _VNA_RXBUFFER reply;
    ASSERT_TRUE(device.read_data(&reply));
    EXPECT_EQ(word_at(reply, 13), 2000u);
    EXPECT_EQ(reply.bytes[17], 0);
    EXPECT_FALSE(device.read(&reply));
}

TEST_F(SimFrames, SettingsChangedDuringAConversionMarkItDisturbed) {
    for (const Frame& change : {dds_load(0x40, 2000, 0, 2000, 0), attenuator(1)}) {
        SimDevice device;
        device.write(dds_load(0x40, 1000, 0, 1000, 0));
        device.write(adc_start(0x20, 0, 0x04));
        _VNA_RXBUFFER reply;
        // This poll puts the change inside the conversion: with no settle delay it is already
        // running and has most of its 10 ms left.
        ASSERT_TRUE(device.read(&reply));
        device.write(change);
        ASSERT_TRUE(device.read_data(&reply));
        EXPECT_EQ(word_at(reply, 13), 1000u) << "the tuning word at the start";
        EXPECT_EQ(reply.bytes[17], 1);
    }
}

// With nothing owed and nothing converting, Read waits its bounded time
// (simulated) and fails.
TEST_F(SimFrames, IdleReadFailsAfterABoundedWait) {
    SimDevice device;
    _VNA_RXBUFFER reply;
    const std::int64_t before = device.now();
    EXPECT_FALSE(device.read(&reply));
    // The wait must match exactly; the failed read may add nothing else to the simulated clock.
    EXPECT_EQ(device.now() - before, sim::kIdleReadMicroseconds);
}

TEST_F(SimFrames, InstantTimeNeverSleeps) {
    SimDevice device;
    const auto start = std::chrono::steady_clock::now();
    _VNA_RXBUFFER reply;
    for (int i = 0; i < 20; ++i) {
        device.write(adc_start(0x00, 255, 0x40));  // 255 ms settle + 160 ms
        ASSERT_TRUE(device.read_data(&reply));
    }
    // Each round takes at least 255000 + 160000 = 415000 simulated microseconds, so twenty take
    // 8.3 seconds.
    EXPECT_GE(device.now(), 20 * 415000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2))
        << "8 simulated seconds must not take real time";
}

}  // namespace
}  // namespace sim_test

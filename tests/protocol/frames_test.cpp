// The wire protocol, byte for byte.
#include <gtest/gtest.h>

#include <vector>

#include "protocol/frames.h"

namespace ostrel {
namespace {

// Builds each kind of command frame and compares its bytes with literals, so a changed offset, bit
// or byte order fails here even if the sending and reading code still agree with each other.
// Expectations are vectors of int, and this helper copies a frame's leading bytes into that form,
// by default a whole command frame; the shorter attenuator frame passes its own length. Encodings
// with ranges are driven from case tables that include the edges. Replies go the other way: raw
// bytes are set by hand and read back through the accessors.
std::vector<int> bytes_of(const _VNA_TXBUFFER& frame, int length = kCommandFrameLength) {
    return std::vector<int>(frame.bytes, frame.bytes + length);
}

TEST(Frames, WordsTravelMostSignificantByteFirst) {
    unsigned char bytes[6] = {};
    put_word(bytes, 1, 0x01020304);
    EXPECT_EQ(std::vector<int>(bytes, bytes + 6), (std::vector<int>{0, 1, 2, 3, 4, 0}));
    EXPECT_EQ(get_word(bytes, 1), 0x01020304u);
    // All four bytes have their top bit set, so a reader that sign-extended them would return a
    // wrong word.
    put_word(bytes, 2, 0xFFFEFDFC);
    EXPECT_EQ(get_word(bytes, 2), 0xFFFEFDFCu);
}

TEST(Frames, DdsLoadFramePutsTheSecondDdsFirst) {
    _VNA_TXBUFFER frame;
    build_dds_frame(&frame, dds_load_command(true), 0, 0x12345678, 0, 0x9ABCDEF0);
    // The word passed last, 0x9ABCDEF0, fills bytes 6 to 9 and the one passed first bytes 11 to
    // 14, each after its control byte.
    EXPECT_EQ(bytes_of(frame), (std::vector<int>{0x55, 0x40, 0, 0, 0, 0x00, 0x9A, 0xBC, 0xDE,
                                                 0xF0, 0x00, 0x12, 0x34, 0x56, 0x78}));
    build_dds_frame(&frame, dds_load_command(false), 0, 0x12345678, 0, 0x9ABCDEF0);
    EXPECT_EQ(frame.bytes[1], 0xC0);
}

TEST(Frames, DdsControlByte) {
    struct Case {
        int32_t phase, powerDown;
        int control;
    };
    // The phase keeps its low five bits, shifted up by three: 33 becomes 1, giving 0x08. Any
    // nonzero power-down, even a negative one, sets 0x04, so 33 with 7 gives 0x0C.
    for (Case c : {Case{33, 0, 0x08}, Case{33, 7, 0x0C}, Case{0x1F, 0, 0xF8}, Case{-1, 0, 0xF8},
                   Case{0, -5, 0x04}, Case{0, 0, 0x00}}) {
        EXPECT_EQ(dds_control_byte(c.phase, c.powerDown), c.control) << c.phase << " " << c.powerDown;
    }
}

TEST(Frames, ResetFrames) {
    _VNA_TXBUFFER frame;
    build_first_reset_frame(&frame);
    EXPECT_EQ(bytes_of(frame), (std::vector<int>{0x55, 0xC8, 0, 0, 0, 0x04, 0x01, 0, 0, 0, 0x04,
                                                 0x01, 0, 0, 0}));
    // The buffer is carried on from the previous step, not cleared.
    make_second_reset_frame(&frame);
    EXPECT_EQ(bytes_of(frame), (std::vector<int>{0x55, 0x48, 0, 0, 0, 0x04, 0x01, 0, 0, 0, 0x04,
                                                 0x01, 0, 0, 0}));
    make_third_reset_frame(&frame);
    EXPECT_EQ(bytes_of(frame), (std::vector<int>{0x55, 0x40, 0, 0, 0, 0x00, 0x01, 0, 0, 0, 0x00,
                                                 0x01, 0, 0, 0}));
}

TEST(Frames, SettleEncodingSaturatesInsteadOfWrapping) {
    struct Case {
        uint32_t delay;
        int command, count;
    };
    // Up to 1000 the count is in tens under command 0x20; above that it is in thousands under
    // 0x00, rounded down, so 1999 gives 1. From 256000 the count stays at 255, as 256 would wrap
    // to 0 in a byte.
    const Case cases[] = {
        {0, 0x20, 0},          {9, 0x20, 0},         {10, 0x20, 1},         {15, 0x20, 1},
        {1000, 0x20, 100},     {1001, 0x00, 1},      {1999, 0x00, 1},       {2000, 0x00, 2},
        {255000, 0x00, 255},   {255999, 0x00, 255},  {256000, 0x00, 255},   {300000, 0x00, 255},
        {1000000, 0x00, 255},  {0xFFFFFFFF, 0x00, 255},
    };
    for (const Case& c : cases) {
        SettleEncoding settle = settle_encoding(c.delay);
        EXPECT_EQ(settle.command, c.command) << c.delay;
        EXPECT_EQ(settle.count, c.count) << c.delay;
    }
}

TEST(Frames, AdcStartFrame) {
    struct Case {
        int32_t selector, speed0, speed1;
        int control;
    };
    // Selector 2 takes its low five bits from the second speed, the others from the first: 0x25
    // becomes 0x05, and with 0x80 gives 0x85.
    const Case cases[] = {
        {0, 0, 0, 0x00},    {1, 7, 9, 0x07},    {2, 0, 0x25, 0x85}, {3, 0x1F, 0, 0x5F},
        {0, 0x20, 0, 0x00}, {3, 3, 9, 0x43},    {0, -1, -1, 0x1F},  {2, -1, -1, 0x9F},
        {3, -1, -1, 0x5F},
    };
    for (const Case& c : cases) {
        const int32_t speeds[2] = {c.speed0, c.speed1};
        _VNA_TXBUFFER frame;
        // The filler shows that the builder writes the zero bytes too.
        std::memset(frame.bytes, 0xEE, sizeof frame.bytes);
        ASSERT_TRUE(build_adc_start_frame(&frame, 1001, c.selector, speeds));
        std::vector<int> expected(15, 0);
        expected[0] = 0x55;
        expected[1] = 0x00;
        expected[2] = 1;
        expected[3] = 0x01;
        expected[4] = c.control;
        EXPECT_EQ(bytes_of(frame), expected) << "selector " << c.selector;
    }
}

TEST(Frames, AdcStartFrameRefusesSelectorsOutsideZeroToThree) {
    const int32_t speeds[2] = {0, 0};
    // The cast keeps the list one type, since 0x80000000 alone is unsigned.
    for (int32_t selector : {4, -1, 5, 0x7FFFFFFF, static_cast<int32_t>(0x80000000)}) {
        _VNA_TXBUFFER frame;
        std::memset(frame.bytes, 0xEE, sizeof frame.bytes);
        EXPECT_FALSE(build_adc_start_frame(&frame, 0, selector, speeds)) << selector;
        EXPECT_EQ(frame.bytes[0], 0xEE) << "nothing built";
    }
}

TEST(Frames, AttenuatorFrameKeepsThreeBits) {
    struct Case {
        int32_t setting;
        int code;
    };
    // Out-of-range settings are masked, not clamped: 8 gives 0 and 9 gives 1.
    for (Case c : {Case{0, 0}, Case{5, 5}, Case{7, 7}, Case{8, 0}, Case{9, 1}, Case{15, 7},
                   Case{-1, 7}, Case{0x7FFFFFFF, 7}}) {
        _VNA_TXBUFFER frame;
        build_attenuator_frame(&frame, c.setting);
        EXPECT_EQ(bytes_of(frame, kAttenuatorFrameLength),
                  (std::vector<int>{0x5A, 0x20, 0, 0, c.code, 0}))
            << c.setting;
    }
}

TEST(Frames, ReplyFrameFields) {
    _VNA_RXBUFFER reply{};
    for (int flags : {0x20, 0xA0, 0x3F, 0xFF}) {
        reply.bytes[1] = static_cast<unsigned char>(flags);
        EXPECT_TRUE(reply_has_data(&reply)) << flags;
    }
    // 0xDF has every bit but 0x20, so no other flag may count as data.
    for (int flags : {0xDF, 0x80, 0x00, 0x1F}) {
        reply.bytes[1] = static_cast<unsigned char>(flags);
        EXPECT_FALSE(reply_has_data(&reply)) << flags;
    }
    reply.bytes[4] = 2;
    reply.bytes[5] = 0x01;
    reply.bytes[6] = 0x02;
    reply.bytes[7] = 0x03;
    reply.bytes[8] = 0x04;
    reply.bytes[9] = 0xF0;
    reply.bytes[12] = 0x0F;
    EXPECT_EQ(reply_word_count(&reply), 2);
    EXPECT_EQ(reply_first_word(&reply), 0x01020304u);
    EXPECT_EQ(reply_second_word(&reply), 0xF000000Fu);
}

}  // namespace
}  // namespace ostrel

// The wire protocol: every frame the library sends or reads, built and taken
// apart byte by byte. Every 32-bit word travels most significant byte first.
//
//   command frame    tag 0x55, 15 bytes: DDS load (0x40/0xC0), reset
//                    (0xC8, 0x48, 0x40), ADC start (0x20/0x00)
//   attenuator frame tag 0x5A, 6 bytes, command 0x20
//   reply frame      255 bytes: flags in byte 1 (0x20 data ready), result
//                    word count in byte 4, result words at bytes 5 and 9
#ifndef OSTREL_PROTOCOL_FRAMES_H
#define OSTREL_PROTOCOL_FRAMES_H

#include <cstdint>
#include <cstring>

#include "VNADevice.h"

namespace ostrel {

constexpr std::uint8_t kCommandTag = 0x55;
constexpr std::uint8_t kAttenuatorTag = 0x5A;
constexpr int kCommandFrameLength = 15;
constexpr int kAttenuatorFrameLength = 6;

constexpr std::uint8_t kDdsLoadCommandCfp = 0x40;
constexpr std::uint8_t kDdsLoadCommandNoCfp = 0xC0;
constexpr std::uint8_t kResetCommands[3] = {0xC8, 0x48, 0x40};
constexpr std::uint32_t kResetTuningWord = 0x01000000;
constexpr std::uint8_t kPowerDownBit = 0x04;

constexpr std::uint8_t kAdcCommandTensOfMicroseconds = 0x20;
constexpr std::uint8_t kAdcCommandMilliseconds = 0x00;
constexpr std::uint8_t kAdcFixedByte = 0x01;
constexpr std::uint8_t kAdcSecondOnlyBit = 0x80;
constexpr std::uint8_t kAdcBothBit = 0x40;
constexpr std::uint8_t kAttenuatorCommand = 0x20;

constexpr std::uint8_t kReplyDataReady = 0x20;

// Byte positions.
constexpr int kTagByte = 0;
constexpr int kCommandByte = 1;
constexpr int kSecondDdsControlByte = 5;
constexpr int kSecondDdsWordByte = 6;
constexpr int kFirstDdsControlByte = 10;
constexpr int kFirstDdsWordByte = 11;
constexpr int kSettleCountByte = 2;
constexpr int kAdcFixedByteIndex = 3;
constexpr int kAdcControlByte = 4;
constexpr int kAttenuationByte = 4;
constexpr int kReplyFlagsByte = 1;
constexpr int kReplyWordCountByte = 4;
constexpr int kReplyFirstWordByte = 5;
constexpr int kReplySecondWordByte = 9;

// ---- Words ---------------------------------------------------------------

inline void put_word(unsigned char* bytes, int position, std::uint32_t word) {
    bytes[position] = static_cast<unsigned char>(word >> 24);
    bytes[position + 1] = static_cast<unsigned char>(word >> 16);
    bytes[position + 2] = static_cast<unsigned char>(word >> 8);
    bytes[position + 3] = static_cast<unsigned char>(word);
}

inline std::uint32_t get_word(const unsigned char* bytes, int position) {
    return static_cast<std::uint32_t>(bytes[position]) << 24 |
           static_cast<std::uint32_t>(bytes[position + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[position + 2]) << 8 |
           static_cast<std::uint32_t>(bytes[position + 3]);
}

// ---- DDS load and reset frames -------------------------------------------

// Phase code (low 5 bits) in bits 7-3, power-down in bit 2.
inline std::uint8_t dds_control_byte(std::int32_t phase, std::int32_t powerDown) {
    return static_cast<std::uint8_t>((static_cast<std::uint32_t>(phase) & 0x1F) << 3 |
                                     (powerDown != 0 ? kPowerDownBit : 0));
}

// All 15 bytes of a DDS-shaped command frame; the second DDS comes first.
inline void build_dds_frame(_VNA_TXBUFFER* frame, std::uint8_t command,
                            std::uint8_t firstControl, std::uint32_t firstWord,
                            std::uint8_t secondControl, std::uint32_t secondWord) {
    unsigned char* b = frame->bytes;
    b[kTagByte] = kCommandTag;
    b[kCommandByte] = command;
    b[2] = 0;
    b[3] = 0;
    b[4] = 0;
    b[kSecondDdsControlByte] = secondControl;
    put_word(b, kSecondDdsWordByte, secondWord);
    b[kFirstDdsControlByte] = firstControl;
    put_word(b, kFirstDdsWordByte, firstWord);
}

inline std::uint8_t dds_load_command(bool cfpMode) {
    return cfpMode ? kDdsLoadCommandCfp : kDdsLoadCommandNoCfp;
}

// The first reset frame, whole: both synthesisers powered down, phase 0,
// tuning word 0x01000000.
inline void build_first_reset_frame(_VNA_TXBUFFER* frame) {
    build_dds_frame(frame, kResetCommands[0], kPowerDownBit, kResetTuningWord, kPowerDownBit,
                    kResetTuningWord);
}

// The second reset frame differs from the first in its command byte alone.
inline void make_second_reset_frame(_VNA_TXBUFFER* frame) {
    frame->bytes[kCommandByte] = kResetCommands[1];
}

// The third differs from the second in its command and both control bytes.
inline void make_third_reset_frame(_VNA_TXBUFFER* frame) {
    frame->bytes[kCommandByte] = kResetCommands[2];
    frame->bytes[kSecondDdsControlByte] = 0;
    frame->bytes[kFirstDdsControlByte] = 0;
}

// ---- ADC start frame -----------------------------------------------------

struct SettleEncoding {
    std::uint8_t command;
    std::uint8_t count;
};

// Delays up to 1000 us go in 10 us steps, longer ones in whole
// milliseconds. The count is one byte: delays beyond 255,999 us saturate at
// 255 ms rather than wrap, since a wrapped count would cut the settling
// time short and corrupt the reading.
inline SettleEncoding settle_encoding(std::uint32_t delayMicroseconds) {
    if (delayMicroseconds <= 1000) {
        return {kAdcCommandTensOfMicroseconds, static_cast<std::uint8_t>(delayMicroseconds / 10)};
    }
    std::uint32_t milliseconds = delayMicroseconds / 1000;
    return {kAdcCommandMilliseconds,
            static_cast<std::uint8_t>(milliseconds > 255 ? 255 : milliseconds)};
}

inline bool adc_selector_valid(std::int32_t selector) { return selector >= 0 && selector <= 3; }

// The ADC control byte for a valid selector: the chosen speed code's low 5
// bits, with 0x80 for the second ADC alone and 0x40 for both.
inline std::uint8_t adc_control_byte(std::int32_t selector, const std::int32_t speeds[2]) {
    std::uint32_t code = static_cast<std::uint32_t>(selector == 2 ? speeds[1] : speeds[0]) & 0x1F;
    if (selector == 2) code |= kAdcSecondOnlyBit;
    if (selector == 3) code |= kAdcBothBit;
    return static_cast<std::uint8_t>(code);
}

// Builds the ADC start frame; false (nothing built) for a selector outside
// 0..3. The bytes after the control byte are zero.
inline bool build_adc_start_frame(_VNA_TXBUFFER* frame, std::uint32_t delayMicroseconds,
                                  std::int32_t selector, const std::int32_t speeds[2]) {
    if (!adc_selector_valid(selector)) return false;
    SettleEncoding settle = settle_encoding(delayMicroseconds);
    std::memset(frame->bytes, 0, sizeof frame->bytes);
    frame->bytes[kTagByte] = kCommandTag;
    frame->bytes[kCommandByte] = settle.command;
    frame->bytes[kSettleCountByte] = settle.count;
    frame->bytes[kAdcFixedByteIndex] = kAdcFixedByte;
    frame->bytes[kAdcControlByte] = adc_control_byte(selector, speeds);
    return true;
}

// ---- Attenuator frame ----------------------------------------------------

// Bytes 0..5 of the attenuator frame; the unset bytes are zero.
inline void build_attenuator_frame(_VNA_TXBUFFER* frame, std::int32_t attenuation) {
    std::memset(frame->bytes, 0, sizeof frame->bytes);
    frame->bytes[kTagByte] = kAttenuatorTag;
    frame->bytes[kCommandByte] = kAttenuatorCommand;
    frame->bytes[kAttenuationByte] = static_cast<unsigned char>(attenuation & 0x07);
}

// ---- Reply frame ---------------------------------------------------------

inline bool reply_has_data(const _VNA_RXBUFFER* reply) {
    return (reply->bytes[kReplyFlagsByte] & kReplyDataReady) != 0;
}

inline std::uint8_t reply_word_count(const _VNA_RXBUFFER* reply) {
    return reply->bytes[kReplyWordCountByte];
}

inline std::uint32_t reply_first_word(const _VNA_RXBUFFER* reply) {
    return get_word(reply->bytes, kReplyFirstWordByte);
}

inline std::uint32_t reply_second_word(const _VNA_RXBUFFER* reply) {
    return get_word(reply->bytes, kReplySecondWordByte);
}

}  // namespace ostrel

#endif

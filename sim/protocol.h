// The instrument's side of the wire protocol: the frames it receives, the
// replies it sends and the layout of its ADC result words. Everything the
// simulator knows about bytes on the wire is here; every 32-bit word travels
// most significant byte first.
//
//   command frame     tag 0x55, 15 bytes
//     DDS load        command 0x40 or 0xC0; byte 5 second DDS control byte,
//                     6-9 its tuning word, 10 first DDS control byte, 11-14
//                     its tuning word; a control byte holds the phase code in
//                     bits 7-3 and the power-down bit 0x04
//     reset           command 0xC8, then 0x48, then a DDS load with 0x40
//     ADC start       command 0x20 (settle count in 10 us) or 0x00 (in ms);
//                     byte 2 settle count, byte 3 always 0x01, byte 4 ADC
//                     control: speed code in bits 4-0, 0x40 both ADCs,
//                     0x80 second ADC alone
//   attenuator frame  tag 0x5A, 6 bytes, command 0x20, code in bits 2-0 of
//                     byte 4
//   reply frame       255 bytes; see the reply section below
#ifndef OSTREL_SIM_PROTOCOL_H
#define OSTREL_SIM_PROTOCOL_H

#include <cstdint>

namespace sim {

// ---- Frames received ------------------------------------------------------

constexpr std::uint8_t kCommandTag = 0x55;
constexpr std::uint8_t kAttenuatorTag = 0x5A;
constexpr int kCommandFrameLength = 15;
constexpr int kAttenuatorFrameLength = 6;
constexpr int kLongestFrame = 15;

constexpr std::uint8_t kDdsLoadCfp = 0x40;
constexpr std::uint8_t kDdsLoadNoCfp = 0xC0;
constexpr std::uint8_t kFirstResetCommand = 0xC8;
constexpr std::uint8_t kSecondResetCommand = 0x48;
// The third reset frame is a DDS load with kDdsLoadCfp that follows the
// second reset frame.
constexpr std::uint8_t kAdcStartTensOfMicroseconds = 0x20;
constexpr std::uint8_t kAdcStartMilliseconds = 0x00;
constexpr std::uint8_t kAdcFixedByte = 0x01;
constexpr std::uint8_t kAttenuatorCommand = 0x20;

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

constexpr std::uint8_t kPowerDownBit = 0x04;
constexpr std::uint8_t kAdcSpeedMask = 0x1F;
constexpr std::uint8_t kAdcBothBit = 0x40;
constexpr std::uint8_t kAdcSecondOnlyBit = 0x80;
constexpr std::uint8_t kAttenuationMask = 0x07;

inline int phase_code(std::uint8_t control) { return control >> 3; }
inline bool powered_down(std::uint8_t control) { return (control & kPowerDownBit) != 0; }

// ---- Reply frames sent ----------------------------------------------------
//
//   byte 0      0xA5, the reply tag
//   byte 1      flags: 0x20 data ready, 0x01 a conversion is running,
//               0x02 the synthesisers have been through the reset sequence
//   bytes 2-3   reply sequence number, counting every reply sent
//   byte 4      result word count: 0 in a status reply, 1 or 2 with data
//   bytes 5-8   first result word (the second ADC's after a start of the
//               second ADC alone)
//   bytes 9-12  second result word, when both ADCs converted
//   bytes 13-16 the first DDS's tuning word the conversion ran at (data
//               replies; the library does not read it)
//   byte 17     1 when a DDS or attenuator frame arrived while the
//               conversion ran, so the reading mixes two settings
//   the rest    zero

constexpr int kReplyLength = 255;
constexpr std::uint8_t kReplyTag = 0xA5;
constexpr std::uint8_t kReplyDataReady = 0x20;
constexpr std::uint8_t kReplyConverting = 0x01;
constexpr std::uint8_t kReplySynced = 0x02;

constexpr int kReplyFlagsByte = 1;
constexpr int kReplySequenceByte = 2;
constexpr int kReplyWordCountByte = 4;
constexpr int kReplyFirstWordByte = 5;
constexpr int kReplySecondWordByte = 9;
constexpr int kReplyTuningWordByte = 13;
constexpr int kReplyDisturbedByte = 17;

// ---- Words ----------------------------------------------------------------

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

// ---- ADC result words -----------------------------------------------------
//
// The converters' 32-bit output word: bit 29 sign (set for zero and
// positive), bits 28-5 the 24-bit result, bits 4-0 finer than its least
// significant bit, bits 31-30 zero. Within the range, bits 29-5 hold the
// count plus 2^24; bits 29 and 28 both set mean above the range, both clear
// below it. The converters span 2.5 V with an inverted input: a count c
// stands for -c * 2,500,000 / 2^24 microvolts.

constexpr std::int32_t kCountMin = -(1 << 23);
constexpr std::int32_t kCountMax = (1 << 23) - 1;
constexpr std::uint32_t kAboveRangeWord = 0x30000000;
constexpr std::uint32_t kBelowRangeWord = 0x0FFFFFFF;
constexpr double kMicrovoltsPerCount = -2500000.0 / 16777216.0;

// A count within the range, with the five bits below its least significant
// bit (0..31).
inline std::uint32_t result_word(std::int32_t count, std::uint32_t fineBits) {
    const std::uint32_t field = static_cast<std::uint32_t>(count + (1 << 24));
    return field << 5 | (fineBits & 0x1F);
}

}  // namespace sim

#endif

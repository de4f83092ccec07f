/*
 * Turns received frames into instrument state and decides how each poll is answered. Frames enter
 * through instrument_receive, which sorts them by length, tag and command; a start frame copies
 * the current settings into a conversion with a computed end time. For a poll,
 * instrument_next_reply works out the kind and due time without changing anything, and then
 * instrument_send_reply or instrument_lose_result makes the change. The reading is computed only
 * in those last two, from the noise state they share, so the order of calls affects the readings.
 */
#include "instrument.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "conversion_time.h"
#include "protocol.h"
#include "sweep_noise.h"

namespace sim {
namespace {

// The stream of the random source for the alignment, apart from the noise
// (sweep_noise.h) and the faults.
constexpr std::uint64_t kAlignmentStream = 3;

// The conversion works from this copy, so a later DDS or attenuator frame cannot change which
// settings it measures; such a frame only marks it disturbed.
Snapshot snapshot_of(const Instrument& instrument) {
    Snapshot snapshot;
    snapshot.firstTuningWord = instrument.firstTuningWord;
    snapshot.secondTuningWord = instrument.secondTuningWord;
    snapshot.firstControl = instrument.firstControl;
    snapshot.secondControl = instrument.secondControl;
    snapshot.attenuation = instrument.attenuation;
    snapshot.synced = instrument.synced;
    return snapshot;
}

// Runs for reset frames as well as plain loads, since receive_dds passes each command it accepts
// through here.
void load_synthesisers(Instrument& instrument, const unsigned char* bytes) {
    instrument.lastDdsCommand = bytes[kCommandByte];
    instrument.secondControl = bytes[kSecondDdsControlByte];
    instrument.secondTuningWord = get_word(bytes, kSecondDdsWordByte);
    instrument.firstControl = bytes[kFirstDdsControlByte];
    instrument.firstTuningWord = get_word(bytes, kFirstDdsWordByte);
    if (instrument.conversion.state == ConversionState::Running) {
        instrument.conversion.disturbed = true;
    }
}

// resetStep tracks the sequence 0xC8, 0x48, 0x40. A 0xC8 restarts it from any step, while a plain
// load sets it back to 0. An ignored command leaves it alone, so 0xC8, an unknown command, 0x48,
// 0x40 still completes.
FrameKind receive_dds(Instrument& instrument, const unsigned char* bytes) {
    const std::uint8_t command = bytes[kCommandByte];
    FrameKind kind = FrameKind::DdsLoad;
    if (command == kFirstResetCommand) {
        instrument.resetStep = 1;
        kind = FrameKind::FirstReset;
    } else if (command == kSecondResetCommand && instrument.resetStep == 1) {
        instrument.resetStep = 2;
        kind = FrameKind::SecondReset;
    } else if (command == kDdsLoadCfp && instrument.resetStep == 2) {
        // The command is the same as a plain load's, so this case must be tested before the plain
        // load below.
        instrument.resetStep = 0;
        instrument.synced = true;
        // Assigned, not added: a second reset sequence restarts the count at four instead of
        // piling up eight.
        instrument.repliesOwed = kRepliesAfterReset;
        // Every sweep begins with the reset sequence: the sweep after it
        // draws noise of its own.
        instrument.noise = sweep_noise(instrument.settings, instrument.sweepsStarted);
        // Counted after use, so the first sweep draws its noise with index 0.
        ++instrument.sweepsStarted;
        kind = FrameKind::ThirdReset;
    } else if (command == kDdsLoadCfp || command == kDdsLoadNoCfp) {
        instrument.resetStep = 0;
    } else {
        // Leaves before load_synthesisers, so an unknown command or a 0x48 out of turn changes no
        // settings.
        return FrameKind::Ignored;
    }
    load_synthesisers(instrument, bytes);
    return kind;
}

FrameKind receive_adc_start(Instrument& instrument, const unsigned char* bytes, Micros now) {
    const std::uint8_t command = bytes[kCommandByte];
    const std::uint32_t count = bytes[kSettleCountByte];
    instrument.resetStep = 0;
    // A count of 50 means 500 us with command 0x20 and 50,000 us with 0x00.
    instrument.settleMicroseconds = command == kAdcStartTensOfMicroseconds ? count * 10 : count * 1000;
    instrument.adcControl = bytes[kAdcControlByte];
    instrument.adcSpeedCode = instrument.adcControl & kAdcSpeedMask;

    Conversion& conversion = instrument.conversion;
    // Overwrites whatever conversion was there, running or lost; an abandoned one never yields a
    // data reply.
    conversion.state = ConversionState::Running;
    conversion.startedAt = now;
    conversion.endsAt =
        now + instrument.settleMicroseconds + adc_timing::conversion_microseconds(instrument.adcSpeedCode);
    conversion.snapshot = snapshot_of(instrument);
    conversion.speedCode = instrument.adcSpeedCode;
    conversion.wordCount = (instrument.adcControl & kAdcBothBit) != 0 ? 2 : 1;
    // The both-ADCs bit wins: control bits 0xC0 give two words and secondOnly false, 0x80 alone
    // gives one word from the second ADC.
    conversion.secondOnly = conversion.wordCount == 1 && (instrument.adcControl & kAdcSecondOnlyBit) != 0;
    conversion.disturbed = false;
    ++instrument.conversionsStarted;
    return FrameKind::AdcStart;
}

// A frame with a start command but another value in the fixed byte goes on to receive_dds, which
// ignores it.
bool is_adc_start(const unsigned char* bytes) {
    const std::uint8_t command = bytes[kCommandByte];
    return (command == kAdcStartTensOfMicroseconds || command == kAdcStartMilliseconds) &&
           bytes[kAdcFixedByteIndex] == kAdcFixedByte;
}

// Length is compared before a byte is read, so an empty or short frame is ignored without reading
// past its end.
FrameKind receive_frame(Instrument& instrument, const unsigned char* bytes, int length, Micros now) {
    if (length == kCommandFrameLength && bytes[kTagByte] == kCommandTag) {
        if (is_adc_start(bytes)) return receive_adc_start(instrument, bytes, now);
        return receive_dds(instrument, bytes);
    }
    if (length == kAttenuatorFrameLength && bytes[kTagByte] == kAttenuatorTag &&
        bytes[kCommandByte] == kAttenuatorCommand) {
        instrument.attenuation = bytes[kAttenuationByte] & kAttenuationMask;
        if (instrument.conversion.state == ConversionState::Running) {
            instrument.conversion.disturbed = true;
        }
        return FrameKind::Attenuator;
    }
    return FrameKind::Ignored;
}

}  // namespace

void instrument_init(Instrument& instrument, const Settings& settings) {
    instrument = Instrument();
    instrument.settings = settings;
    // Readings before the first reset sequence draw from a stream no sweep
    // uses.
    instrument.noise = sweep_noise(settings, UINT64_MAX);
    Random alignment = random_from_seed(settings.seed, kAlignmentStream);
    // Maps [0, 1) to [-180, 180), for example 0.25 to -90. The draw has its own stream, so it uses
    // up none of the noise.
    instrument.unsyncedPhaseDeg = 360.0 * random_uniform(alignment) - 180.0;
}

FrameKind instrument_receive(Instrument& instrument, const unsigned char* bytes, int length,
                             Micros now) {
    ++instrument.framesReceived;
    const FrameKind kind = receive_frame(instrument, bytes, length, now);
    if (kind == FrameKind::Ignored) ++instrument.framesIgnored;
    return kind;
}

// Owed replies come first, so a finished conversion waits until all of them have gone out.
// Otherwise, with the last reply at 5000 and now at 5200, the next poll falls at 6000: a
// conversion ending at 5700 gives data due at 5700, one ending at 6300 gives a status reply at
// 6000.
ReplyKind instrument_next_reply(const Instrument& instrument, Micros now, Micros* due) {
    const Micros poll =
        instrument.replied ? std::max(now, instrument.lastReplyAt + kReplyIntervalMicroseconds) : now;
    *due = poll;
    if (instrument.repliesOwed > 0) return ReplyKind::Status;
    switch (instrument.conversion.state) {
        case ConversionState::Idle:
            return ReplyKind::None;
        case ConversionState::Lost:
            return ReplyKind::Status;
        case ConversionState::Running:
            break;
    }
    // The result goes out as soon as it is ready: a read waiting for the
    // next status reply gets the data reply the moment the conversion ends.
    if (instrument.conversion.endsAt <= poll) {
        *due = std::max(now, instrument.conversion.endsAt);
        return ReplyKind::Data;
    }
    return ReplyKind::Status;
}

// The kind should be the one instrument_next_reply just returned: a data reply measures the held
// conversion without checking that it has ended.
void instrument_send_reply(Instrument& instrument, ReplyKind kind, Micros at, unsigned char* reply) {
    // Bytes not written below rely on this to be zero, such as the second word of a one-word
    // result.
    std::memset(reply, 0, kReplyLength);
    reply[kTagByte] = kReplyTag;
    // The first reply carries 1, and the 16-bit counter wraps from 65535 to 0.
    ++instrument.replySequence;
    reply[kReplySequenceByte] = static_cast<unsigned char>(instrument.replySequence >> 8);
    reply[kReplySequenceByte + 1] = static_cast<unsigned char>(instrument.replySequence);
    instrument.replied = true;
    instrument.lastReplyAt = at;

    Conversion& conversion = instrument.conversion;
    std::uint8_t flags = instrument.synced ? kReplySynced : 0;
    if (kind == ReplyKind::Data) {
        const Reading reading = measure(instrument.settings, conversion.snapshot, conversion.speedCode,
                                        instrument.unsyncedPhaseDeg, instrument.noise);
        flags |= kReplyDataReady;
        reply[kReplyWordCountByte] = static_cast<unsigned char>(conversion.wordCount);
        put_word(reply, kReplyFirstWordByte,
                 conversion.secondOnly ? reading.phaseWord : reading.magnitudeWord);
        if (conversion.wordCount == 2) put_word(reply, kReplySecondWordByte, reading.phaseWord);
        put_word(reply, kReplyTuningWordByte, conversion.snapshot.firstTuningWord);
        reply[kReplyDisturbedByte] = conversion.disturbed ? 1 : 0;
        // Going idle makes sure a result is sent only once.
        conversion.state = ConversionState::Idle;
        ++instrument.dataReplies;
    } else {
        if (instrument.repliesOwed > 0) --instrument.repliesOwed;
        // A lost conversion also sets this flag, so to the host it looks like one still running.
        if (conversion.state != ConversionState::Idle) flags |= kReplyConverting;
    }
    reply[kReplyFlagsByte] = flags;
}

void instrument_lose_result(Instrument& instrument) {
    // The reading is still drawn, so that a lost reply does not shift the
    // noise of the readings after it.
    measure(instrument.settings, instrument.conversion.snapshot, instrument.conversion.speedCode,
            instrument.unsyncedPhaseDeg, instrument.noise);
    // Lost, not Idle: with Idle and nothing owed, polls would get no reply at all.
    instrument.conversion.state = ConversionState::Lost;
}

}  // namespace sim

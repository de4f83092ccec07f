// The instrument: what the frames it receives set, and which reply it sends
// when. Time is passed in (simulated microseconds), so the model itself never
// waits; the device object (vna_device.cpp) does the waiting.
//
// Replies: the host collects one reply per poll, at most one every
// kReplyIntervalMicroseconds. After the third reset frame the instrument
// owes four replies. An ADC start frame begins a conversion that ends after
// the settle delay it encodes plus the conversion time of its speed code
// (conversion_time.h); until then every poll gets a status reply, and the
// data reply goes out the moment the conversion ends, without waiting for
// the next poll's turn. A new start frame
// abandons a running conversion. With nothing owed and no conversion
// running there is no reply.
#ifndef OSTREL_SIM_INSTRUMENT_H
#define OSTREL_SIM_INSTRUMENT_H

#include <cstdint>

#include "detectors.h"
#include "random.h"
#include "settings.h"

namespace sim {

using Micros = std::int64_t;

constexpr Micros kReplyIntervalMicroseconds = 1000;
constexpr int kRepliesAfterReset = 4;

enum class FrameKind { DdsLoad, FirstReset, SecondReset, ThirdReset, AdcStart, Attenuator, Ignored };
enum class ReplyKind { None, Status, Data };
enum class ConversionState { Idle, Running, Lost };

struct Conversion {
    ConversionState state = ConversionState::Idle;
    Micros startedAt = 0;
    Micros endsAt = 0;
    Snapshot snapshot;      // the settings when the start frame arrived
    int speedCode = 0;
    int wordCount = 1;      // 2 when both ADCs convert
    bool secondOnly = false;
    bool disturbed = false; // a DDS or attenuator frame arrived meanwhile
};

struct Instrument {
    Settings settings;

    // What the frames have set.
    std::uint32_t firstTuningWord = 0;
    std::uint32_t secondTuningWord = 0;
    std::uint8_t firstControl = 0;
    std::uint8_t secondControl = 0;
    std::uint8_t lastDdsCommand = 0;
    int resetStep = 0;     // reset frames seen in order so far (0..2)
    bool synced = false;   // the reset sequence has completed
    int adcSpeedCode = 0;  // speed code and selection of the last start frame
    std::uint8_t adcControl = 0;
    std::uint32_t settleMicroseconds = 0;
    std::uint8_t attenuation = 0;

    Conversion conversion;
    int repliesOwed = 0;
    bool replied = false;
    Micros lastReplyAt = 0;
    std::uint16_t replySequence = 0;

    double unsyncedPhaseDeg = 0.0;
    Random noise;                   // of the sweep under way (sweep_noise.h)
    std::uint64_t sweepsStarted = 0;  // reset sequences completed

    long framesReceived = 0;
    long framesIgnored = 0;
    long conversionsStarted = 0;
    long dataReplies = 0;
};

void instrument_init(Instrument& instrument, const Settings& settings);

// Takes one frame of `length` bytes arriving at `now`.
FrameKind instrument_receive(Instrument& instrument, const unsigned char* bytes, int length,
                             Micros now);

// The reply the next poll gets and the moment it is due (not before `now`).
ReplyKind instrument_next_reply(const Instrument& instrument, Micros now, Micros* due);

// Sends the reply of that kind at `at` into `reply` (kReplyLength bytes).
void instrument_send_reply(Instrument& instrument, ReplyKind kind, Micros at, unsigned char* reply);

// The data reply now due never comes: the conversion's result is lost and
// polls go on getting status replies until the next start frame.
void instrument_lose_result(Instrument& instrument);

}  // namespace sim

#endif

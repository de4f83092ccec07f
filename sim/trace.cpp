/*
 * Appends one text line per event to an optional file. Until trace_open succeeds, and again after
 * trace_close, the file pointer is null and each writer returns at once, so callers need no check
 * of their own.
 */
#include "trace.h"

#include "protocol.h"

namespace sim {
namespace {

const char* kind_name(FrameKind kind) {
    // Without a default label, a compiler that checks enum switches can report a kind that has no
    // name here.
    switch (kind) {
        case FrameKind::DdsLoad: return "dds-load";
        case FrameKind::FirstReset: return "reset-1";
        case FrameKind::SecondReset: return "reset-2";
        case FrameKind::ThirdReset: return "reset-3";
        case FrameKind::AdcStart: return "adc-start";
        case FrameKind::Attenuator: return "attenuator";
        case FrameKind::Ignored: break;
    }
    return "ignored";
}

// The cast gives the type that the %08lX conversions require.
unsigned long word_at(const unsigned char* bytes, int position) {
    return static_cast<unsigned long>(get_word(bytes, position));
}

}  // namespace

bool trace_open(Trace& trace, const std::string& path) {
    trace.file = std::fopen(path.c_str(), "a");
    if (trace.file == nullptr) return false;
    // Must come before the first output to the stream. The stream then uses the buffer inside the
    // Trace, so the Trace must stay in place until trace_close; each newline pushes the line out.
    std::setvbuf(trace.file, trace.buffer, _IOLBF, sizeof trace.buffer);
    return true;
}

void trace_close(Trace& trace) {
    if (trace.file != nullptr) std::fclose(trace.file);
    // Cleared so that a second close, or a write after closing, does nothing.
    trace.file = nullptr;
}

void trace_frame(Trace& trace, FrameKind kind, const unsigned char* bytes, int length) {
    if (trace.file == nullptr) return;
    std::fprintf(trace.file, "frame %s %d", kind_name(kind), length);
    for (int i = 0; i < length; ++i) std::fprintf(trace.file, " %02X", bytes[i]);
    std::fputc('\n', trace.file);
}

void trace_data(Trace& trace, const unsigned char* reply) {
    if (trace.file == nullptr) return;
    std::fprintf(trace.file, "data %08lX %d %08lX %08lX %d\n", word_at(reply, kReplyTuningWordByte),
                 reply[kReplyWordCountByte], word_at(reply, kReplyFirstWordByte),
                 word_at(reply, kReplySecondWordByte), reply[kReplyDisturbedByte]);
}

// Takes the tuning word alone because a lost reply has no bytes to print.
void trace_lost(Trace& trace, std::uint32_t tuningWord) {
    if (trace.file == nullptr) return;
    std::fprintf(trace.file, "lost %08lX\n", static_cast<unsigned long>(tuningWord));
}

void trace_failure(Trace& trace, const char* call, long callNumber) {
    if (trace.file == nullptr) return;
    std::fprintf(trace.file, "failed %s %ld\n", call, callNumber);
}

}  // namespace sim

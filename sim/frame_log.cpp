/*
 * Writes one text line per event to the stdio stream a FrameLog holds. A null stream means logging
 * is off: the writers return at once, so callers need not check whether a log was asked for or
 * could be opened.
 */
#include "frame_log.h"

#include "protocol.h"

namespace sim {
namespace {

const char* kind_name(FrameKind kind) {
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

// The %08lX conversions need an unsigned long, and the 32-bit word may be a different type, hence
// the cast.
unsigned long word_at(const unsigned char* bytes, int position) {
    return static_cast<unsigned long>(get_word(bytes, position));
}

}  // namespace

bool frame_log_open(FrameLog& log, const std::string& path) {
    log.file = std::fopen(path.c_str(), "a");
    if (log.file == nullptr) return false;
    // This has to follow the open and precede the first write. The stream keeps using log.buffer,
    // so the FrameLog must stay where it is until the file is closed.
    std::setvbuf(log.file, log.buffer, _IOLBF, sizeof log.buffer);
    return true;
}

void frame_log_close(FrameLog& log) {
    if (log.file != nullptr) std::fclose(log.file);
    log.file = nullptr;
}

void frame_log_frame(FrameLog& log, FrameKind kind, const unsigned char* bytes, int length) {
    if (log.file == nullptr) return;
    std::fprintf(log.file, "frame %s %d", kind_name(kind), length);
    for (int i = 0; i < length; ++i) std::fprintf(log.file, " %02X", bytes[i]);
    std::fputc('\n', log.file);
}

// Reads the fields back from a finished data reply, so instrument_send_reply must have filled it
// first. With a word count of 1 the second word prints as 00000000.
void frame_log_data(FrameLog& log, const unsigned char* reply) {
    if (log.file == nullptr) return;
    std::fprintf(log.file, "data %08lX %d %08lX %08lX %d\n", word_at(reply, kReplyTuningWordByte),
                 reply[kReplyWordCountByte], word_at(reply, kReplyFirstWordByte),
                 word_at(reply, kReplySecondWordByte), reply[kReplyDisturbedByte]);
}

void frame_log_lost(FrameLog& log, std::uint32_t tuningWord) {
    if (log.file == nullptr) return;
    std::fprintf(log.file, "lost %08lX\n", static_cast<unsigned long>(tuningWord));
}

void frame_log_failure(FrameLog& log, const char* call, long callNumber) {
    if (log.file == nullptr) return;
    std::fprintf(log.file, "failed %s %ld\n", call, callNumber);
}

}  // namespace sim

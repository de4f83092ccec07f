// The optional frame log (the file OSTREL_SIM_TRACE names): one line per frame received,
// per failed call and per data reply sent or lost, so that a test or a
// curious user can see what the instrument was asked and what it measured:
//
//   frame <kind> <length> <bytes in hex>
//   data <tuning word> <word count> <first word> <second word> <disturbed>
//   lost <tuning word>
//   failed write|read <call number>
//
// kind is one of dds-load, reset-1, reset-2, reset-3, adc-start, attenuator,
// ignored. The file is opened for appending when the device is constructed
// and line-buffered in storage of its own, so writing a line allocates
// nothing.
#ifndef OSTREL_SIM_FRAME_LOG_H
#define OSTREL_SIM_FRAME_LOG_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "instrument.h"

namespace sim {

struct FrameLog {
    std::FILE* file = nullptr;
    char buffer[1024];
};

// False when the file cannot be opened.
bool frame_log_open(FrameLog& log, const std::string& path);
void frame_log_close(FrameLog& log);

void frame_log_frame(FrameLog& log, FrameKind kind, const unsigned char* bytes, int length);
void frame_log_data(FrameLog& log, const unsigned char* reply);
void frame_log_lost(FrameLog& log, std::uint32_t tuningWord);
void frame_log_failure(FrameLog& log, const char* call, long callNumber);

}  // namespace sim

#endif

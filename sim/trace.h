// The optional trace file (OSTREL_SIM_TRACE): one line per frame received,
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
#ifndef OSTREL_SIM_TRACE_H
#define OSTREL_SIM_TRACE_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "instrument.h"

namespace sim {

struct Trace {
    std::FILE* file = nullptr;
    char buffer[1024];
};

// False when the file cannot be opened.
bool trace_open(Trace& trace, const std::string& path);
void trace_close(Trace& trace);

void trace_frame(Trace& trace, FrameKind kind, const unsigned char* bytes, int length);
void trace_data(Trace& trace, const unsigned char* reply);
void trace_lost(Trace& trace, std::uint32_t tuningWord);
void trace_failure(Trace& trace, const char* call, long callNumber);

}  // namespace sim

#endif

// The floors: for each hot path, the work that its behaviour cannot do
// without, done as plainly as it can be done. Each floor is one call into
// floors.cpp (never inlined into the benchmark, as a library call is not),
// made of these parts only:
//   - the clock readings the path takes (each a bare read of the monotonic
//     counter, converted to microseconds),
//   - its calls through the device boundary, to the same do-nothing device,
//   - the 255-byte copy of a reply frame into the record,
//   - for the pure functions, their arithmetic.
// Everything else the library does on the path (the handle check, building
// frames, taking words apart, the bookkeeping of the reply cache) is what
// the benchmark measures against these.
#ifndef OSTREL_BENCH_FLOORS_H
#define OSTREL_BENCH_FLOORS_H

#include <cstdint>

#include "ostrel.h"

namespace ostrel_bench {

// A bare read of the underlying counter in microseconds, low 32 bits.
std::uint32_t floor_counter_read();

// OstrelGetADCResult, reply held, next conversion started: one Write and
// the time stamp after it. (The start operation's own time stamp would be
// overwritten before the caller could see it, so it is no part of the floor.)
void floor_adc_held_restart(VNADevice* device, _VNA_TXBUFFER* frame, std::uint32_t* timeStamp);

// OstrelGetADCResult, reply on the first read, next conversion started:
// get_State, the time stamp before the wait (what a failed wait leaves
// behind), the wait's start reading (what its time-out counts from), one
// Read, the copy into the record, one Write and the time stamp after it.
void floor_adc_first_read_restart(VNADevice* device, _VNA_RXBUFFER* scratch,
                                  _VNA_RXBUFFER* reply, _VNA_TXBUFFER* frame,
                                  std::uint32_t* timeStamp);

// OstrelSetDDS with a send: one Write and the time stamp after it.
void floor_dds_send(VNADevice* device, _VNA_TXBUFFER* frame, std::uint32_t* timeStamp);

// OstrelStatus with a reply held: the handle's null, all-ones and magic
// tests and the read of the held flag.
std::int32_t status_held_floor(const VNADeviceHelper* handle);

// OstrelFreqToTW: the 64-bit division.
std::uint32_t floor_freq_to_tw(std::uint32_t referenceClock, std::uint32_t frequency);

// OstrelADCResultTouVolts: the range test, the count and its scaling.
std::int32_t floor_result_to_uvolts(std::uint32_t resultWord, std::int32_t* rangeFlag);

}  // namespace ostrel_bench

#endif

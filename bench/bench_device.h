// The benchmarks' VNADevice: a device that does nothing but answer, so that
// a call through the device boundary costs only the call. get_State answers
// 1, Write accepts every frame, Read copies out the one reply frame kept here.
#ifndef OSTREL_BENCH_DEVICE_H
#define OSTREL_BENCH_DEVICE_H

#include "VNADevice.h"

namespace ostrel_bench {

// The frame every Read hands out, all 255 bytes.
_VNA_RXBUFFER& bench_reply();

// Sets bench_reply() to a reply carrying the data-ready flag and one result
// word.
void set_data_reply(unsigned int firstWord);

}  // namespace ostrel_bench

#endif

// Kept in a file of its own, so that no call into it is inlined.
#include "bench_device.h"

#include <cstring>

namespace ostrel_bench {
namespace {
_VNA_RXBUFFER g_reply;
}  // namespace

_VNA_RXBUFFER& bench_reply() { return g_reply; }

void set_data_reply(unsigned int firstWord) {
    std::memset(g_reply.bytes, 0, sizeof g_reply.bytes);
    g_reply.bytes[0] = 0x01;
    g_reply.bytes[1] = 0x20;  // data ready
    g_reply.bytes[4] = 1;     // one result word, most significant byte first
    g_reply.bytes[5] = static_cast<unsigned char>(firstWord >> 24);
    g_reply.bytes[6] = static_cast<unsigned char>(firstWord >> 16);
    g_reply.bytes[7] = static_cast<unsigned char>(firstWord >> 8);
    g_reply.bytes[8] = static_cast<unsigned char>(firstWord);
}

}  // namespace ostrel_bench

VNADevice::VNADevice() {}
VNADevice::~VNADevice() {}

int VNA_DEVICE_CALL VNADevice::get_State() { return 1; }

bool VNA_DEVICE_CALL VNADevice::Read(_VNA_RXBUFFER* buffer) {
    std::memcpy(buffer->bytes, ostrel_bench::g_reply.bytes, sizeof buffer->bytes);
    return true;
}

bool VNA_DEVICE_CALL VNADevice::Write(_VNA_TXBUFFER*, int) { return true; }

// A simulated VNADevice driven directly, frame by frame, with a look inside
// the instrument model. Frames are written out byte by byte here, apart from
// the library's own frame code, so the simulator is checked against the
// layout itself.
#ifndef OSTREL_TESTS_SIM_DEVICE_FIXTURE_H
#define OSTREL_TESTS_SIM_DEVICE_FIXTURE_H

#include <cstdint>
#include <initializer_list>

#include "VNADevice.h"
#include "sim_device.h"
#include "sim_environment.h"

namespace sim_test {

struct Frame {
    _VNA_TXBUFFER buffer{};
    int length = 0;
};

inline Frame frame(std::initializer_list<int> bytes) {
    Frame f;
    for (int byte : bytes) f.buffer.bytes[f.length++] = static_cast<unsigned char>(byte);
    return f;
}

inline int byte_of(std::uint32_t word, int shift) { return static_cast<int>((word >> shift) & 0xFF); }

inline Frame dds_load(int command, std::uint32_t firstWord, int firstControl,
                      std::uint32_t secondWord, int secondControl) {
    return frame({0x55, command, 0, 0, 0, secondControl, byte_of(secondWord, 24),
                  byte_of(secondWord, 16), byte_of(secondWord, 8), byte_of(secondWord, 0),
                  firstControl, byte_of(firstWord, 24), byte_of(firstWord, 16),
                  byte_of(firstWord, 8), byte_of(firstWord, 0)});
}

inline Frame adc_start(int command, int settleCount, int control) {
    return frame({0x55, command, settleCount, 0x01, control, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

inline Frame attenuator(int code) { return frame({0x5A, 0x20, 0, 0, code, 0}); }

inline std::uint32_t word_at(const _VNA_RXBUFFER& reply, int position) {
    return static_cast<std::uint32_t>(reply.bytes[position]) << 24 |
           static_cast<std::uint32_t>(reply.bytes[position + 1]) << 16 |
           static_cast<std::uint32_t>(reply.bytes[position + 2]) << 8 | reply.bytes[position + 3];
}

inline bool has_data(const _VNA_RXBUFFER& reply) { return (reply.bytes[1] & 0x20) != 0; }

class SimDevice {
public:
    SimDevice() : device_(new VNADevice) {}
    ~SimDevice() { delete device_; }
    SimDevice(const SimDevice&) = delete;
    SimDevice& operator=(const SimDevice&) = delete;

    int state() { return device_->get_State(); }
    bool write(Frame f) { return device_->Write(&f.buffer, f.length); }
    bool read(_VNA_RXBUFFER* reply) { return device_->Read(reply); }

    // Reads until a reply carries data (true) or a read fails (false);
    // counts the status replies before it.
    bool read_data(_VNA_RXBUFFER* reply, int* statusReplies = nullptr) {
        int status = 0;
        for (int i = 0; i < 1000000; ++i) {
            if (!read(reply)) break;
            if (has_data(*reply)) {
                if (statusReplies != nullptr) *statusReplies = status;
                return true;
            }
            ++status;
        }
        if (statusReplies != nullptr) *statusReplies = status;
        return false;
    }

    sim::Instrument& instrument() { return sim::sim_device_of(device_)->instrument; }
    std::int64_t now() { return sim::clock_now(sim::sim_device_of(device_)->clock); }

private:
    VNADevice* device_;
};

}  // namespace sim_test

#endif

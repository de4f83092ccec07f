// VNADevice, the device library's class, implemented by the simulator.
#include <cstdio>
#include <new>

#if defined(__GNUC__) && !defined(_WIN32)
// Only the device library's class is exported; the rest stays hidden.
#pragma GCC visibility push(default)
#include "VNADevice.h"
#pragma GCC visibility pop
#else
#include "VNADevice.h"
#endif

#include "protocol.h"
#include "sim_device.h"

static_assert(sizeof(sim::SimDevice*) <= sizeof(VNADevice::storage), "device storage");
// Read has a whole reply written into the caller's buffer and Write accepts frames up to
// kLongestFrame from it, so these sizes must agree.
static_assert(VNA_RXBUFFER_BYTES == sim::kReplyLength, "reply length");
static_assert(VNA_TXBUFFER_BYTES == sim::kLongestFrame, "frame length");

namespace sim {
namespace {

constexpr std::uint64_t kFaultStream = 2;

// Usable only once the constructor has placed the pointer in storage. std::launder is needed
// because that pointer object was created inside raw bytes of another type.
SimDevice*& slot_of(VNADevice* device) {
    return *std::launder(reinterpret_cast<SimDevice**>(device->storage));
}

// A hit by number returns before drawing, and a zero probability draws nothing, so a rule that is
// off does not shift the random sequence that the three rules share.
bool strikes(const FaultRule& rule, long callNumber, Random& faults) {
    if (rule.atCall != 0 && rule.atCall == callNumber) return true;
    return rule.probability > 0.0 && random_uniform(faults) < rule.probability;
}

// Either early return leaves usable false; get_State then answers 0, and Write and Read refuse
// before counting the call. The reason goes to stderr because a constructor has no result to
// return.
void set_up(SimDevice& device) {
    const Settings settings = settings_from_environment();
    instrument_init(device.instrument, settings);
    clock_start(device.clock, settings.instant, settings.speedup);
    device.faults = random_from_seed(settings.seed, kFaultStream);
    if (!settings.error.empty()) {
        std::fprintf(stderr, "simulated instrument: %s; the instrument is unusable\n",
                     settings.error.c_str());
        return;
    }
    if (!settings.frameLogPath.empty() && !frame_log_open(device.frameLog, settings.frameLogPath)) {
        std::fprintf(stderr, "simulated instrument: OSTREL_SIM_TRACE: cannot open %s\n",
                     settings.frameLogPath.c_str());
        return;
    }
    device.usable = true;
}

}  // namespace

SimDevice* sim_device_of(VNADevice* device) { return slot_of(device); }

}  // namespace sim

using sim::SimDevice;

VNADevice::VNADevice() {
    SimDevice* device = new (std::nothrow) SimDevice();
    // The slot is filled even when the allocation failed, since the destructor and get_State read
    // it and test for null.
    new (storage) SimDevice*(device);
    if (device != nullptr) sim::set_up(*device);
}

VNADevice::~VNADevice() {
    SimDevice* device = sim::slot_of(this);
    if (device == nullptr) return;
    sim::frame_log_close(device->frameLog);
    delete device;
}

int VNA_DEVICE_CALL VNADevice::get_State() {
    SimDevice* device = sim::slot_of(this);
    return device != nullptr && device->usable && device->instrument.settings.connected ? 1 : 0;
}

bool VNA_DEVICE_CALL VNADevice::Write(_VNA_TXBUFFER* buffer, int length) {
    SimDevice* device = sim::slot_of(this);
    if (get_State() != 1 || buffer == nullptr || length < 1 || length > sim::kLongestFrame) {
        return false;
    }
    // Refused arguments do not use up a number, but failed calls do: with atCall 2 the second
    // accepted Write fails and the next one is number 3.
    const long call = ++device->writeCalls;
    if (sim::strikes(device->instrument.settings.failWrite, call, device->faults)) {
        sim::frame_log_failure(device->frameLog, "write", call);
        return false;
    }
    // A struck Write has returned by now, so the instrument never sees its frame. Logging follows
    // because the frame's kind is known only from this call.
    const sim::FrameKind kind = sim::instrument_receive(device->instrument, buffer->bytes, length,
                                                        sim::clock_now(device->clock));
    sim::frame_log_frame(device->frameLog, kind, buffer->bytes, length);
    return true;
}

bool VNA_DEVICE_CALL VNADevice::Read(_VNA_RXBUFFER* buffer) {
    SimDevice* device = sim::slot_of(this);
    if (get_State() != 1 || buffer == nullptr) return false;
    const long call = ++device->readCalls;
    if (sim::strikes(device->instrument.settings.failRead, call, device->faults)) {
        sim::frame_log_failure(device->frameLog, "read", call);
        return false;
    }
    sim::Instrument& instrument = device->instrument;
    const sim::Micros now = sim::clock_now(device->clock);
    sim::Micros due = now;
    sim::ReplyKind kind = sim::instrument_next_reply(instrument, now, &due);
    // Nothing is owed, so the time-out passes in simulated time: 100000 microseconds last 10 ms at
    // a speed-up of 10, and in instant mode the counter simply jumps ahead.
    if (kind == sim::ReplyKind::None) {
        sim::clock_wait_until(device->clock, now + sim::kIdleReadMicroseconds);
        return false;
    }
    sim::clock_wait_until(device->clock, due);
    // The count rises only when the reply is data, as && skips the right side otherwise; status
    // replies therefore do not shift which data reply atCall names.
    if (kind == sim::ReplyKind::Data &&
        sim::strikes(instrument.settings.dropReply, ++device->dataRepliesDue, device->faults)) {
        // The tuning word is taken from the conversion before the instrument is told to lose its
        // result.
        sim::frame_log_lost(device->frameLog, instrument.conversion.snapshot.firstTuningWord);
        sim::instrument_lose_result(instrument);
        // The caller still gets true and a filled buffer, but with a status instead of the data.
        kind = sim::ReplyKind::Status;
    }
    // Passes the computed moment, not the clock's present reading, so a thread that wakes late
    // does not feed its delay into the instrument.
    sim::instrument_send_reply(instrument, kind, due, buffer->bytes);
    // Tests the kind as changed above, so a dropped reply leaves its lost line and no data line.
    if (kind == sim::ReplyKind::Data) sim::frame_log_data(device->frameLog, buffer->bytes);
    return true;
}

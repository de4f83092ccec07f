/*
 * Implements VNADevice on top of a TestDevice that decides what each call returns. A test adjusts
 * next_device_settings() before a device is constructed; the constructor copies those settings to
 * the heap and keeps the pointer at the start of the device's storage. From then on the test
 * reaches that copy through device_of(), while get_State, Read and Write count their calls, apply
 * the chosen failures and, for Read and Write, run a hook before returning.
 */
#include "test_device.h"

#include <atomic>
#include <cstring>
#include <new>

#include "test_clock.h"

namespace ostrel_test {
namespace {

// Created on first use and kept for the whole program; a reset assigns defaults to the same
// object, so references to it stay valid.
TestDevice* g_next_settings = nullptr;
// Counted atomically: the Windows tests construct devices on several threads.
std::atomic<int> g_live{0};
std::atomic<long> g_constructed{0};

TestDevice*& impl_of(VNADevice* device) {
    // The pointer was placed into raw storage by placement new, so std::launder is needed to reach
    // it through the storage's address.
    return *std::launder(reinterpret_cast<TestDevice**>(device->storage));
}

void put_word(unsigned char* bytes, int position, std::uint32_t word) {
    // Most significant byte first, the order in which the replies carry their words.
    bytes[position] = static_cast<unsigned char>(word >> 24);
    bytes[position + 1] = static_cast<unsigned char>(word >> 16);
    bytes[position + 2] = static_cast<unsigned char>(word >> 8);
    bytes[position + 3] = static_cast<unsigned char>(word);
}

}  // namespace

void TestDevice::scriptRead(const _VNA_RXBUFFER& frame) {
    // Entries beyond the script's capacity are ignored.
    if (scriptLength < kReadScriptCapacity) script[scriptLength++] = ScriptedRead{true, frame};
}

void TestDevice::scriptReadFailure() {
    if (scriptLength < kReadScriptCapacity) script[scriptLength++] = ScriptedRead{false, {}};
}

TestDevice& next_device_settings() {
    if (g_next_settings == nullptr) g_next_settings = new TestDevice();
    return *g_next_settings;
}

TestDevice& device_of(VNADeviceHelper* record) { return *impl_of(record->device); }

bool device_storage_intact(const VNADevice* device) {
    // The check starts after the pointer, the one part of the storage the constructor does not
    // fill with the marker.
    for (std::size_t i = sizeof(TestDevice*); i < sizeof device->storage; ++i) {
        if (device->storage[i] != kDeviceStorageFill) return false;
    }
    return true;
}

int live_test_devices() { return g_live; }
long constructed_test_devices() { return g_constructed; }

// Affects only devices constructed later. The live and constructed counts run on, so a test has to
// compare them with their values at its start.
void reset_test_devices() { next_device_settings() = TestDevice(); }

_VNA_RXBUFFER reply_without_data(std::uint8_t flags) {
    _VNA_RXBUFFER reply{};
    reply.bytes[0] = 0x01;
    reply.bytes[1] = flags;
    return reply;
}

_VNA_RXBUFFER data_reply(std::uint32_t firstWord, std::uint8_t wordCount, std::uint32_t secondWord,
                         std::uint8_t flags) {
    _VNA_RXBUFFER reply{};
    reply.bytes[0] = 0x01;
    reply.bytes[1] = flags;
    reply.bytes[4] = wordCount;
    put_word(reply.bytes, 5, firstWord);
    put_word(reply.bytes, 9, secondWord);
    // The unused tail holds each byte's own index, so that bytes read from the wrong position can
    // be recognised.
    for (int i = 13; i < VNA_RXBUFFER_BYTES; ++i) reply.bytes[i] = static_cast<unsigned char>(i);
    return reply;
}

}  // namespace ostrel_test

using ostrel_test::TestDevice;

VNADevice::VNADevice() {
    static_assert(sizeof(TestDevice*) <= sizeof(storage), "device storage too small");
    // The device gets its own copy, script and hooks included; later changes to the next settings
    // do not reach it.
    new (storage) TestDevice*(new TestDevice(ostrel_test::next_device_settings()));
    std::memset(storage + sizeof(TestDevice*), ostrel_test::kDeviceStorageFill,
                sizeof storage - sizeof(TestDevice*));
    ++ostrel_test::g_live;
    ++ostrel_test::g_constructed;
}

VNADevice::~VNADevice() {
    TestDevice* device = ostrel_test::impl_of(this);
    // The hook runs before the delete, while the device's counts and logs can still be read.
    if (device->onDestroy != nullptr) device->onDestroy(*device, device->hookContext);
    delete device;
    --ostrel_test::g_live;
}

int VNA_DEVICE_CALL VNADevice::get_State() {
    TestDevice& device = *ostrel_test::impl_of(this);
    ++device.stateCalls;
    // The call is counted first, so failStateAt counts from 1 and 0 turns it off. With 2, only the
    // second call returns failedState.
    if (device.failStateAt != 0 && device.stateCalls == device.failStateAt) return device.failedState;
    return device.state;
}

bool VNA_DEVICE_CALL VNADevice::Read(_VNA_RXBUFFER* buffer) {
    TestDevice& device = *ostrel_test::impl_of(this);
    ++device.readCalls;
    // Time passes on failing reads too, so a polling loop can reach its timeout without real
    // waiting.
    ostrel_test::test_clock().counter += device.clockTicksPerRead;
    bool ok;
    if (device.failReadAt != 0 && device.readCalls == device.failReadAt) {
        // A failure chosen by call number leaves the script where it is, so the next read gets the
        // entry this one would have had. A scripted failure uses up its entry.
        ok = false;
    } else {
        // Once the script is used up, every further read gets the fallback.
        const ostrel_test::ScriptedRead& next = device.scriptPosition < device.scriptLength
                                                    ? device.script[device.scriptPosition++]
                                                    : device.fallback;
        ok = next.ok;
        // On failure the caller's buffer is left as it was.
        if (ok) std::memcpy(buffer->bytes, next.frame.bytes, sizeof buffer->bytes);
    }
    // The result is already settled here, so what the hook changes takes effect from the next
    // read.
    if (device.onRead != nullptr) device.onRead(device, device.hookContext);
    return ok;
}

bool VNA_DEVICE_CALL VNADevice::Write(_VNA_TXBUFFER* buffer, int length) {
    TestDevice& device = *ostrel_test::impl_of(this);
    ++device.writeCalls;
    if (device.framesLogged < ostrel_test::kFrameLogCapacity) {
        ostrel_test::WrittenFrame& logged = device.frames[device.framesLogged++];
        // Clearing first leaves zeros behind a short frame. A length outside 1 to
        // VNA_TXBUFFER_BYTES logs the whole buffer, and the length is recorded as passed.
        std::memset(logged.bytes, 0, sizeof logged.bytes);
        std::memcpy(logged.bytes, buffer->bytes,
                    length > 0 && length <= VNA_TXBUFFER_BYTES ? static_cast<std::size_t>(length)
                                                               : sizeof logged.bytes);
        logged.length = length;
    }
    // The frame is already logged, so failed writes appear in the log as well.
    bool ok = device.writeResult && !(device.failWriteAt != 0 && device.writeCalls == device.failWriteAt);
    if (device.onWrite != nullptr) device.onWrite(device, device.hookContext);
    return ok;
}

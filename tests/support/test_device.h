// A scriptable VNADevice for the unit tests: its state, a script of Read
// results, Write and Read failing at the Nth call, a log of every frame
// written with its length, and call counts. It allocates only when a device
// is constructed, so tests can count the library's own allocations.
#ifndef OSTREL_TEST_DEVICE_H
#define OSTREL_TEST_DEVICE_H

#include <cstddef>
#include <cstdint>

#include "ostrel.h"

namespace ostrel_test {

struct WrittenFrame {
    unsigned char bytes[VNA_TXBUFFER_BYTES];
    int length;
};

struct ScriptedRead {
    bool ok;
    _VNA_RXBUFFER frame;
};

constexpr std::size_t kFrameLogCapacity = 1024;
constexpr std::size_t kReadScriptCapacity = 1024;

struct TestDevice {
    // What get_State answers, except that call number failStateAt
    // (counting from 1; 0 never) answers failedState instead.
    int state = 1;
    long failStateAt = 0;
    int failedState = 0;

    // Write answers writeResult, except that call number failWriteAt
    // (counting from 1; 0 never) answers false.
    bool writeResult = true;
    long failWriteAt = 0;

    // Read hands out the script in order, then the fallback; call number
    // failReadAt (counting from 1; 0 never) answers false instead.
    long failReadAt = 0;
    ScriptedRead script[kReadScriptCapacity];
    std::size_t scriptLength = 0;
    std::size_t scriptPosition = 0;
    ScriptedRead fallback = {true, {}};

    // Called at the end of every Read and Write (after logging), and at the
    // start of the device's destructor, when set.
    void (*onRead)(TestDevice& device, void* context) = nullptr;
    void (*onWrite)(TestDevice& device, void* context) = nullptr;
    void (*onDestroy)(TestDevice& device, void* context) = nullptr;
    void* hookContext = nullptr;

    // Advances the test clock's counter by this much on every Read.
    std::uint64_t clockTicksPerRead = 0;

    long stateCalls = 0;
    long readCalls = 0;
    long writeCalls = 0;

    // Every frame passed to Write, in order (the first kFrameLogCapacity).
    WrittenFrame frames[kFrameLogCapacity];
    std::size_t framesLogged = 0;

    const WrittenFrame& lastFrame() const { return frames[framesLogged - 1]; }
    void scriptRead(const _VNA_RXBUFFER& frame);
    void scriptReadFailure();
};

// The constructor fills the whole storage the record reserved for the
// device (after the pointer to its TestDevice) with this byte, as a device
// library whose object takes all of it would: a block too small shows as a
// heap overflow to the sanitizers and the allocator's own checks.
constexpr unsigned char kDeviceStorageFill = 0xD5;
// Whether the device's storage still holds the fill from end to end.
bool device_storage_intact(const VNADevice* device);

// Settings copied into every device constructed from now on.
TestDevice& next_device_settings();
// The test device behind a record (its `device` must not be null).
TestDevice& device_of(VNADeviceHelper* record);

int live_test_devices();
long constructed_test_devices();
// Back to the default settings; the counters of live devices are kept.
void reset_test_devices();

// Reply frames.
_VNA_RXBUFFER reply_without_data(std::uint8_t flags = 0x00);
_VNA_RXBUFFER data_reply(std::uint32_t firstWord, std::uint8_t wordCount = 1,
                         std::uint32_t secondWord = 0, std::uint8_t flags = 0x20);

}  // namespace ostrel_test

#endif

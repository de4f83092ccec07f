// libFuzzer target: random sequences of calls with random arguments on up
// to four instruments (plus records of the caller's own, stale, null, -1,
// made-up and wrong-magic handles), against a device of the target's own fed
// random replies and random failures. Invariants are checked on every step;
// a violation aborts, which the fuzzer reports with the input that caused it.
//
// Input: a stream of choices (input_reader.h). The first bytes set the test
// clock; then each step takes an operation byte and its arguments. The
// device (fuzz_device.h) takes its replies and the outcome of its writes
// from the same stream, and fails every read and write once the input is
// used up, so that every run ends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "allocation_faults.h"
#include "fuzz_device.h"
#include "input_reader.h"
#include "link/record.h"
#include "ostrel.h"
#include "out_parameters.h"
#include "test_clock.h"

namespace {

using ostrel::kHandleMagic;
using ostrel_fuzz::FuzzDevice;
using ostrel_fuzz::InputReader;
using ostrel_test::kUnset;
using ostrel_test::Outs;

// choose_handle relies on this being 4: choices 0 to 3 index the slots, and 4 to 7 are its special
// handles.
constexpr int kSlots = 4;
constexpr int kMaxSteps = 512;

// The device hooks get no reader as an argument, so they reach the current input through this
// pointer. It refers to a local of LLVMFuzzerTestOneInput and is valid only while that runs.
InputReader* g_input = nullptr;

[[noreturn]] void violated(const char* what, long value) {
    std::fprintf(stderr, "invariant violated: %s (%ld)\n", what, value);
    std::abort();
}

// The do/while makes the macro a single statement, so it can stand after an if without braces. The
// text of the condition becomes the message.
#define REQUIRE(condition, value)                         \
    do {                                                  \
        if (!(condition)) violated(#condition, (value));  \
    } while (0)

// ---- The device's side --------------------------------------------------

// The reply the device hands out at its next read: a failure, a reply
// without the data-ready flag, or a data reply with any word count.
void choose_next_reply(FuzzDevice& device) {
    InputReader& in = *g_input;
    // The remainder picks the outcome: 0 a failed read, 1 a reply that is not ready, 2 or 3 data.
    // A byte of 5 thus gives a reply that is not ready.
    const std::uint8_t kind = in.byte();
    _VNA_RXBUFFER& frame = device.reply;
    device.readOk = kind % 4 != 0;
    if (!device.readOk) return;
    // Clearing first keeps bytes of the previous reply out of this one, since the branches below
    // fill only part of the frame.
    frame = {};
    const std::uint8_t flags = in.byte();
    // Only bit 0x20 is forced; the other flag bits stay random. Flags of 0xFF become 0xDF when not
    // ready, and 0x01 becomes 0x21 with data.
    frame.bytes[1] = kind % 4 == 1 ? static_cast<std::uint8_t>(flags & ~0x20) : static_cast<std::uint8_t>(flags | 0x20);
    if (kind % 4 == 1) return;
    frame.bytes[4] = in.byte() % 4;
    for (int i = 5; i < 13; ++i) frame.bytes[i] = in.byte();
}

// Draws afresh each time the hook runs, so a library call that polls can meet failures, empty
// replies and data in any order.
void on_read(FuzzDevice& device) { choose_next_reply(device); }

// Every frame written: 15 bytes tagged 0x55 or 6 bytes tagged 0x5A, and an
// ADC start frame (command 0x20 or 0x00) has 0x01 after its settle count.
void on_write(FuzzDevice& device, const _VNA_TXBUFFER& frame, int length) {
    const bool command = length == 15 && frame.bytes[0] == 0x55;
    const bool attenuator = length == 6 && frame.bytes[0] == 0x5A;
    // The reported value packs the length and the tag together: 15 bytes tagged 0x5A show as 15000
    // + 90 = 15090.
    REQUIRE(command || attenuator, length * 1000L + frame.bytes[0]);
    if (command && (frame.bytes[1] == 0x20 || frame.bytes[1] == 0x00)) REQUIRE(frame.bytes[3] == 0x01, frame.bytes[3]);
    // An attenuator frame must also carry 0x20 in byte 1 and at most 7 in byte 4. Only byte 4 is
    // reported, even when byte 1 broke the rule.
    if (attenuator) REQUIRE(frame.bytes[1] == 0x20 && frame.bytes[4] <= 7, frame.bytes[4]);
    // A write fails when the byte is a multiple of 8, one value in eight. It is drawn after the
    // checks, so a malformed frame is caught whatever the outcome would be.
    device.writeResult = g_input->byte() % 8 != 0;
}

// Sets up the device that is constructed next, so it has to run before OstrelOpen or the record's
// constructor. The first reply is chosen here because on_read has not run yet for that device.
void prepare_next_device(InputReader& in) {
    FuzzDevice& settings = ostrel_fuzz::next_device();
    // One byte value in sixteen gives a random state. Any state but 1 means a device that is not
    // usable.
    settings.state = in.byte() % 16 == 0 ? static_cast<int>(in.word()) : 1;
    settings.writeResult = true;
    choose_next_reply(settings);
}

// ---- The caller's side --------------------------------------------------

struct Instruments {
    VNADeviceHelper* slots[kSlots] = {};  // a closed handle stays here, stale
    // Tells a live slot from a stale one, since the pointer in slots is kept after closing.
    bool open[kSlots] = {};
    // Raw storage: it holds a record only while clientLive is true, and toggle_client_record
    // starts and ends that lifetime by hand.
    alignas(VNADeviceHelper) unsigned char client[sizeof(VNADeviceHelper)];
    bool clientLive = false;
    // Never a record, although its magic is in place.
    alignas(VNADeviceHelper) unsigned char fake[sizeof(VNADeviceHelper)] = {};

    Instruments() { reinterpret_cast<VNADeviceHelper*>(fake)->magic = kHandleMagic; }

    VNADeviceHelper* clientRecord() { return reinterpret_cast<VNADeviceHelper*>(client); }

    // Compares addresses over all slots and never reads through the handle. A stale pointer may
    // equal the address of a newer record in another slot, and then it really is an open handle.
    bool opened(const VNADeviceHelper* handle) const {
        for (int i = 0; i < kSlots; ++i) {
            if (open[i] && slots[i] == handle) return true;
        }
        return false;
    }
    bool live(const VNADeviceHelper* handle) const {
        // The caller's own record accepts instrument calls like an opened one, but opened() leaves
        // it out because OstrelClose must refuse it.
        return opened(handle) || (clientLive && handle == reinterpret_cast<const VNADeviceHelper*>(client));
    }
    int liveDevices() const {
        int count = 0;
        for (int i = 0; i < kSlots; ++i) count += open[i] ? 1 : 0;
        // The client record may be live without a device, when the allocation in its constructor
        // was made to fail; it then adds nothing to the count.
        if (clientLive && reinterpret_cast<const VNADeviceHelper*>(client)->device != nullptr) ++count;
        return count;
    }
};

// Choices 0 to 3 give a slot, which may be open, stale or still null. A byte of 13 leaves 5 and
// gives the handle with all bits set.
VNADeviceHelper* choose_handle(Instruments& instruments, std::uint8_t choice) {
    switch (choice % 8) {
        case 4: return nullptr;
        case 5: return reinterpret_cast<VNADeviceHelper*>(~std::uintptr_t{0});
        case 6: return reinterpret_cast<VNADeviceHelper*>(instruments.fake);
        // The client storage is offered only while a record lives in it; otherwise its bytes would
        // have no defined content.
        case 7: return instruments.clientLive ? instruments.clientRecord()
                                              : reinterpret_cast<VNADeviceHelper*>(instruments.fake);
        default: return instruments.slots[choice % 8];
    }
}

std::uint32_t* choose_time_stamp(InputReader& in, Outs& outs) {
    switch (in.byte() % 4) {
        case 0: return nullptr;
        case 1: return OSTREL_TIMESTAMP_SPECIAL;
        default: return &outs.timeStamp;
    }
}

// Holds for a live record after each call, including failed ones: the magic is intact and the
// flags are 0 or 1. The caller must know that the record is live, as it is read directly.
void check_record(const VNADeviceHelper* record) {
    REQUIRE(record->magic == kHandleMagic, static_cast<long>(record->magic));
    REQUIRE(record->replyValid <= 1, record->replyValid);
    REQUIRE(record->cfpMode <= 1, record->cfpMode);
    REQUIRE(record->ddsSynced <= 1, record->ddsSynced);
}

bool selector_valid(std::int32_t selector) { return selector >= OSTREL_ADC_FIRST && selector <= OSTREL_ADC_BOTH; }

void open_instrument(Instruments& instruments, InputReader& in) {
    const int slot = in.byte() % kSlots;
    // An occupied slot is left alone. Overwriting its handle would lose the only way to close that
    // instrument, and the device count would no longer agree.
    if (instruments.open[slot]) return;
    prepare_next_device(in);
    const std::uint8_t allocation = in.byte();
    // A byte divisible by 16 makes one allocation fail: 0 picks the first, 16 the second, 32 the
    // first again. For other bytes the argument is 0, which arms nothing.
    ostrel_test::fail_nothrow_allocation_at(allocation % 16 == 0 ? 1 + allocation / 16 % 2 : 0);
    std::int32_t error = -7;
    VNADeviceHelper* handle = OstrelOpen(in.word(), in.word(), in.word(), &error);
    // Disarmed at once, since a fault that OstrelOpen did not reach would otherwise strike a
    // later, unrelated call.
    ostrel_test::fail_nothrow_allocation_at(0);
    // The handle and the stored code must agree: a handle comes with OSTREL_OK, null with
    // OSTREL_NOT_OPENED, and no other pairing passes.
    REQUIRE((handle != nullptr && error == OSTREL_OK) || (handle == nullptr && error == OSTREL_NOT_OPENED), error);
    if (handle == nullptr) return;
    check_record(handle);
    instruments.slots[slot] = handle;
    instruments.open[slot] = true;
}

// A record of the caller's own, made or ended with the exported
// constructor and destructor; sometimes its device cannot be allocated.
void toggle_client_record(Instruments& instruments, InputReader& in) {
    if (instruments.clientLive) {
        // The record was built by placement new in a plain array, so its destructor is called
        // directly and no storage is released.
        instruments.clientRecord()->~VNADeviceHelper();
        instruments.clientLive = false;
        return;
    }
    prepare_next_device(in);
    ostrel_test::fail_nothrow_allocation_at(in.byte() % 4 == 0 ? 1 : 0);
    new (instruments.client) VNADeviceHelper();
    ostrel_test::fail_nothrow_allocation_at(0);
    // Set even if the device allocation failed: the record exists all the same and has to be
    // destroyed later.
    instruments.clientLive = true;
}

// A device that stops (or starts again) answering or accepting frames.
void change_device(Instruments& instruments, InputReader& in) {
    VNADeviceHelper* handle = choose_handle(instruments, in.byte());
    // The order matters: live() has to hold before device is read, because the chosen handle may
    // be null, stale or made up.
    if (!instruments.live(handle) || handle->device == nullptr) return;
    FuzzDevice& device = ostrel_fuzz::device_of(handle);
    device.state = in.byte() % 4 == 0 ? static_cast<int>(in.word()) : 1;
    device.writeResult = in.byte() % 4 != 0;
}

void pure_functions(InputReader& in) {
    const std::uint32_t a = in.telling_word();
    const std::uint32_t b = in.telling_word();
    const std::uint32_t frequency = OstrelTWToFreq(a, b);
    // The result stays below a for any b, as if b were a fraction smaller than one. Zero needs its
    // own case because no unsigned value is below 0.
    REQUIRE(a == 0 ? frequency == 0 : frequency < a, static_cast<long>(frequency));
    REQUIRE(OstrelTWToFreq(a, b) == OstrelTWToFreq(b, a), static_cast<long>(frequency));
    (void)OstrelFreqToTW(a, b);
    // 9 lies outside the permitted -1 to 1, so a call that leaves range unwritten fails the check.
    std::int32_t range = 9;
    const std::int32_t count = OstrelADCResultToCounts(b, a, &range);
    REQUIRE(range >= -1 && range <= 1, range);
    // The limits are those of a signed 24-bit number, and a count flagged as out of range must be
    // 0.
    REQUIRE(count >= -8388608 && count <= 8388607 && (range == 0 || count == 0), count);
    const std::int32_t microvolts = OstrelADCResultTouVolts(b, a, nullptr);
    // This conversion gets no range pointer, so the check borrows the range from the count above,
    // which had the same arguments.
    REQUIRE(microvolts >= -1250000 && microvolts <= 1250000 && (range == 0 || microvolts == 0), microvolts);
    REQUIRE(OstrelSetPredefinedControlSignalMapping(nullptr, static_cast<std::int32_t>(a)) == (a == 0 ? 0 : 200), 0);
    // The handle is an arbitrary number, so the call may not read through it.
    REQUIRE(OstrelGetnsPerOut(reinterpret_cast<VNADeviceHelper*>(static_cast<std::uintptr_t>(a))) == 1, 0);
    REQUIRE(OstrelVersion() == 301, 0);
    (void)OstrelGetusTickCount();
    REQUIRE(OstrelGetusTickCountResolution() == 1, 0);

    // The inert entry points: no handle check, nothing written.
    VNADeviceHelper* anything = reinterpret_cast<VNADeviceHelper*>(static_cast<std::uintptr_t>(b));
    std::int32_t untouched = static_cast<std::int32_t>(kUnset);
    // The getters receive a real address, and untouched must still hold kUnset after them. The
    // chain stops at the first call that returns something other than 0.
    REQUIRE(OstrelModifyCtrlPort(anything, a, b, a) == 0 && OstrelModifyOutPort(anything, a, b, a) == 0 &&
                OstrelIdleDDSPowerDown(anything, a, b, a) == 0 && OstrelReadStatusPort(anything) == 0 &&
                OstrelDDSPowerDown(anything) == 0 && OstrelSetTestSetSw(anything, a) == 0 &&
                OstrelSetADCControlSignalMapping(anything, a) == 0 &&
                OstrelSetAttenControlSignalMapping(anything, a) == 0 &&
                OstrelSetDDSControlSignalMapping(anything, a) == 0 &&
                OstrelSetTestSetSwControlSignalMapping(anything, a) == 0 &&
                OstrelGetADCControlSignalMapping(anything, &untouched) == 0 &&
                OstrelGetAttenControlSignalMapping(anything, &untouched) == 0 &&
                OstrelGetDDSControlSignalMapping(anything, &untouched) == 0 &&
                OstrelGetTestSetSwControlSignalMapping(anything, &untouched) == 0 &&
                untouched == static_cast<std::int32_t>(kUnset),
            untouched);
    OstrelRFVectorFromDetectorMeasurements(a, b, a, b, a, b);
}

// An operation byte is reduced modulo kOpCount, now 18, so 20 selects kStatus. Inserting or
// reordering entries changes what saved inputs do, and kOpCount has to stay last.
enum Op {
    kOpen, kClose, kStatus, kSetDds, kDdsUpdate, kResetDds, kSetCfp, kGetCfp, kGetSync,
    kSetSpeed, kGetSpeed, kStartAdc, kRaiseAdc, kGetResult, kSetAtten,
    kPure, kClientRecord, kChangeDevice, kOpCount
};

// One instrument function on a chosen handle, its result checked against
// the documented codes (and -1 with nothing written for a bad handle).
void instrument_call(Instruments& instruments, InputReader& in, Op op) {
    VNADeviceHelper* handle = choose_handle(instruments, in.byte());
    const bool live = instruments.live(handle);
    // Only a live record is ever damaged, since the magic is written through the handle. The extra
    // byte is drawn for live handles alone.
    const bool damaged = live && in.byte() % 16 == 0;
    std::uint32_t magic = 0;
    if (damaged) {
        magic = handle->magic;
        // The mask runs from 1 to 256 and is never 0, so the stored magic always differs from the
        // right one.
        handle->magic = kHandleMagic ^ (1u + in.byte());
    }
    const bool good = live && !damaged;
    Outs outs;
    std::int32_t result = 0;
    bool allowed = false;
    switch (op) {
        case kClose:
            result = OstrelClose(handle);
            // open[] is still unchanged here, so opened() tells whether the handle was open before
            // the call. For the client record the expected answer is OSTREL_BAD_HANDLE.
            allowed = result == (instruments.opened(handle) ? OSTREL_OK : OSTREL_BAD_HANDLE);
            break;
        case kStatus: {
            const std::uint32_t timeout = in.telling_word();
            result = OstrelStatus(handle, timeout, in.word());
            // Not ready is an acceptable answer only to a caller that does not wait; with a
            // non-zero time-out it counts as a violation.
            allowed = result == OSTREL_OK || result == OSTREL_DEVICE_ERROR || (result == OSTREL_NOT_READY && timeout == 0);
            break;
        }
        case kSetDds: {
            std::uint32_t w[6];
            for (std::uint32_t& value : w) value = in.telling_word();
            result = OstrelSetDDS(handle, w[0], static_cast<std::int32_t>(w[1]), static_cast<std::int32_t>(w[2]), w[3],
                                  static_cast<std::int32_t>(w[4]), static_cast<std::int32_t>(w[5]),
                                  choose_time_stamp(in, outs));
            allowed = result == OSTREL_OK || result == OSTREL_DEVICE_ERROR;
            // Required after a device error as well: the frame kept in the record carries its tag
            // whether or not the write succeeded.
            if (good) REQUIRE(handle->ddsFrame.bytes[0] == 0x55, handle->ddsFrame.bytes[0]);
            break;
        }
        case kDdsUpdate:
            result = OstrelDDSFQ_UD(handle, choose_time_stamp(in, outs));
            allowed = result == OSTREL_OK || result == OSTREL_DEVICE_ERROR;
            break;
        case kResetDds:
            result = OstrelResetDDS(handle);
            allowed = result == OSTREL_OK || result == OSTREL_DEVICE_ERROR;
            // A failed reset promises nothing about the flag beyond the 0 or 1 that check_record
            // demands.
            if (good && result == OSTREL_OK) REQUIRE(handle->ddsSynced == 1, handle->ddsSynced);
            break;
        case kSetCfp:
            result = OstrelSetDDSCFP(handle, static_cast<std::int32_t>(in.telling_word()));
            // No argument is refused, however odd; check_record then makes sure that the stored
            // mode is still 0 or 1.
            allowed = result == OSTREL_OK;
            break;
        case kGetCfp:
            result = OstrelGetDDSCFP(handle, in.byte() % 4 == 0 ? nullptr : &outs.value);
            // kUnset is let through because a null pointer was passed in some of the calls, and
            // then nothing can be written.
            allowed = result == OSTREL_OK && (outs.value == static_cast<std::int32_t>(kUnset) || outs.value == 0 || outs.value == 1);
            break;
        case kGetSync:
            result = OstrelGetDDSSync(handle, in.byte() % 4 == 0 ? nullptr : &outs.value);
            allowed = result == OSTREL_OK && (outs.value == static_cast<std::int32_t>(kUnset) || outs.value == 0 || outs.value == 1);
            break;
        case kSetSpeed: {
            const std::int32_t speed = static_cast<std::int32_t>(in.telling_word());
            const std::int32_t selector = static_cast<std::int32_t>(in.telling_word());
            result = OstrelSetADCSpeed(handle, speed, selector);
            // The selector alone decides the result; an extreme speed value is not an error.
            allowed = result == (selector_valid(selector) ? OSTREL_OK : OSTREL_BAD_SELECTOR);
            break;
        }
        case kGetSpeed: {
            const std::int32_t selector = static_cast<std::int32_t>(in.telling_word());
            result = OstrelGetADCSpeed(handle, in.byte() % 4 == 0 ? nullptr : &outs.value, selector);
            allowed = result == (selector_valid(selector) ? OSTREL_OK : OSTREL_BAD_SELECTOR);
            break;
        }
        case kStartAdc:
        case kRaiseAdc: {
            const std::uint32_t delay = in.telling_word();
            std::uint32_t* stamp = choose_time_stamp(in, outs);
            const std::int32_t selector = static_cast<std::int32_t>(in.telling_word());
            // The flag is read before the call so that the two can be compared. With a bad handle
            // there may be no memory to read, hence the 0.
            const std::uint8_t heldBefore = good ? handle->replyValid : 0;
            result = op == kStartAdc ? OstrelStartADC(handle, in.word(), delay, in.word(), stamp, selector)
                                     : OstrelRaiseADCnCS(handle, in.word(), delay, stamp, selector);
            allowed = selector_valid(selector) ? result == OSTREL_OK || result == OSTREL_DEVICE_ERROR : result == OSTREL_BAD_SELECTOR;
            if (good) {
                // Only a start that succeeded discards a held reply. If replyValid was 1 and the
                // start ended in a device error, it must still be 1, and raising the chip select
                // never changes it.
                const bool cleared = op == kStartAdc && result == OSTREL_OK;
                REQUIRE(handle->replyValid == (cleared ? 0 : heldBefore), handle->replyValid);
            }
            break;
        }
        case kGetResult: {
            const std::uint32_t timeout = in.telling_word();
            const std::int32_t width = static_cast<std::int32_t>(in.telling_word());
            const std::uint32_t restartDelay = in.telling_word();
            std::uint32_t* stamp = choose_time_stamp(in, outs);
            const std::int32_t selector = static_cast<std::int32_t>(in.telling_word());
            // One bit for each optional pointer: 1 drops the first result, 2 the width, 4 the
            // second. A value of 5 leaves only the width.
            const std::uint8_t nulls = in.byte();
            result = OstrelGetADCResult(handle, timeout, nulls & 1 ? nullptr : &outs.first, width,
                                        nulls & 2 ? nullptr : &outs.width, in.word(), restartDelay, stamp,
                                        selector, nulls & 4 ? nullptr : &outs.second);
            // Unlike the start and speed calls, this one may not reject an unknown selector; the
            // bad-selector code is accepted only when both converters were asked for.
            allowed = result == OSTREL_OK || result == OSTREL_DEVICE_ERROR || (result == OSTREL_BAD_SELECTOR && selector == OSTREL_ADC_BOTH);
            if (good && result == OSTREL_OK) {
                // Collecting a result uses up the held reply, so it cannot be delivered twice.
                REQUIRE(handle->replyValid == 0, handle->replyValid);
                // The width is clamped to 6 to 32 bits: 3 becomes 6, 40 becomes 32 and 16 stays.
                const std::int32_t used = width < 6 ? 6 : width > 32 ? 32 : width;
                REQUIRE(outs.width == static_cast<std::int32_t>(kUnset) || outs.width == used, outs.width);
                // The bits below the width must be zero: for 24 bits the mask is 0xFFFFFFFF >> 24
                // = 0xFF. Width 32 is handled apart because shifting a 32-bit value by 32 is
                // undefined.
                const std::uint32_t dropped = used == 32 ? 0 : 0xFFFFFFFFu >> used;
                REQUIRE(outs.first == kUnset || (outs.first & dropped) == 0, static_cast<long>(outs.first));
                REQUIRE(selector == OSTREL_ADC_BOTH || outs.second == kUnset, static_cast<long>(outs.second));
            }
            // A refused request leaves the reply held, so the caller can still collect it with
            // another selector.
            if (good && result == OSTREL_BAD_SELECTOR) REQUIRE(handle->replyValid == 1, handle->replyValid);
            break;
        }
        case kSetAtten:
            result = OstrelSetAtten(handle, static_cast<std::int32_t>(in.telling_word()));
            allowed = result == OSTREL_OK || result == OSTREL_DEVICE_ERROR;
            break;
        default:
            return;
    }
    // A bad handle overrides whatever the switch allowed: one code for every operation, and no
    // output written.
    if (!good) {
        REQUIRE(result == OSTREL_BAD_HANDLE, result);
        REQUIRE(outs.untouched(), op);
    } else {
        REQUIRE(allowed, result);
    }
    // Restored before check_record and before later steps, which expect a usable record; with the
    // wrong magic the instrument could not be closed at the end.
    if (damaged) handle->magic = magic;
    // Done by address, since the handle may have come from any slot. The record itself is no
    // longer read, only its pointer compared.
    if (op == kClose && result == OSTREL_OK) {
        for (int i = 0; i < kSlots; ++i) {
            if (instruments.slots[i] == handle) instruments.open[i] = false;
        }
    }
    // live() is asked again after the slots were updated, so a record that was just closed is not
    // touched.
    if (instruments.live(handle)) check_record(handle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputReader in(data, size);
    g_input = &in;
    // The device settings, hooks, clock and allocation fault are global. Resetting them makes a
    // run depend on its input alone, so a reported failure can be replayed.
    ostrel_fuzz::next_device() = FuzzDevice();
    ostrel_fuzz::device_hooks() = {on_read, on_write};
    ostrel_test::reset_test_clock();
    ostrel_test::fail_nothrow_allocation_at(0);
    ostrel_test::test_clock().advancePerReading = in.byte() % 16;
    ostrel_test::test_clock().counter = in.word();

    Instruments instruments;
    for (int step = 0; step < kMaxSteps && !in.exhausted(); ++step) {
        const Op op = static_cast<Op>(in.byte() % kOpCount);
        switch (op) {
            case kOpen: open_instrument(instruments, in); break;
            case kPure: pure_functions(in); break;
            case kClientRecord: toggle_client_record(instruments, in); break;
            case kChangeDevice: change_device(instruments, in); break;
            default: instrument_call(instruments, in, op); break;
        }
        // Comparing after every step ties a leaked or doubly destroyed device to the operation
        // that caused it, not to the end of the run.
        REQUIRE(ostrel_fuzz::live_devices() == instruments.liveDevices(), ostrel_fuzz::live_devices());
    }

    // Nothing outlives the run.
    for (int i = 0; i < kSlots; ++i) {
        // Closing must succeed even though the input may be used up by now and the device may
        // refuse each frame.
        if (instruments.open[i]) REQUIRE(OstrelClose(instruments.slots[i]) == OSTREL_OK, i);
    }
    // OstrelClose would refuse this record, so it is ended with its destructor, before the final
    // count of devices.
    if (instruments.clientLive) instruments.clientRecord()->~VNADeviceHelper();
    REQUIRE(ostrel_fuzz::live_devices() == 0, ostrel_fuzz::live_devices());
    // The reader is about to go out of scope, and the pointer must not outlast it.
    g_input = nullptr;
    return 0;
}

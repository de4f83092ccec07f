/*
 * Runs a scenario once cleanly, then uses the calls and allocations counted in that run as the
 * bounds for one further run per fault position. Each run resets the test devices and the clock,
 * lets the scenario script them, arms the fault and takes the steps in order. Around each step it
 * snapshots the record and counters, acts, works out whether the fault fell inside that step, and
 * only then lets the step check itself. The device settings, clock, allocation counters and
 * position total are shared by the whole program, so runs must follow one another and not overlap.
 */
#include "fault_runner.h"

#include <gtest/gtest.h>

#include <cstring>

#include "allocation_faults.h"
#include "heap_count.h"
#include "link/record.h"
#include "test_clock.h"
#include "test_device.h"

namespace ostrel_test {
namespace {

// Grows only when a scenario gets through all its positions; an early return after a failure adds
// nothing.
long g_positions = 0;

// The position counts from 1 over the whole run, unlike StepFault's index, which counts within one
// step. Zero arms nothing.
struct Fault {
    FaultKind kind = FaultKind::None;
    long position = 0;
};

// A null handle counts as all zeros. The snapshot before OstrelOpen is therefore zero, and the
// get_State call made during the open is credited to the open step.
DeviceCounts counts_of(VNADeviceHelper* handle) {
    DeviceCounts counts;
    if (handle == nullptr) return counts;
    const TestDevice& device = device_of(handle);
    counts.state = device.stateCalls;
    counts.write = device.writeCalls;
    counts.read = device.readCalls;
    counts.framesLogged = device.framesLogged;
    return counts;
}

// Allocations belong to no device, so they give 0 here; locate takes them from
// nothrow_allocations() instead.
long count_of(const DeviceCounts& counts, FaultKind kind) {
    switch (kind) {
        case FaultKind::State: return counts.state;
        case FaultKind::Write: return counts.write;
        case FaultKind::Read: return counts.read;
        default: return 0;
    }
}

// Writes all three positions each time, so arming one kind clears the others and a default Fault
// clears everything.
void set_fault(TestDevice& device, const Fault& fault) {
    device.failStateAt = fault.kind == FaultKind::State ? fault.position : 0;
    device.failWriteAt = fault.kind == FaultKind::Write ? fault.position : 0;
    device.failReadAt = fault.kind == FaultKind::Read ? fault.position : 0;
}

// No device exists yet at this point, so the device fault goes into the settings for the next one.
void arm(const Fault& fault) {
    set_fault(next_device_settings(), fault);
    fail_nothrow_allocation_at(fault.kind == FaultKind::Allocation ? fault.position : 0);
}

// Clears the live device as well as the next one's settings. After a failed open there is no
// handle, and it is the next settings that matter for the retry.
void disarm(VNADeviceHelper* handle) {
    set_fault(next_device_settings(), Fault{});
    if (handle != nullptr) set_fault(device_of(handle), Fault{});
    fail_nothrow_allocation_at(0);
}

// Out-parameters to their unwritten values, and the state before the step.
void begin_step(StepRun& run) {
    // The unset values let a check tell an out-parameter that was never written from one that was.
    run.openError = kUnsetInt;
    run.timeStamp = kUnset;
    run.firstResult = kUnset;
    run.secondResult = kUnset;
    run.bitWidthUsed = kUnsetInt;
    run.before = run.handle != nullptr ? record_state(run.handle) : RecordState{};
    run.callsBefore = counts_of(run.handle);
    run.clockBefore = test_clock().counter;
    run.fault = StepFault{};
}

// Which step a fault fell into: the device counts (or, for the one
// allocation fault, the allocation count) passed its position during it.
StepFault locate(const Fault& fault, const StepRun& run, long allocationsBefore, bool openFailed) {
    if (fault.kind == FaultKind::None) return {};
    long before;
    long after;
    if (fault.kind == FaultKind::Allocation) {
        before = allocationsBefore;
        after = nothrow_allocations();
    } else if (openFailed) {
        // The open's device is gone again; its one call was get_State.
        before = 0;
        after = fault.kind == FaultKind::State ? 1 : 0;
    } else {
        before = count_of(run.callsBefore, fault.kind);
        after = count_of(counts_of(run.handle), fault.kind);
    }
    // The range excludes before and includes after, so a position belongs to one step only. With 3
    // writes before the step and 5 after it, position 5 gives index 2, while position 3 belongs to
    // an earlier step.
    if (fault.position > before && fault.position <= after) {
        return StepFault{fault.kind, fault.position - before};
    }
    return {};
}

// What holds after every step, whatever happened in it.
void check_invariants(const StepRun& run) {
    if (run.handle == nullptr) return;
    EXPECT_EQ(run.handle->magic, ostrel::kHandleMagic);
    EXPECT_LE(run.handle->replyValid, 1);
    EXPECT_LE(run.handle->cfpMode, 1);
    EXPECT_LE(run.handle->ddsSynced, 1);
    // Counts from the last begin_step, so only frames of the step just run are examined.
    DeviceCounts calls = run.calls();
    for (std::size_t i = 0; i < calls.framesLogged; ++i) {
        const unsigned char* bytes = run.frame(i);
        int length = run.frameLength(i);
        EXPECT_TRUE((length == 15 && bytes[0] == 0x55) || (length == 6 && bytes[0] == 0x5A))
            << "frame of length " << length << " with tag " << int{bytes[0]};
    }
}

struct RunTotals {
    DeviceCounts calls;
    long allocations = 0;
};

// The order matters: counters are read after prepare, so that its own allocations are not charged
// to the steps, and the fault is armed before the first step because the open may be the one to
// meet it.
RunTotals run_once(const Scenario& scenario, const Fault& fault) {
    reset_test_devices();
    reset_test_clock();
    // Every clock reading is one microsecond after the one before, so that
    // each time stamp tells which reading it was.
    test_clock().advancePerReading = 1;
    scenario.prepare();
    arm(fault);

    const int devicesBefore = live_test_devices();
    const long blocksBefore = heap_live_blocks();
    RunTotals totals;
    StepRun run;
    bool faultMet = false;

    for (const Step& step : scenario.steps) {
        SCOPED_TRACE("step " + step.name);
        begin_step(run);
        const long allocationsBefore = nothrow_allocations();
        // Taken after the trace and the snapshot, whose strings may allocate, so that only act
        // lies between this reading and the comparison.
        const long heapBefore = heap_allocations();
        const bool wasOpen = run.handle != nullptr;
        run.result = step.act(run);
        if (!step.opens) {
            EXPECT_EQ(heap_allocations(), heapBefore) << "an allocation after OstrelOpen";
        }
        // Must follow act and precede check, which branches on run.fault.
        run.fault = locate(fault, run, allocationsBefore, step.opens && !wasOpen && run.handle == nullptr);
        faultMet = faultMet || run.fault.kind != FaultKind::None;
        check_invariants(run);
        if (step.check(run)) continue;

        // The fault ended the scenario here: the same call, made again
        // without it, must work.
        EXPECT_NE(run.fault.kind, FaultKind::None) << "the step failed without a fault";
        // The order is disarm, then a fresh snapshot, then the call. begin_step clears run.fault,
        // so check now expects success, and it measures from the state the fault left behind. The
        // remaining steps are skipped.
        disarm(run.handle);
        SCOPED_TRACE("the same call again without the fault");
        begin_step(run);
        run.result = step.act(run);
        check_invariants(run);
        EXPECT_TRUE(step.check(run));
        break;
    }
    // Works both ways: a clean run must meet no fault, and an armed one must meet it in some step.
    EXPECT_EQ(faultMet, fault.kind != FaultKind::None) << "the fault was never reached";

    // Read before OstrelClose, while the handle still leads to its device.
    totals.calls = counts_of(run.handle);
    totals.allocations = nothrow_allocations();
    if (run.handle != nullptr) {
        EXPECT_EQ(OstrelClose(run.handle), OSTREL_OK);
        EXPECT_EQ(OstrelClose(run.handle), OSTREL_BAD_HANDLE);
    }
    EXPECT_EQ(live_test_devices(), devicesBefore) << "a test device was left behind";
    // A failed expectation keeps its message on the heap; count blocks only
    // while there is none.
    if (!::testing::Test::HasFailure()) {
        EXPECT_EQ(heap_live_blocks(), blocksBefore) << "a heap block was left behind";
    }
    return totals;
}

}  // namespace

const char* fault_kind_name(FaultKind kind) {
    switch (kind) {
        case FaultKind::None: return "none";
        case FaultKind::State: return "get_State not 1";
        case FaultKind::Write: return "Write false";
        case FaultKind::Read: return "Read false";
        case FaultKind::Allocation: return "allocation failure";
    }
    return "?";
}

// Copies the byte arrays, so the snapshot stays as it was while later calls change the record.
RecordState record_state(const VNADeviceHelper* record) {
    RecordState state;
    state.replyValid = record->replyValid;
    std::memcpy(state.reply.bytes, record->reply.bytes, sizeof state.reply.bytes);
    state.cfpMode = record->cfpMode;
    std::memcpy(state.ddsFrame.bytes, record->ddsFrame.bytes, sizeof state.ddsFrame.bytes);
    state.ddsSynced = record->ddsSynced;
    state.adcSpeed[0] = record->adcSpeed[0];
    state.adcSpeed[1] = record->adcSpeed[1];
    return state;
}

// Compares the reply bytes even when replyValid is 0, so a changed stale reply counts as a
// difference.
bool same_state(const RecordState& a, const RecordState& b) {
    return a.replyValid == b.replyValid &&
           std::memcmp(a.reply.bytes, b.reply.bytes, sizeof a.reply.bytes) == 0 &&
           a.cfpMode == b.cfpMode &&
           std::memcmp(a.ddsFrame.bytes, b.ddsFrame.bytes, sizeof a.ddsFrame.bytes) == 0 &&
           a.ddsSynced == b.ddsSynced && a.adcSpeed[0] == b.adcSpeed[0] && a.adcSpeed[1] == b.adcSpeed[1];
}

DeviceCounts StepRun::calls() const {
    DeviceCounts now = counts_of(handle);
    DeviceCounts calls;
    calls.state = now.state - callsBefore.state;
    calls.write = now.write - callsBefore.write;
    calls.read = now.read - callsBefore.read;
    calls.framesLogged = now.framesLogged - callsBefore.framesLogged;
    return calls;
}

// The device logs frames over its whole life, so the step's first frame sits at the count taken by
// begin_step. After a reset that sent three, frame(1) of the next reset is entry 4. Needs an open
// handle and an index below calls().framesLogged.
const unsigned char* StepRun::frame(std::size_t i) const {
    return device_of(handle).frames[callsBefore.framesLogged + i].bytes;
}

int StepRun::frameLength(std::size_t i) const {
    return device_of(handle).frames[callsBefore.framesLogged + i].length;
}

// Right only while the clock advances by 1 per reading, as run_once sets it: a counter of 8 means
// the last reading was 7.
std::uint32_t StepRun::lastReading() const { return static_cast<std::uint32_t>(test_clock().counter - 1); }

FaultReport run_every_fault(const Scenario& scenario) {
    SCOPED_TRACE("scenario " + scenario.name);
    FaultReport report;
    RunTotals baseline;
    {
        SCOPED_TRACE("without a fault");
        baseline = run_once(scenario, Fault{});
    }
    report.baselineCalls = baseline.calls;
    report.baselineAllocations = baseline.allocations;

    const struct {
        FaultKind kind;
        long count;
    } kinds[] = {
        {FaultKind::State, baseline.calls.state},
        {FaultKind::Write, baseline.calls.write},
        {FaultKind::Read, baseline.calls.read},
        {FaultKind::Allocation, baseline.allocations},
    };
    for (const auto& kind : kinds) {
        // For the reset sequence scenario this makes 2 get_State, 6 Write, 9 Read and 1 allocation
        // positions: 18 fault runs after the clean one.
        for (long position = 1; position <= kind.count; ++position) {
            SCOPED_TRACE(std::string(fault_kind_name(kind.kind)) + " at call " + std::to_string(position));
            run_once(scenario, Fault{kind.kind, position});
            ++report.positions;
            if (::testing::Test::HasFailure()) return report;  // one fault's story is enough
        }
    }
    g_positions += report.positions;
    return report;
}

long fault_positions_exercised() { return g_positions; }

}  // namespace ostrel_test

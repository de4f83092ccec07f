// Fault injection at every device call: a scenario is a list of steps (one
// exported call each) run on the scriptable test device. It is run once
// without a fault to count its device calls and allocations, then once for
// every position N: get_State answering 0 at its Nth call, Write or Read
// failing at their Nth call, the Nth allocation failing. Each step checks
// its outcome against what a fault at that point must leave behind; the
// step that a fault ends is then run again without the fault and must
// succeed; the scenario's handle is closed and nothing may be left: no test
// device, no heap block, and nothing after OstrelOpen may allocate at all.
#ifndef OSTREL_FAULT_RUNNER_H
#define OSTREL_FAULT_RUNNER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ostrel.h"
#include "out_parameters.h"

namespace ostrel_test {

enum class FaultKind { None, State, Write, Read, Allocation };

const char* fault_kind_name(FaultKind kind);

// Where an injected fault fell inside one step: its kind and the number of
// the failing call among the step's own calls of that kind (from 1). Kind
// None: the step ran without a fault.
struct StepFault {
    FaultKind kind = FaultKind::None;
    long index = 0;
    bool is(FaultKind k) const { return kind == k; }
};

// The record's fields that a call may change, and a fault may leave changed.
struct RecordState {
    std::uint8_t replyValid = 0;
    _VNA_RXBUFFER reply = {};
    std::uint8_t cfpMode = 0;
    _VNA_TXBUFFER ddsFrame = {};
    std::uint8_t ddsSynced = 0;
    std::int32_t adcSpeed[2] = {0, 0};
};

RecordState record_state(const VNADeviceHelper* record);
bool same_state(const RecordState& a, const RecordState& b);

struct DeviceCounts {
    long state = 0;
    long write = 0;
    long read = 0;
    std::size_t framesLogged = 0;
};

// What a step works on: the handle, its out-parameters, and how the record,
// the device and the clock stood before the step ran.
struct StepRun {
    VNADeviceHelper* handle = nullptr;
    std::int32_t openError = kUnsetInt;
    std::uint32_t timeStamp = kUnset;
    std::uint32_t firstResult = kUnset;
    std::uint32_t secondResult = kUnset;
    std::int32_t bitWidthUsed = kUnsetInt;

    RecordState before;
    DeviceCounts callsBefore;
    std::uint64_t clockBefore = 0;  // the test clock's counter

    std::int32_t result = 0;
    StepFault fault;

    // The step's device calls and frames, once it has run.
    DeviceCounts calls() const;
    long writes() const { return calls().write; }
    long reads() const { return calls().read; }
    long states() const { return calls().state; }
    // Frame number i (from 0) that the step wrote.
    const unsigned char* frame(std::size_t i) const;
    int frameLength(std::size_t i) const;
    RecordState now() const { return record_state(handle); }
    // The last clock reading that was taken (the test clock advances by one
    // after every reading, see scenario preparation).
    std::uint32_t lastReading() const;
};

struct Step {
    std::string name;
    std::function<std::int32_t(StepRun&)> act;
    // Checks the outcome for run.fault (None included) with gtest
    // expectations. Returns true when the step succeeded and the scenario
    // goes on, false when the fault ended it.
    std::function<bool(StepRun&)> check;
    bool opens = false;  // OstrelOpen: the one step that may allocate
};

struct Scenario {
    std::string name;
    // Scripts next_device_settings() and the test clock; run before every
    // run of the scenario.
    std::function<void()> prepare;
    std::vector<Step> steps;
};

struct FaultReport {
    long positions = 0;  // fault runs, one per position
    DeviceCounts baselineCalls;
    long baselineAllocations = 0;
};

FaultReport run_every_fault(const Scenario& scenario);

// Fault positions exercised by every scenario of this program so far.
long fault_positions_exercised();

}  // namespace ostrel_test

#endif

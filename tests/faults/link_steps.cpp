// Steps of the connection subsystem: open and the status poll.
#include <gtest/gtest.h>

#include <cstring>

#include "steps.h"
#include "test_device.h"

namespace ostrel_test {

// The only step that sets run.handle, so it has to come first in a scenario. The error code
// doubles as the step's result, since OstrelOpen itself returns the handle.
Step open_step() {
    Step step;
    step.name = "OstrelOpen";
    step.opens = true;
    step.act = [](StepRun& run) {
        run.handle = OstrelOpen(0, 0, 0, &run.openError);
        return run.openError;
    };
    step.check = [](StepRun& run) {
        if (run.fault.is(FaultKind::None)) {
            EXPECT_NE(run.handle, nullptr);
            EXPECT_EQ(run.openError, OSTREL_OK);
            // Returning false without a fault makes run_once report the step as failed, and keeps
            // the device counts below from being read as zeros.
            if (run.handle == nullptr) return false;
            EXPECT_EQ(run.states(), 1);
            EXPECT_EQ(run.writes() + run.reads(), 0) << "the open sends and reads nothing";
            return true;
        }
        // get_State not 1, or either of the two allocations failing.
        EXPECT_TRUE(run.fault.is(FaultKind::State) || run.fault.is(FaultKind::Allocation));
        EXPECT_EQ(run.handle, nullptr);
        EXPECT_EQ(run.openError, OSTREL_NOT_OPENED);
        EXPECT_EQ(live_test_devices(), 0) << "a failed open leaves no device";
        return false;
    };
    return step;
}

// The reply is captured by value because callers may pass a temporary. Both expected and reply
// apply only when no reply is held beforehand.
Step status_step(std::uint32_t timeout, std::int32_t expected, const _VNA_RXBUFFER& reply) {
    Step step;
    step.name = "OstrelStatus(" + std::to_string(timeout) + ")";
    step.act = [timeout](StepRun& run) { return OstrelStatus(run.handle, timeout, 0); };
    step.check = [expected, reply](StepRun& run) {
        if (run.before.replyValid) {
            // A held reply answers at once, without the device.
            EXPECT_EQ(run.result, OSTREL_OK);
            EXPECT_EQ(run.states() + run.reads() + run.writes(), 0);
            EXPECT_EQ(run.handle->replyValid, 1);
            return true;
        }
        EXPECT_EQ(run.writes(), 0);
        if (run.fault.is(FaultKind::State)) {
            EXPECT_EQ(run.result, OSTREL_DEVICE_ERROR);
            EXPECT_EQ(run.reads(), 0) << "no read without a usable device";
            EXPECT_EQ(run.handle->replyValid, 0);
            return false;
        }
        if (run.fault.is(FaultKind::Read)) {
            EXPECT_EQ(run.result, OSTREL_DEVICE_ERROR);
            // The failing read is the last one. If a poll reads an empty reply and then fails on
            // its second read, the index is 2 and two reads are expected.
            EXPECT_EQ(run.reads(), run.fault.index) << "nothing is retried";
            EXPECT_EQ(run.handle->replyValid, 0);
            return false;
        }
        EXPECT_EQ(run.result, expected);
        // One get_State per poll, however many reads follow.
        EXPECT_EQ(run.states(), 1);
        if (expected == OSTREL_OK) {
            EXPECT_EQ(run.handle->replyValid, 1);
            EXPECT_EQ(std::memcmp(run.handle->reply.bytes, reply.bytes, sizeof reply.bytes), 0);
        } else {
            EXPECT_EQ(run.handle->replyValid, 0);
        }
        // An expected OSTREL_NOT_READY counts as success too, so the scenario goes on to its next
        // poll.
        return run.result == expected;
    };
    return step;
}

}  // namespace ostrel_test

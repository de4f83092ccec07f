// Steps of the ADC subsystem and the attenuator: speed codes, the two start
// functions, result collection with its restart, and the attenuator frame.
#include <gtest/gtest.h>

#include <cstring>

#include "steps.h"

namespace ostrel_test {
namespace {

// The initialiser names five bytes and the language zeroes the other ten, so the comparison of all
// 15 also proves that nothing else in the frame is set.
void expect_start_frame(const StepRun& run, std::size_t index, const AdcStartBytes& frame) {
    EXPECT_EQ(run.frameLength(index), 15);
    const unsigned char expected[15] = {0x55, frame.command, frame.settleCount, 0x01, frame.control};
    EXPECT_EQ(std::memcmp(run.frame(index), expected, 15), 0) << "ADC start frame";
}

// Compares the kept DDS frame, the sync flag and the CFP mode with the snapshot taken before the
// call, so an ADC step that disturbs DDS state fails even when its own result is right.
void expect_dds_untouched(const StepRun& run) {
    EXPECT_EQ(std::memcmp(run.handle->ddsFrame.bytes, run.before.ddsFrame.bytes, 15), 0);
    EXPECT_EQ(run.handle->ddsSynced, run.before.ddsSynced);
    EXPECT_EQ(run.handle->cfpMode, run.before.cfpMode);
}

}  // namespace

// kept holds the two speed codes expected after the call, not the ones to set, so a case can show
// that the selector left one code alone or that a speed was adjusted.
Step set_adc_speed_step(std::int32_t speed, std::int32_t selector, const std::int32_t (&kept)[2]) {
    Step step;
    step.name = "OstrelSetADCSpeed";
    step.act = [speed, selector](StepRun& run) { return OstrelSetADCSpeed(run.handle, speed, selector); };
    // Copies both codes into the closure, since the referenced array may be gone by the time the
    // check runs.
    step.check = [first = kept[0], second = kept[1]](StepRun& run) {
        EXPECT_EQ(run.result, OSTREL_OK);
        EXPECT_EQ(run.handle->adcSpeed[0], first);
        EXPECT_EQ(run.handle->adcSpeed[1], second);
        // The setting lives in the record alone: the sum is zero only when the device saw no call
        // of any kind.
        EXPECT_EQ(run.states() + run.reads() + run.writes(), 0);
        return true;
    };
    return step;
}

// The check returns true when the call did its work and false when an injected fault stopped it.
// On success a held reply is given up, because it belongs to an earlier conversion.
Step start_adc_step(std::uint32_t delay, std::int32_t selector, const AdcStartBytes& frame) {
    Step step;
    step.name = "OstrelStartADC";
    step.act = [delay, selector](StepRun& run) {
        return OstrelStartADC(run.handle, 0, delay, 0, &run.timeStamp, selector);
    };
    step.check = [frame](StepRun& run) {
        expect_dds_untouched(run);
        EXPECT_EQ(run.states() + run.reads(), 0);
        EXPECT_EQ(run.writes(), 1);
        // EXPECT_EQ does not stop the check, so the count is tested again before frame 0 is looked
        // at.
        if (run.writes() == 1) expect_start_frame(run, 0, frame);
        // The failed send still counts as one write, which is why the write count is checked above
        // for both outcomes.
        if (run.fault.is(FaultKind::Write)) {
            EXPECT_EQ(run.result, OSTREL_DEVICE_ERROR);
            EXPECT_EQ(run.timeStamp, kUnset);
            EXPECT_EQ(run.handle->replyValid, run.before.replyValid) << "a failed start gives up nothing";
            return false;
        }
        EXPECT_EQ(run.result, OSTREL_OK);
        EXPECT_EQ(run.handle->replyValid, 0);
        EXPECT_EQ(run.timeStamp, static_cast<std::uint32_t>(run.clockBefore)) << "read after the send";
        return true;
    };
    return step;
}

// Expects the same kind of frame as the start step but other side effects: replyValid must equal
// the snapshot on success as well as on failure.
Step raise_adc_step(std::uint32_t delay, std::int32_t selector, const AdcStartBytes& frame) {
    Step step;
    step.name = "OstrelRaiseADCnCS";
    step.act = [delay, selector](StepRun& run) {
        return OstrelRaiseADCnCS(run.handle, 0, delay, &run.timeStamp, selector);
    };
    step.check = [frame](StepRun& run) {
        expect_dds_untouched(run);
        EXPECT_EQ(run.states() + run.reads(), 0);
        EXPECT_EQ(run.writes(), 1);
        if (run.writes() == 1) expect_start_frame(run, 0, frame);
        // Read before the send, kept whatever the send did; a held reply
        // stays held.
        EXPECT_EQ(run.timeStamp, static_cast<std::uint32_t>(run.clockBefore));
        EXPECT_EQ(run.handle->replyValid, run.before.replyValid);
        if (run.fault.is(FaultKind::Write)) {
            EXPECT_EQ(run.result, OSTREL_DEVICE_ERROR);
            return false;
        }
        EXPECT_EQ(run.result, OSTREL_OK);
        return true;
    };
    return step;
}

// The check takes the outcomes in order: a failed wait, then a refused selector, then a collected
// reply with or without a restart. Both closures copy c, so the caller's AdcCollect need not
// outlive this call.
Step get_adc_result_step(const AdcCollect& c) {
    Step step;
    step.name = "OstrelGetADCResult(selector " + std::to_string(c.selector) + ")";
    step.act = [c](StepRun& run) {
        return OstrelGetADCResult(run.handle, c.timeout, &run.firstResult, c.bitWidth, &run.bitWidthUsed, 0,
                                  c.restartDelay, c.restart ? &run.timeStamp : OSTREL_NO_RESTART,
                                  c.selector, &run.secondResult);
    };
    step.check = [c](StepRun& run) {
        expect_dds_untouched(run);
        // Taken from the snapshot, because the call itself clears replyValid when it consumes the
        // reply.
        const bool held = run.before.replyValid != 0;
        if (held) {
            EXPECT_EQ(run.states() + run.reads(), 0) << "a held reply needs no device";
        } else {
            // The state is asked for once per wait, however many reads the wait takes.
            EXPECT_EQ(run.states(), 1);
        }
        if (run.fault.is(FaultKind::State) || run.fault.is(FaultKind::Read)) {
            EXPECT_EQ(run.result, OSTREL_DEVICE_ERROR);
            EXPECT_EQ(run.writes(), 0) << "no next conversion after a failed wait";
            EXPECT_EQ(run.firstResult, kUnset);
            EXPECT_EQ(run.secondResult, kUnset);
            EXPECT_EQ(run.bitWidthUsed, kUnsetInt);
            EXPECT_EQ(run.handle->replyValid, 0);
            // The state check comes before the clock is read for the wait, so its failure leaves
            // the time stamp unset, while a failed read comes after it.
            if (run.fault.is(FaultKind::State)) {
                EXPECT_EQ(run.reads(), 0);
                EXPECT_EQ(run.timeStamp, kUnset);
            } else {
                // The index counts reads from 1: with index 3 two reads pass, the third fails, and
                // reads() is 3.
                EXPECT_EQ(run.reads(), run.fault.index);
                const std::uint32_t waitBegan = static_cast<std::uint32_t>(run.clockBefore);
                EXPECT_EQ(run.timeStamp, c.restart ? waitBegan : kUnset) << "the moment the wait began";
            }
            return false;
        }

        // A write fault has no branch above: only the restart sends a frame here, and its failure
        // does not change the result, so the checks below hold with or without that fault.
        EXPECT_EQ(run.result, c.expected);
        EXPECT_EQ(run.firstResult, c.firstResult);
        if (c.expected == OSTREL_BAD_SELECTOR) {
            // Both words asked of a reply with one: the first is written,
            // the reply stays held, nothing is started.
            EXPECT_EQ(run.secondResult, kUnset);
            EXPECT_EQ(run.bitWidthUsed, kUnsetInt);
            EXPECT_EQ(run.handle->replyValid, 1);
            EXPECT_EQ(run.writes(), 0);
            const std::uint32_t waitBegan = static_cast<std::uint32_t>(run.clockBefore);
            // A held reply needs no wait, so no moment is recorded; otherwise the stamp from the
            // start of the wait remains, although no conversion was started.
            EXPECT_EQ(run.timeStamp, c.restart && !held ? waitBegan : kUnset);
            // An expected refusal counts as the step having gone to plan, so this returns true for
            // it.
            return run.result == c.expected;
        }
        EXPECT_EQ(run.secondResult, c.secondResult);
        EXPECT_EQ(run.bitWidthUsed, c.bitWidthUsed);
        EXPECT_EQ(run.handle->replyValid, 0) << "the reply is consumed";
        if (!c.restart) {
            EXPECT_EQ(run.writes(), 0);
            EXPECT_EQ(run.timeStamp, kUnset);
            return run.result == c.expected;
        }
        // The next conversion was started; a failed send of it is not
        // reported, and the time stamp is read after it either way.
        EXPECT_EQ(run.writes(), 1);
        if (run.writes() == 1) expect_start_frame(run, 0, c.restartFrame);
        // The wait may read the clock many times, so the stamp is compared with the last reading
        // instead of clockBefore.
        EXPECT_EQ(run.timeStamp, run.lastReading());
        return run.result == c.expected;
    };
    return step;
}

// The attenuation may lie outside 0 to 7, as only its low three bits are expected in byte 4: 5
// gives 5, 9 gives 1 and -1 gives 7.
Step set_atten_step(std::int32_t attenuation) {
    Step step;
    step.name = "OstrelSetAtten(" + std::to_string(attenuation) + ")";
    step.act = [attenuation](StepRun& run) { return OstrelSetAtten(run.handle, attenuation); };
    step.check = [attenuation](StepRun& run) {
        // Checked before the fault branch, so the record must be unchanged after a failed send
        // too.
        EXPECT_TRUE(same_state(run.now(), run.before)) << "the attenuator keeps nothing";
        EXPECT_EQ(run.states() + run.reads(), 0);
        EXPECT_EQ(run.writes(), 1);
        if (run.writes() == 1) {
            EXPECT_EQ(run.frameLength(0), 6);
            const unsigned char* bytes = run.frame(0);
            EXPECT_EQ(bytes[0], 0x5A);
            EXPECT_EQ(bytes[1], 0x20);
            EXPECT_EQ(bytes[4], attenuation & 0x07);
        }
        if (run.fault.is(FaultKind::Write)) {
            EXPECT_EQ(run.result, OSTREL_DEVICE_ERROR);
            return false;
        }
        EXPECT_EQ(run.result, OSTREL_OK);
        return true;
    };
    return step;
}

}  // namespace ostrel_test

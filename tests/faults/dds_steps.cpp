// Steps of the DDS subsystem: loading, the later update and the reset
// sequence. The expected frames are written out here byte by byte, apart
// from the library's own frame code.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "steps.h"

namespace ostrel_test {
namespace {

using Frame = std::array<unsigned char, VNA_TXBUFFER_BYTES>;

// Lays out the expected bytes by hand: tag 0x55, the command, three zero bytes, then the second
// word's control byte and value, and last the first word's. The parameters run in the opposite
// order to the frame, so swapping the two groups here would make each check compare the wrong
// channel's bytes. Words go out high byte first: 0x01000000 becomes 01 00 00 00.
Frame dds_frame(unsigned char command, unsigned char firstControl, std::uint32_t firstWord,
                unsigned char secondControl, std::uint32_t secondWord) {
    return Frame{0x55,
                 command,
                 0,
                 0,
                 0,
                 secondControl,
                 static_cast<unsigned char>(secondWord >> 24),
                 static_cast<unsigned char>(secondWord >> 16),
                 static_cast<unsigned char>(secondWord >> 8),
                 static_cast<unsigned char>(secondWord),
                 firstControl,
                 static_cast<unsigned char>(firstWord >> 24),
                 static_cast<unsigned char>(firstWord >> 16),
                 static_cast<unsigned char>(firstWord >> 8),
                 static_cast<unsigned char>(firstWord)};
}

// The three frames in the order the reset sends them, differing only in the command and control
// bytes. The first reads 55 C8 00 00 00 04 01 00 00 00 04 01 00 00 00. reset_dds_step indexes this
// table both by send number and by the failing write's index less one, so the order matters.
const Frame kResetFrames[3] = {
    dds_frame(0xC8, 0x04, 0x01000000, 0x04, 0x01000000),
    dds_frame(0x48, 0x04, 0x01000000, 0x04, 0x01000000),
    dds_frame(0x40, 0x00, 0x01000000, 0x00, 0x01000000),
};

// Reads frame.size() bytes from the bare pointer, so that many must be there. The length of a
// logged frame is not covered here and is checked separately.
bool same(const unsigned char* bytes, const Frame& frame) {
    return std::memcmp(bytes, frame.data(), frame.size()) == 0;
}

// What no DDS call touches.
void expect_cache_and_speeds_unchanged(const StepRun& run) {
    RecordState now = run.now();
    EXPECT_EQ(now.replyValid, run.before.replyValid);
    EXPECT_EQ(std::memcmp(now.reply.bytes, run.before.reply.bytes, sizeof now.reply.bytes), 0);
    EXPECT_EQ(now.adcSpeed[0], run.before.adcSpeed[0]);
    EXPECT_EQ(now.adcSpeed[1], run.before.adcSpeed[1]);
}

}  // namespace

// Both lambdas copy words and buildOnly, because the step runs long after this call has returned.
// The phases and power-down values go only to the library, while the expected control bytes come
// ready-made in words, so the check does not repeat the library's packing.
Step set_dds_step(const DdsWords& words, bool buildOnly) {
    Step step;
    step.name = buildOnly ? "OstrelSetDDS(build only)" : "OstrelSetDDS";
    step.act = [words, buildOnly](StepRun& run) {
        return OstrelSetDDS(run.handle, words.firstWord, words.firstPhase, words.firstPowerDown,
                            words.secondWord, words.secondPhase, words.secondPowerDown,
                            buildOnly ? OSTREL_BUILD_ONLY : &run.timeStamp);
    };
    step.check = [words, buildOnly](StepRun& run) {
        // The command byte follows the mode that held before the step: 0x40 with cfpMode set,
        // otherwise 0xC0.
        const Frame expected =
            dds_frame(run.before.cfpMode ? 0x40 : 0xC0, words.firstControl,
                      words.firstWord, words.secondControl,
                      words.secondWord);
        // Built before it is sent: the record keeps the new frame whatever
        // became of the send.
        EXPECT_TRUE(same(run.handle->ddsFrame.bytes, expected));
        EXPECT_EQ(run.handle->cfpMode, run.before.cfpMode);
        // Loading words must leave the sync flag alone; in these steps only the reset is expected
        // to set it.
        EXPECT_EQ(run.handle->ddsSynced, run.before.ddsSynced);
        expect_cache_and_speeds_unchanged(run);
        EXPECT_EQ(run.states() + run.reads(), 0);
        if (buildOnly) {
            EXPECT_EQ(run.result, OSTREL_OK);
            EXPECT_EQ(run.writes(), 0);
            return true;
        }
        // A failed Write still counts as a call, so one write is expected with or without the
        // fault.
        EXPECT_EQ(run.writes(), 1);
        // EXPECT_EQ does not stop the check, so this guard keeps frame(0) from indexing a frame
        // that was never logged.
        if (run.writes() == 1) {
            EXPECT_EQ(run.frameLength(0), 15);
            EXPECT_TRUE(same(run.frame(0), expected));
        }
        if (run.fault.is(FaultKind::Write)) {
            EXPECT_EQ(run.result, OSTREL_DEVICE_ERROR);
            EXPECT_EQ(run.timeStamp, kUnset) << "no time stamp after a failed send";
            return false;
        }
        EXPECT_EQ(run.result, OSTREL_OK);
        EXPECT_EQ(run.timeStamp, run.lastReading()) << "the clock read after the send";
        // Together with the line above this pins the step to a single clock reading. With the
        // counter at 7 beforehand, the stamp must be 7 and the counter must end at 8; a second
        // reading would make lastReading() return 8.
        EXPECT_EQ(run.timeStamp, static_cast<std::uint32_t>(run.clockBefore));
        return true;
    };
    return step;
}

// Sends whatever frame the record holds, so the expected bytes come from the snapshot and not from
// dds_frame. A mode change since the frame was built must therefore not show in its command byte.
Step dds_update_step() {
    Step step;
    step.name = "OstrelDDSFQ_UD";
    step.act = [](StepRun& run) { return OstrelDDSFQ_UD(run.handle, &run.timeStamp); };
    step.check = [](StepRun& run) {
        EXPECT_EQ(std::memcmp(run.handle->ddsFrame.bytes, run.before.ddsFrame.bytes, 15), 0)
            << "the kept frame is sent unchanged";
        expect_cache_and_speeds_unchanged(run);
        EXPECT_EQ(run.writes(), 1);
        if (run.writes() == 1) {
            EXPECT_EQ(run.frameLength(0), 15);
            EXPECT_EQ(std::memcmp(run.frame(0), run.before.ddsFrame.bytes, 15), 0);
        }
        if (run.fault.is(FaultKind::Write)) {
            EXPECT_EQ(run.result, OSTREL_DEVICE_ERROR);
            EXPECT_EQ(run.timeStamp, kUnset);
            return false;
        }
        EXPECT_EQ(run.result, OSTREL_OK);
        EXPECT_EQ(run.timeStamp, static_cast<std::uint32_t>(run.clockBefore));
        return true;
    };
    return step;
}

// Any nonzero argument must be stored as 1. The kept frame is not rebuilt, so the new mode shows
// only in the next frame that OstrelSetDDS builds. There is no fault branch, as the step is
// expected to make no device call into which a fault could fall.
Step set_dds_cfp_step(std::int32_t cfp) {
    Step step;
    step.name = "OstrelSetDDSCFP(" + std::to_string(cfp) + ")";
    step.act = [cfp](StepRun& run) { return OstrelSetDDSCFP(run.handle, cfp); };
    step.check = [cfp](StepRun& run) {
        EXPECT_EQ(run.result, OSTREL_OK);
        EXPECT_EQ(run.handle->cfpMode, cfp != 0 ? 1 : 0);
        EXPECT_EQ(std::memcmp(run.handle->ddsFrame.bytes, run.before.ddsFrame.bytes, 15), 0);
        EXPECT_EQ(run.states() + run.reads() + run.writes(), 0);
        return true;
    };
    return step;
}

Step reset_dds_step() {
    Step step;
    step.name = "OstrelResetDDS";
    step.act = [](StepRun& run) { return OstrelResetDDS(run.handle); };
    step.check = [](StepRun& run) {
        expect_cache_and_speeds_unchanged(run);
        EXPECT_EQ(run.handle->cfpMode, run.before.cfpMode);
        EXPECT_EQ(run.states(), 0);
        const long writes = run.writes();
        // Bounded by the writes actually made and by the table's size, so a wrong count fails an
        // expectation below without reading past either.
        for (long i = 0; i < writes && i < 3; ++i) {
            EXPECT_EQ(run.frameLength(static_cast<std::size_t>(i)), 15);
            EXPECT_TRUE(same(run.frame(static_cast<std::size_t>(i)), kResetFrames[i])) << "reset frame " << i + 1;
        }
        if (run.fault.is(FaultKind::Write)) {
            // Stopped at the failed send: its frame stays, no read is made
            // and the sync flag is as it was.
            EXPECT_EQ(run.result, OSTREL_DEVICE_ERROR);
            // The index counts within this step and includes the failing send. If the run's fifth
            // write fails in a second reset, three writes came before it, so the index is 2: two
            // writes are expected, and the kept frame is the 0x48 one.
            EXPECT_EQ(writes, run.fault.index);
            EXPECT_EQ(run.reads(), 0);
            EXPECT_TRUE(same(run.handle->ddsFrame.bytes, kResetFrames[run.fault.index - 1]));
            EXPECT_EQ(run.handle->ddsSynced, run.before.ddsSynced);
            return false;
        }
        EXPECT_EQ(writes, 3);
        EXPECT_TRUE(same(run.handle->ddsFrame.bytes, kResetFrames[2]));
        // Checked ahead of the read fault, because a failing read comes after the third send and
        // must leave the flag set.
        EXPECT_EQ(run.handle->ddsSynced, 1) << "set once the third frame is out";
        if (run.fault.is(FaultKind::Read)) {
            EXPECT_EQ(run.result, OSTREL_DEVICE_ERROR);
            EXPECT_EQ(run.reads(), run.fault.index) << "the remaining reads are not made";
            return false;
        }
        EXPECT_EQ(run.result, OSTREL_OK);
        EXPECT_EQ(run.reads(), 4);
        return true;
    };
    return step;
}

}  // namespace ostrel_test

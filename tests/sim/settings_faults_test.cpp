// The simulator's settings and faults at the device: what each variable
// does to get_State, Write and Read.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "sim_device_fixture.h"

namespace sim_test {
namespace {

class SimSettings : public SimEnvironment {};

TEST_F(SimSettings, DefaultsMakeAUsableInstrument) {
    // SetUp has already chosen instant time and zero noise, so those variables are removed again
    // here; with them in place, instant would not be false.
    clear_simulator_settings();
    SimDevice device;
    EXPECT_EQ(device.state(), 1);
    const sim::Settings& settings = device.instrument().settings;
    EXPECT_EQ(settings.dut.kind, sim::DutKind::BandPass);
    EXPECT_EQ(settings.dut.frequencyHz, 10e6);
    EXPECT_EQ(settings.referenceClockHz, 180e6);
    EXPECT_FALSE(settings.instant);
    EXPECT_EQ(settings.speedup, 1.0);
}

TEST_F(SimSettings, EveryVariableIsRead) {
    set("OSTREL_SIM_DUT", "lowpass");
    set("OSTREL_SIM_DUT_FREQ", "2.5M");
    set("OSTREL_SIM_DUT_Q", "12");
    set("OSTREL_SIM_DUT_STAGES", "3");
    set("OSTREL_SIM_DUT_GAIN_DB", "-6");
    set("OSTREL_SIM_DUT_DELAY_NS", "4.5");
    set("OSTREL_SIM_REFCLK", "100e6");
    set("OSTREL_SIM_SEED", "16");
    set("OSTREL_SIM_NOISE", "50");
    set("OSTREL_SIM_TIME", "fast");
    set("OSTREL_SIM_FAIL_WRITE_AT", "7");
    set("OSTREL_SIM_FAIL_READ_PROB", "0.25");
    set("OSTREL_SIM_DROP_REPLY_AT", "3");
    // The settings are read while the device is constructed, so every variable has to be set
    // before this line.
    SimDevice device;
    ASSERT_EQ(device.state(), 1);
    const sim::Settings& s = device.instrument().settings;
    EXPECT_EQ(s.dut.kind, sim::DutKind::LowPass);
    // The suffix M multiplies by a million: "2.5M" becomes 2.5e6.
    EXPECT_EQ(s.dut.frequencyHz, 2.5e6);
    EXPECT_EQ(s.dut.q, 12.0);
    EXPECT_EQ(s.dut.stages, 3);
    EXPECT_EQ(s.dut.gainDb, -6.0);
    EXPECT_EQ(s.dut.delayNs, 4.5);
    EXPECT_EQ(s.referenceClockHz, 100e6);
    EXPECT_EQ(s.seed, 16u);
    EXPECT_EQ(s.noiseMicrovolts, 50.0);
    // The word "fast" stands for a speed-up factor of 10.
    EXPECT_EQ(s.speedup, 10.0);
    EXPECT_EQ(s.failWrite.atCall, 7);
    EXPECT_EQ(s.failRead.probability, 0.25);
    EXPECT_EQ(s.dropReply.atCall, 3);

    set("OSTREL_SIM_TIME", "2.5e2");
    set("OSTREL_SIM_FAIL_READ_PROB", "250m");
    // A second device is needed because the first keeps the settings it was built with. This one
    // takes the time as a plain factor, 2.5e2 = 250, and shows that a small m means thousandths:
    // "250m" is 0.25, whereas a capital M means millions.
    SimDevice faster;
    EXPECT_EQ(faster.instrument().settings.speedup, 250.0);
    EXPECT_EQ(faster.instrument().settings.failRead.probability, 0.25);
}

// A value that is not understood makes the instrument unusable instead of
// measuring with a setting nobody asked for.
TEST_F(SimSettings, BadValuesMakeTheInstrumentUnusable) {
    // The variable, its value, and what the message says is allowed.
    const char* bad[][3] = {
        {"OSTREL_SIM_DUT", "notch", "is not one of bandpass, lowpass, highpass, thru"},
        {"OSTREL_SIM_DUT_FREQ", "10MHz", "is not a number (forms: "},
        {"OSTREL_SIM_DUT_STAGES", "9", "allowed: whole numbers 1 to 8"},
        {"OSTREL_SIM_DUT_STAGES", "2.5", "is not a whole number"},
        {"OSTREL_SIM_NOISE", "-1", "allowed: 0 to 10000000"},
        {"OSTREL_SIM_TIME", "slow", "real, fast, instant or a speed-up factor from 0.001 to 1e6"},
        {"OSTREL_SIM_SEED", "-3", "is negative"},
        {"OSTREL_SIM_FAIL_READ_PROB", "1.5", "allowed: 0 to 1"},
        {"OSTREL_SIM_CONNECTED", "yes", "allowed: whole numbers 0 to 1"},
        {"OSTREL_SIM_TRACE", "/nonexistent-folder/trace.txt", "cannot open"},
        {"OSTREL_SIM_PATH", "backwards", "is not one of transmission, reflection"},
        {"OSTREL_SIM_DUT", "open", "is a one-port device: set OSTREL_SIM_PATH=reflection"},
        {"OSTREL_SIM_DUT_R", "-1", "allowed: 0 to 1000000000"},
        {"OSTREL_SIM_DUT_C", "0", "allowed: 1e-18 to 1000"},
        {"OSTREL_SIM_BRIDGE", "2", "allowed: whole numbers 0 to 1"},
    };
    for (const auto& setting : bad) {
        // Google Test runs SetUp once per test, not once per row, so it is called again by hand.
        // Without it the bad value of an earlier row would still be set and could make the device
        // unusable in place of the row being checked.
        SetUp();
        set(setting[0], setting[1]);
        // The message is written to stderr during construction, so the capture has to begin before
        // the device exists and end right after it.
        testing::internal::CaptureStderr();
        SimDevice device;
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(device.state(), 0) << setting[0];
        // The message has to name the variable as well as the allowed values, so that a user can
        // tell which setting to correct.
        EXPECT_NE(message.find(setting[0]), std::string::npos) << message;
        EXPECT_NE(message.find(setting[2]), std::string::npos) << message;
        _VNA_RXBUFFER reply;
        // Constructing the device does not throw on a bad setting; the refusal shows as state 0
        // and as failing writes and reads.
        EXPECT_FALSE(device.write(attenuator(1)));
        EXPECT_FALSE(device.read(&reply));
    }
}

// Here 0 is an accepted value, unlike the bad ones above, yet the caller sees the same result:
// state 0 and failing writes.
TEST_F(SimSettings, NotConnected) {
    set("OSTREL_SIM_CONNECTED", "0");
    SimDevice device;
    EXPECT_EQ(device.state(), 0);
    EXPECT_FALSE(device.write(attenuator(1)));
}

class SimFaults : public SimEnvironment {};

// Writes are counted from 1 and the fault strikes once. The second write leaves the attenuation at
// 1, the value of the first, and the third arrives normally.
TEST_F(SimFaults, TheNthWriteFailsAndIsNotReceived) {
    set("OSTREL_SIM_FAIL_WRITE_AT", "2");
    SimDevice device;
    EXPECT_TRUE(device.write(attenuator(1)));
    EXPECT_FALSE(device.write(attenuator(2)));
    EXPECT_EQ(device.instrument().attenuation, 1);
    EXPECT_TRUE(device.write(attenuator(3)));
    EXPECT_EQ(device.instrument().attenuation, 3);
}

TEST_F(SimFaults, TheNthReadFailsAndTheReplyIsStillOwed) {
    set("OSTREL_SIM_FAIL_READ_AT", "1");
    SimDevice device;
    device.write(adc_start(0x20, 0, 0x09));
    _VNA_RXBUFFER reply;
    EXPECT_FALSE(device.read(&reply));
    // The failed read did not use up the reply, so no new start is needed. read_data gives up at
    // the first failing read, so this also shows that the fault does not strike again.
    EXPECT_TRUE(device.read_data(&reply));
}

TEST_F(SimFaults, ProbabilitiesStrikeAboutThatOftenAndRepeatablyForASeed) {
    set("OSTREL_SIM_FAIL_WRITE_PROB", "0.3");
    // Each run builds a new device, so its sequence of faults begins afresh from the same seed.
    // The outcomes are kept as a string, one character per write, so that two runs can be compared
    // position by position and not just by their totals.
    auto failures = [] {
        SimDevice device;
        std::string pattern;
        for (int i = 0; i < 1000; ++i) pattern += device.write(attenuator(1)) ? '.' : 'x';
        return pattern;
    };
    const std::string pattern = failures();
    const auto count = std::count(pattern.begin(), pattern.end(), 'x');
    // At 0.3, 1000 writes should give about 300 failures with a standard deviation near 14.5, so
    // the limits lie more than three deviations away on either side.
    EXPECT_GT(count, 250);
    EXPECT_LT(count, 350);
    EXPECT_EQ(failures(), pattern);

    set("OSTREL_SIM_FAIL_WRITE_PROB", "1");
    SimDevice always;
    EXPECT_FALSE(always.write(attenuator(1)));
}

// A dropped data reply never comes: polls keep getting status replies until
// the next start, whose reply comes as usual.
TEST_F(SimFaults, ADroppedReplyLeavesOnlyStatusReplies) {
    set("OSTREL_SIM_DROP_REPLY_AT", "1");
    SimDevice device;
    device.write(adc_start(0x20, 0, 0x09));
    _VNA_RXBUFFER reply;
    // Each poll must succeed and still carry no data: a lost reply looks like a conversion that
    // never finishes, not like a failed read.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(device.read(&reply));
        EXPECT_FALSE(has_data(reply));
    }
    device.write(adc_start(0x20, 0, 0x09));
    EXPECT_TRUE(device.read_data(&reply));
}

TEST_F(SimFaults, TraceRecordsFramesDataAndFaults) {
    const std::string path = testing::TempDir() + "sim_trace_test.txt";
    // A trace left by an earlier run is removed first, so that the exact comparison below sees
    // this run alone.
    std::remove(path.c_str());
    set("OSTREL_SIM_TRACE", path);
    set("OSTREL_SIM_FAIL_WRITE_AT", "3");
    set("OSTREL_SIM_DROP_REPLY_AT", "1");
    {
        // The inner block destroys the device before the trace file is opened for reading.
        SimDevice device;
        _VNA_RXBUFFER reply;
        // 0x0E38E38E is 2^32 / 18 rounded down, so with the default 180 MHz reference clock it
        // tunes to about 10 MHz, the default frequency of the device under test.
        device.write(dds_load(0x40, 0x0E38E38E, 0, 0x0E38E38E, 0));
        device.write(adc_start(0x20, 0, 0x49));
        device.write(attenuator(2));  // fails
        device.read(&reply);
        device.read(&reply);
        // This is the fourth write and the second conversion, so neither the write fault at 3 nor
        // the dropped reply at 1 touches it.
        device.write(adc_start(0x20, 0, 0x09));
        device.read_data(&reply);
    }
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    // The number after a frame's name is its length in bytes; the failed write leaves its call
    // number but no frame, and status replies leave no line. The data word 1FBE76C8 shifted right
    // by 5 gives FDF3B6, which is -134218 as a signed 24-bit count; times -2500000 / 16777216 that
    // is 20000 microvolts, the 20 mV noted below.
    EXPECT_EQ(text.str(),
              "frame dds-load 15 55 40 00 00 00 00 0E 38 E3 8E 00 0E 38 E3 8E\n"
              "frame adc-start 15 55 20 00 01 49 00 00 00 00 00 00 00 00 00 00\n"
              "failed write 3\n"
              "lost 0E38E38E\n"
              "frame adc-start 15 55 20 00 01 09 00 00 00 00 00 00 00 00 00 00\n"
              "data 0E38E38E 1 1FBE76C8 00000000 0\n");  // -1 dB: 20 mV
    std::remove(path.c_str());
}

}  // namespace
}  // namespace sim_test

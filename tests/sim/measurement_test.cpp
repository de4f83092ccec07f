// What the simulated instrument measures: the device under test seen
// through the detectors, the attenuator, the range of the converters, the
// phase codes and the noise.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "device_under_test.h"
#include "sim_device_fixture.h"

namespace sim_test {
namespace {

constexpr double kClock = 180e6;

std::uint32_t tuning_word(double frequency) {
    return static_cast<std::uint32_t>(frequency / kClock * 4294967296.0);
}

struct Words {
    std::uint32_t magnitude, phase;
};

class SimMeasurement : public SimEnvironment {
protected:
    // Resets the synthesisers, loads both with `frequency` and converts both
    // ADCs once.
    Words measure(double frequency, int attenuation = 0, int firstControl = 0, int secondControl = 0) {
        SimDevice device;
        return measure_on(device, frequency, attenuation, firstControl, secondControl);
    }

    Words measure_on(SimDevice& device, double frequency, int attenuation = 0, int firstControl = 0,
                     int secondControl = 0, bool reset = true, int speedCode = 4) {
        _VNA_RXBUFFER reply;
        if (reset) {
            device.write(frame({0x55, 0xC8, 0, 0, 0, 4, 1, 0, 0, 0, 4, 1, 0, 0, 0}));
            device.write(frame({0x55, 0x48, 0, 0, 0, 4, 1, 0, 0, 0, 4, 1, 0, 0, 0}));
            device.write(frame({0x55, 0x40, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0}));
            for (int i = 0; i < 4; ++i) device.read(&reply);
        }
        device.write(attenuator(attenuation));
        device.write(dds_load(0x40, tuning_word(frequency), firstControl, tuning_word(frequency),
                              secondControl));
        device.write(adc_start(0x20, 10, 0x40 | speedCode));
        EXPECT_TRUE(device.read_data(&reply));
        return Words{word_at(reply, 5), word_at(reply, 9)};
    }
};

TEST_F(SimMeasurement, ThruReadsZeroDbAndTenDbPerAttenuatorStep) {
    set("OSTREL_SIM_DUT", "thru");
    set("OSTREL_SIM_DUT_GAIN_DB", "0");
    for (int code = 0; code < 7; ++code) {
        const Words words = measure(10e6, code);
        EXPECT_EQ(word_range(words.magnitude), 0) << code;
        EXPECT_NEAR(word_microvolts(words.magnitude), 200000.0 * code, 1.0) << code;
        EXPECT_NEAR(word_microvolts(words.phase), 0.0, 1.0) << code;
    }
}

TEST_F(SimMeasurement, SignalsOutsideTheConverterRangeGiveRangeWords) {
    set("OSTREL_SIM_DUT", "thru");
    set("OSTREL_SIM_DUT_GAIN_DB", "0");
    EXPECT_EQ(measure(10e6, 7).magnitude, 0x0FFFFFFFu) << "-70 dB: below the range";
    EXPECT_EQ(word_range(measure(10e6, 6).magnitude), 0) << "-60 dB: within";
    EXPECT_EQ(measure(10e6, 0, 0x04).magnitude, 0x0FFFFFFFu) << "first DDS powered down";

    set("OSTREL_SIM_DUT_GAIN_DB", "70");
    EXPECT_EQ(measure(10e6).magnitude, 0x30000000u) << "+70 dB: above the range";
    EXPECT_EQ(word_range(measure(10e6, 1).magnitude), 0) << "+60 dB: within";
}

TEST_F(SimMeasurement, PhaseCodesMoveThePhaseByElevenPointTwoFiveDegrees) {
    set("OSTREL_SIM_DUT", "thru");
    EXPECT_NEAR(word_microvolts(measure(10e6, 0, 4 << 3).phase), -5000.0 * 45.0, 1.0);
    EXPECT_NEAR(word_microvolts(measure(10e6, 0, 0, 2 << 3).phase), 5000.0 * 22.5, 1.0);
    EXPECT_NEAR(word_microvolts(measure(10e6, 0, 16 << 3).phase), -5000.0 * 180.0, 1.0);
}

// Before the reset sequence the synthesisers are not aligned: a fixed
// offset, the same for every reading of the device.
TEST_F(SimMeasurement, UnsynchronisedSynthesisersCarryAFixedPhaseOffset) {
    set("OSTREL_SIM_DUT", "thru");
    SimDevice device;
    const Words first = measure_on(device, 10e6, 0, 0, 0, false);
    const Words again = measure_on(device, 12e6, 0, 0, 0, false);
    EXPECT_GT(std::abs(word_microvolts(first.phase)), 5000);
    EXPECT_NEAR(word_microvolts(first.phase), word_microvolts(again.phase), 1.0);
    const Words synced = measure_on(device, 10e6, 0, 0, 0, true);
    EXPECT_NEAR(word_microvolts(synced.phase), 0.0, 1.0);
}

TEST_F(SimMeasurement, BandPassPeaksAtItsCentreWithItsLoss) {
    // Defaults: 10 MHz, Q 5, two sections, 1 dB loss.
    const Words centre = measure(10e6);
    EXPECT_NEAR(word_microvolts(centre.magnitude), 20000.0, 1.0);
    EXPECT_NEAR(word_microvolts(centre.phase), 0.0, 1.0);

    // Where Q (f/f0 - f0/f) = 1 each section is 3 dB down and turned 45
    // degrees: up above the centre, down below it.
    const double above = 10e6 * (0.1 + std::sqrt(0.01 + 1.0));
    const double below = 10e6 * (-0.1 + std::sqrt(0.01 + 1.0));
    for (double f : {above, below}) {
        const Words words = measure(f);
        EXPECT_NEAR(word_microvolts(words.magnitude), -20000.0 * (-1.0 - 2 * 3.0103), 200.0) << f;
        EXPECT_NEAR(word_microvolts(words.phase), -5000.0 * (f > 10e6 ? -90.0 : 90.0), 2000.0) << f;
    }
}

TEST(DeviceUnderTest, KindsAndDelay) {
    sim::DutSettings dut;
    dut.stages = 1;
    dut.gainDb = 0;
    dut.kind = sim::DutKind::LowPass;
    EXPECT_NEAR(sim::dut_response(dut, 10e6).gainDb, -3.0103, 1e-3);
    EXPECT_NEAR(sim::dut_response(dut, 10e6).phaseDeg, -45.0, 1e-9);
    EXPECT_NEAR(sim::dut_response(dut, 1e3).gainDb, 0.0, 1e-3);
    dut.kind = sim::DutKind::HighPass;
    EXPECT_NEAR(sim::dut_response(dut, 10e6).phaseDeg, 45.0, 1e-9);
    EXPECT_LT(sim::dut_response(dut, 1e5).gainDb, -39.0);
    // The band-stop: the band-pass's complement, a null at the centre and
    // -3 dB (+45 degrees below the centre, -45 above) where the band-pass is.
    dut.kind = sim::DutKind::BandStop;
    dut.q = 5.0;
    EXPECT_LT(sim::dut_response(dut, 10e6).gainDb, -200.0);
    const double above = 10e6 * (0.1 + std::sqrt(0.01 + 1.0));
    EXPECT_NEAR(sim::dut_response(dut, above).gainDb, -3.0103, 1e-3);
    EXPECT_NEAR(sim::dut_response(dut, above).phaseDeg, 45.0, 1e-9);
    EXPECT_NEAR(sim::dut_response(dut, 1e3).gainDb, 0.0, 1e-3);
    dut.kind = sim::DutKind::Thru;
    dut.delayNs = 25;  // a quarter turn at 10 MHz
    EXPECT_NEAR(sim::dut_response(dut, 10e6).phaseDeg, -90.0, 1e-9);
    EXPECT_NEAR(sim::dut_response(dut, 30e6).phaseDeg, 90.0, 1e-9);
}

TEST_F(SimMeasurement, DelayLineThroughTheCableFixture) {
    // The cables: 2 dB at 10 MHz, so 4 dB at 40 MHz; 5 ns and the line's
    // 12.5 ns turn 40 MHz by -252 degrees (108 wrapped).
    set("OSTREL_SIM_DUT", "delayline");
    set("OSTREL_SIM_FIXTURE_LOSS_DB", "2");
    set("OSTREL_SIM_FIXTURE_DELAY_NS", "5");
    SimDevice device;
    ASSERT_EQ(device.state(), 1);
    const sim::Settings& settings = device.instrument().settings;
    EXPECT_EQ(settings.dut.gainDb, 0.0);
    EXPECT_EQ(settings.dut.delayNs, 12.5);
    const Words words = measure_on(device, 40e6);
    EXPECT_NEAR(word_microvolts(words.magnitude), -20000.0 * -4.0, 1000.0);
    EXPECT_NEAR(word_microvolts(words.phase), -5000.0 * 108.0, 2000.0);
}

TEST_F(SimMeasurement, PhaseIsArbitraryWithoutAUsableReference) {
    set("OSTREL_SIM_DUT", "thru");
    set("OSTREL_SIM_DUT_GAIN_DB", "0");
    // Second DDS powered down, or at another frequency, or a signal too weak.
    std::vector<long long> readings;
    SimDevice device;
    for (int i = 0; i < 8; ++i) readings.push_back(word_microvolts(measure_on(device, 10e6, 0, 0, 4).phase));
    long long spread = 0;
    for (long long r : readings) spread = std::max(spread, std::llabs(r - readings[0]));
    EXPECT_GT(spread, 50000) << "the phase wanders";
}

TEST_F(SimMeasurement, NoiseIsDeterministicPerSeedAndGrowsWithSpeed) {
    set("OSTREL_SIM_DUT", "thru");
    set("OSTREL_SIM_NOISE", "200");
    auto run = [&](int speedCode) {
        SimDevice device;
        std::vector<std::uint32_t> words;
        for (int i = 0; i < 400; ++i) words.push_back(measure_on(device, 10e6, 0, 0, 0, i == 0, speedCode).magnitude);
        return words;
    };
    auto rms = [](const std::vector<std::uint32_t>& words) {
        double mean = 0, square = 0;
        for (std::uint32_t w : words) mean += static_cast<double>(word_microvolts(w));
        mean /= static_cast<double>(words.size());
        for (std::uint32_t w : words) square += std::pow(static_cast<double>(word_microvolts(w)) - mean, 2);
        return std::sqrt(square / static_cast<double>(words.size()));
    };
    const std::vector<std::uint32_t> slow = run(0);
    EXPECT_EQ(run(0), slow) << "same seed, same readings";
    EXPECT_NEAR(rms(slow), 200.0, 30.0);
    EXPECT_NEAR(rms(run(4)), 800.0, 120.0) << "16 times the rate, 4 times the noise";
    set("OSTREL_SIM_SEED", "2");
    EXPECT_NE(run(0), slow);
}

// Each sweep (begun by the reset sequence) draws noise of its own, and so
// does each device under test at one seed: a thru calibration and the
// device measured through it never share noise. The seed fixes the whole
// sequence of sweeps.
TEST_F(SimMeasurement, EverySweepAndEveryDeviceDrawsNoiseOfItsOwn) {
    set("OSTREL_SIM_NOISE", "200");
    set("OSTREL_SIM_DUT_GAIN_DB", "0");
    // Three sweeps of three points on one instrument, the first reading of
    // each sweep after its reset.
    auto sweeps = [&](const char* dut) {
        set("OSTREL_SIM_DUT", dut);
        SimDevice device;
        std::vector<std::uint32_t> words;
        for (int sweep = 0; sweep < 3; ++sweep) {
            for (int point = 0; point < 3; ++point) {
                words.push_back(measure_on(device, 10e6, 0, 0, 0, point == 0, 0).magnitude);
            }
        }
        return words;
    };
    const std::vector<std::uint32_t> thru = sweeps("thru");
    EXPECT_EQ(sweeps("thru"), thru) << "the same seed, the same sequence of sweeps";
    for (int sweep = 1; sweep < 3; ++sweep) {
        EXPECT_NE(thru[3 * sweep], thru[0]) << "sweep " << sweep << " repeats the first one's noise";
    }
    // A delay line of 0 ns reads as the thru does but for its noise.
    set("OSTREL_SIM_DUT_DELAY_NS", "0");
    const std::vector<std::uint32_t> line = sweeps("delayline");
    for (std::size_t i = 0; i < thru.size(); ++i) {
        EXPECT_NEAR(word_microvolts(line[i]), word_microvolts(thru[i]), 2000.0) << i;
        EXPECT_NE(line[i], thru[i]) << i;
    }
}

}  // namespace
}  // namespace sim_test
